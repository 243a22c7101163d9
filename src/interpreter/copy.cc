// COPY [/Y] [/V] source [destination]: copies one file over another without
// asking. The destination is replaced atomically, so a failed or killed copy
// leaves its old content whole; /V reads the copy back and compares it with
// the source before it takes the destination's place. The copy is made and
// read back in constant memory (file_copy.h), and flushed to the disk before
// it replaces the destination.
#include "host/atomic_file.h"
#include "host/failure.h"
#include "interpreter/builtins.h"
#include "host/file_copy.h"
#include "interpreter/parse.h"
#include "pc/letter_case.h"
#include "pc/matched_entries.h"
#include "pc/wildcard.h"

namespace kestrel::command {

namespace {

// The size from which the copy's writeback is started before the verify.
constexpr uint64_t kEarlyWriteback = 1 << 20;

// The names are the arguments' own, not copies: COPY runs once a tray.
struct Options {
  bool verify = false;
  std::vector<const std::string*> names;
};

// The host path to replace: a folder receives the file under the source's name.
std::string destination_path(Drives& drives, const std::string& dos, const std::string& source) {
  std::string host = drives.host_path(dos);
  FileStatus st;
  bool exists = drives.status(host, &st).ok();
  if (exists && st.type == FileType::kFolder) host = path_in(host, name_of(source));
  // Written only where the run may act, through a link only as the rule
  // allows; replaced whole, so the tray's look at the name stands.
  drives.check_replaced_path(host);
  if (exists && st.type == FileType::kFolder) return host;
  if (!dos.empty() && (dos.back() == '\\' || dos.back() == '/')) fail("find", dos, std::errc::not_a_directory);
  return host;
}

void copy_file(Drives& drives, const Options& options) {
  std::string source = copy_source_path(drives, *options.names[0]);
  OpenFile in = open_copy_source(drives.files(), source);
  static const std::string kHere = ".";
  const std::string& dos_destination = options.names.size() > 1 ? *options.names[1] : kHere;
  if (names_null_device(dos_destination)) return;
  if (has_wildcards(dos_destination)) fail("Invalid filename");
  std::string destination = destination_path(drives, dos_destination, source);
  // As the tray's record keeps them: the looks that found the two names
  // just now tell where they lead.
  if (drives.place_of(source) == drives.place_of(destination)) fail("File cannot be copied onto itself");
  // A read-only file is refused, also to root. The look that found the
  // destination's name just now is the one replaceable would make.
  ReplacementTarget found;
  require_replaceable(drives, "create", destination, Links::kFollow, &found, drives.plain_look(destination));
  try {
    AtomicReplacement out(found, drives.files(), &drives.swept_folders());
    // Writing the copy out starts now and goes on while it is verified; a
    // copy of less than a MiB gains nothing from the head start, which is a call.
    if (copy_contents(in, out.file(), destination) >= kEarlyWriteback) start_writeback(out.file());
    if (options.verify && !same_contents(in, out.file(), destination)) fail("Verify error");
    // Flushed to the disk before it takes the destination's place.
    drives.change_file(out.target(), [&] { out.commit(); }, out.temporary_made());
  } catch (const Failure&) {
    // A folder that may take no new file is told as replaceable tells it.
    if (Status status = folder_check(found, drives.files()); !status.ok()) fail_making("create", destination, status);
    throw;
  }
}

}  // namespace

int copy_command(Session& s, const Arguments& args) {
  Options options;
  options.names.reserve(args.size());
  for (const auto& arg : args) {
    if (arg.empty() || arg[0] != '/') {
      options.names.push_back(&arg);
    } else if (equal_ignoring_case(arg, "/V")) {
      options.verify = true;
    } else if (!equal_ignoring_case(arg, "/Y") && !equal_ignoring_case(arg, "/-Y")) {
      s.say("Invalid switch - " + arg);
      return 1;
    }
  }
  if (options.names.empty()) {
    s.say("Required parameter missing");
    return 1;
  }
  if (options.names.size() > 2) {
    s.say("Too many parameters - " + *options.names[2]);
    return 1;
  }
  copy_file(s.drives, options);
  s.say("        1 file(s) copied");
  return 0;
}

}  // namespace kestrel::command
