// The tray state file: named after the tray file, opened for the selection
// (created first, naming the tray's last slide, when it cannot be opened) and
// rewritten with the chosen slide. Every rewrite replaces the whole file at
// once, so a kill or a crash leaves the old line or the new one, never a part.
#include "rotation/state_file.h"

#include <cstdint>
#include <limits>
#include <string>

#include "config/configuration_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "host/atomic_file.h"
#include "host/failure.h"

namespace kestrel {

namespace {

// How often the trap may create the file for one open. On an ordinary file
// system the first retry succeeds; a file that can be written but not read
// would otherwise be created again forever.
constexpr int kMostCreations = 3;

// The stem is the tray file's name up to its first dot, found by a 16-bit
// position count: a name without a dot in reach has no state file.
std::string state_file_stem(const std::string& tray_file_name) {
  size_t dot = tray_file_name.find('.');
  if (dot == std::string::npos || dot >= static_cast<size_t>(std::numeric_limits<int16_t>::max()))
    fail("no \".\" in the tray file name " + tray_file_name);
  return tray_file_name.substr(0, dot);
}

// Replaces the state file by one line, refusing a file or folder that opening
// for writing would refuse. `own`: the state file's status as its name was
// just looked at, where it was.
void replace_state_file(RunState& s, std::string_view line,
                        AtomicReplacement::Durability durability = AtomicReplacement::Durability::kOnDisk,
                        const FileStatus* own = nullptr) {
  std::string host = s.drives.host_path(s.state_file_path);
  ReplacementTarget found;
  if (Status status = replaceable(host, s.drives.files(), Links::kFollow, &found, own); !status.ok())
    fail("open for writing", host, status);
  try {
    AtomicReplacement replacement(found, s.drives.files(), &s.drives.swept_folders());
    replacement.write(std::string(line) + "\r\n");
    s.drives.change_file(replacement.target(), [&] { replacement.commit(durability); }, replacement.temporary_made());
  } catch (const Failure&) {
    // A folder that may take no new file is told as replaceable tells it.
    if (Status status = folder_check(found, s.drives.files()); !status.ok()) fail("open for writing", host, status);
    throw;
  }
}

}  // namespace

const std::string& first_state_line(const TrayWork& tray) { return tray.last_tray_slide; }

Status state_file_replaceable(RunState& s) {
  return replaceable(s.drives.host_path(s.state_file_path), s.drives.files());
}

std::string state_file_path_of(const TrayWork& tray) {
  std::string stem = state_file_stem(tray.tray_file_name);
  std::string path;
  path.reserve(tray.tray_directory.size() + 1 + stem.size() + 4);  // made twice a tray
  path.append(tray.tray_directory).append("\\").append(stem).append(".DAT");
  return path;
}

void name_state_file(RunState& s) {
  // The tray file's name, from the configuration line, decides the name.
  note_tray_line_place(s, s.tray_path, HostPathOf::kPiece);
  s.state_file_path = state_file_path_of(s);
  // A tray file named like its own state file would be overwritten by it.
  if (s.drives.same_file(s.tray_path, s.state_file_path))
    fail("the tray file " + s.tray_path + " is its own state file");
}

void open_state_file(RunState& s) {
  s.error_message = messages::kOpenState;
  name_state_file(s);
  s.state_file_creations = 0;
  note_place(s, s.state_file_path);
  // A plain file in a folder the run may act in is opened at once, the
  // open telling it is no link; a missing one is made below.
  std::optional<Status> plain = s.channels.open_plain_for_reading(kStateChannel, s.state_file_path);
  const FileStatus* opened = plain && plain->ok() ? s.channels.file_status(kStateChannel) : nullptr;
  s.state_file_opened = opened ? std::optional(*opened) : std::nullopt;
  if (plain && plain->ok()) {
    restore_default_message(s);
    return;
  }
  // A state file behind a link the rule refuses can be neither read nor
  // replaced, and is not made anew beside the link.
  bool missing = plain && plain->kind == ErrorKind::kNotFound;
  if (!missing && !s.drives.path_status(s.drives.host_path(s.state_file_path)).ok())
    fail_with_message(s, messages::kUpdateState);
  retry_under_trap(s, state_file_missing_trap, {"creating the state file ", s.state_file_path},
                   [&] { s.channels.open_for_reading(kStateChannel, s.state_file_path); });
  restore_default_message(s);
}

bool state_file_is_no_file(RunState& s) {
  std::string host;
  try {
    host = s.drives.host_path(s.state_file_path);
  } catch (const Failure&) {
    return false;
  }
  FileStatus st;
  return s.drives.files().status(host, &st).ok() && st.type != FileType::kFile;
}

void state_file_missing_trap(RunState& s) {
  // The open's failure was not for want of the file: it ends the run as it
  // would without this trap, with the open's message, not with the report
  // of a file that could not be created.
  if (state_file_is_no_file(s)) default_trap(s);
  if (++s.state_file_creations > kMostCreations)
    fail("the state file " + s.state_file_path + " cannot be read although it was just created");
  s.channels.close(kTrayChannel);
  // Not flushed: the same tray rewrites it, flushed, before its copy, and a
  // new file lost in a crash before that is a missing file again, which the
  // next run creates the same way.
  replace_state_file(s, first_state_line(s), AtomicReplacement::Durability::kVisibleOnly);
}

void write_state_file(RunState& s) {
  s.error_message = messages::kUpdateState;
  note_place(s, s.state_file_path);
  // The open that read the state file a moment ago looked at its name: the
  // replacement keeps the permissions and owner that look found.
  const FileStatus* opened = s.state_file_opened ? &*s.state_file_opened : nullptr;
  replace_state_file(s, s.chosen_slide, AtomicReplacement::Durability::kOnDisk, opened);
  s.state_file_opened.reset();
  restore_default_message(s);
}

}  // namespace kestrel
