// Any other command names a program: it is looked for in the current
// directory, then in each folder of PATH, ignoring letter case, and started
// directly, never through a shell; its exit status is the command's.
// A name without an extension also finds NAME.COM and NAME.EXE.
//
// PATH may be a DOS list ("C:\BIN;D:\TOOLS", through the drive table) or the
// host's own list of folders ("/usr/bin:/bin").
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <set>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/command/builtins.h"
#include "platform/failure.h"
#include "platform/text.h"

namespace kestrel::command {

namespace {

bool is_program(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0;
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != separator) continue;
    if (i > start) parts.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  return parts;
}

std::vector<std::string> search_folders(Drives& drives) {
  std::vector<std::string> folders = {drives.host_path(".")};
  const char* path = std::getenv("PATH");
  std::string_view list = path ? path : "";
  bool dos_list = list.find_first_of(";\\") != std::string_view::npos;
  for (const auto& entry : split(list, dos_list ? ';' : ':')) {
    if (!dos_list) {
      folders.push_back(entry);
      continue;
    }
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

// For each candidate, the entry of `folder` it names: the exact name when it
// exists, otherwise the first entry in name order that differs only in
// letter case. PATH folders hold thousands of programs and each is searched
// once, so they are read in one pass, neither sorted nor kept.
std::vector<std::optional<std::string>> entries_named(const std::string& folder,
                                                      const std::vector<std::string>& candidates) {
  std::vector<std::optional<std::string>> found(candidates.size());
  bool all_exact = true;
  for (size_t i = 0; i < candidates.size(); ++i) {
    struct stat st;
    if (lstat(path_in(folder, candidates[i]).c_str(), &st) == 0)
      found[i] = candidates[i];
    else
      all_exact = false;
  }
  if (all_exact) return found;
  std::vector<bool> exact(candidates.size());
  for (size_t i = 0; i < candidates.size(); ++i) exact[i] = found[i].has_value();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == ".." || is_temporary_name(entry)) continue;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (exact[i] || !equal_ignoring_case(entry, candidates[i])) continue;
      if (!found[i] || entry < *found[i]) found[i] = std::string(entry);
    }
  }
  closedir(dir);
  return found;
}

std::optional<std::string> find_in(const std::string& folder, const std::string& name) {
  std::vector<std::string> candidates = candidate_names(name);
  std::vector<std::optional<std::string>> found = entries_named(folder, candidates);
  for (const auto& entry : found) {
    if (!entry) continue;
    std::string path = path_in(folder, *entry);
    if (is_program(path)) return path;
  }
  return std::nullopt;
}

std::optional<std::string> find_program(Drives& drives, const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("\\/:") != std::string::npos) {
    std::string host = drives.host_path(name);
    size_t slash = host.rfind('/');
    return find_in(slash == 0 ? "/" : host.substr(0, slash), host.substr(slash + 1));
  }
  // A folder listed twice, or twice under two names (/bin and /usr/bin),
  // holds nothing new the second time.
  std::set<std::pair<dev_t, ino_t>> searched;
  for (const auto& folder : search_folders(drives)) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    if (!searched.insert({st.st_dev, st.st_ino}).second) continue;
    if (auto found = find_in(folder, name)) return found;
  }
  return std::nullopt;
}

}  // namespace

int run_program(Session& s, const std::string& name, const Arguments& args) {
  auto program = find_program(s.drives, name);
  if (!program) {
    s.say("Bad command or file name");
    return 1;
  }
  std::vector<std::string> argv = {*program};
  argv.insert(argv.end(), args.begin(), args.end());
  try {
    return s.console.run(argv, s.input, s.output);
  } catch (const Failure& f) {
    int err = f.error_number();
    s.say(err == ENOEXEC || err == ENOENT ? "Bad command or file name" : dos_error_text(err));
    return 1;
  }
}

}  // namespace kestrel::command
