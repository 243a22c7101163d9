// Any other command names a program: it is looked for in the current
// directory, then in each folder of PATH, ignoring letter case, and started
// directly, never through a shell; its exit status is the command's.
// A name without an extension also finds NAME.COM and NAME.EXE.
//
// PATH may be a DOS list ("C:\BIN;D:\TOOLS", through the drive table) or the
// host's own list of folders ("/usr/bin:/bin").
#include <optional>
#include <set>
#include <utility>

#include "interpreter/builtins.h"
#include "host/failure.h"
#include "host/host_path.h"

namespace kestrel::command {

namespace {

bool is_program(FileSystem& files, const std::string& path) {
  FileStatus st;
  return files.status(path, &st).ok() && st.type == FileType::kFile && files.check_executable(path).ok();
}

std::vector<std::string> search_folders(Drives& drives, const Environment& env) {
  std::vector<std::string> folders = {drives.host_path(".")};
  std::string list = env.value("PATH");
  if (auto host_folders = host_path_list(list)) {
    folders.insert(folders.end(), host_folders->begin(), host_folders->end());
    return folders;
  }
  for (const auto& entry : split_dropping_empty(list, ';')) {
    try {
      folders.push_back(drives.host_path(entry));
    } catch (const Failure&) {
      // A PATH entry on a drive that does not exist is passed over.
    }
  }
  return folders;
}

std::vector<std::string> candidate_names(const std::string& name) {
  if (name.find('.') != std::string::npos) return {name};
  return {name, name + ".COM", name + ".EXE"};
}

// The first candidate that names a program in `folder` (whose status is
// `dir`): its exact name, or else the first entry in name order that differs
// only in letter case.
std::optional<std::string> find_in(Drives& drives, const std::string& folder, const FileStatus& dir,
                                   const std::string& name) {
  for (const auto& candidate : candidate_names(name)) {
    auto entry = drives.find_name_once(folder, dir, candidate);
    if (!entry) continue;
    std::string path = path_in(folder, *entry);
    if (is_program(drives.files(), path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(Drives& drives, const Environment& env, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::string host = drives.host_path(name);
    std::string folder = folder_of(host);
    FileStatus st;
    if (!drives.files().status(folder, &st).ok() || st.type != FileType::kFolder) return std::nullopt;
    return find_in(drives, folder, st, name_of(host));
  }
  // A folder listed twice, or twice under two names (/bin and /usr/bin),
  // holds nothing new the second time; listed twice by one name, it is not
  // even looked at again.
  std::set<std::pair<uint64_t, uint64_t>> searched;
  std::set<std::string> named;
  for (const auto& folder : search_folders(drives, env)) {
    if (!named.insert(folder).second) continue;
    FileStatus st;
    if (!drives.files().status(folder, &st).ok() || st.type != FileType::kFolder) continue;
    if (!searched.insert({st.id.device, st.id.inode}).second) continue;
    if (auto found = find_in(drives, folder, st, name)) return found;
  }
  return std::nullopt;
}

}  // namespace

int run_program(Session& s, const std::string& name, const Arguments& args) {
  auto program = find_program(s.drives, s.environment, name);
  if (!program) {
    s.say("Bad command or file name");
    return 1;
  }
  std::vector<std::string> argv = {*program};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    return s.console.run(argv, s.input, s.output);
  } catch (const Failure& f) {
    const Status& status = f.status();
    bool no_program =
        status.is(std::errc::executable_format_error) || status.is(std::errc::no_such_file_or_directory);
    s.say(no_program ? "Bad command or file name" : dos_error_text(f.error_number()));
    return 1;
  }
}

}  // namespace kestrel::command
