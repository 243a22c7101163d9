// The drive table: DOS paths (drive letters, backslashes, a current directory
// per drive) over the host file system. The setting KESTREL_DRIVES maps
// letters to host folders ("C=/srv/pc;D=/media/show"); C: is the host root
// unless the table says otherwise. Names are looked up ignoring the letter
// case of a to z and the blanks that end them, as on the PC, where a
// trailing blank is never part of a name: an exact host name wins, otherwise
// the name without its trailing blanks, otherwise its first case-blind match
// in name order; a name that matches nothing is kept as written less its
// trailing blanks, so a new file takes that name. Blanks inside a name stay.
// Names are bytes and are never translated.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_system.h"

namespace kestrel {

class Drives {
 public:
  // `table` is a KESTREL_DRIVES value; `host_cwd` gives the current drive (the
  // drive with the longest matching folder) and its current directory.
  // Every name is looked up through `files`.
  Drives(std::string_view table, const std::string& host_cwd, FileSystem& files = host_file_system());
  // From the process environment and working directory.
  static Drives from_environment(FileSystem& files = host_file_system());

  FileSystem& files() const { return *files_; }

  // Makes the drive holding `host_cwd` current, with `host_cwd` its current
  // directory and every other drive at its root, as a process started there
  // finds them. What was read of folders is kept.
  void follow_host_directory(const std::string& host_cwd);

  char current_drive() const { return current_; }
  // The drive a DOS path names, or the current drive.
  char drive_of(std::string_view dos_path) const;

  // The current directory of `drive` as a DOS path ("C:\HOME\ME", "C:\" for
  // the root), in the host's letter case; nothing when the process was
  // started outside every drive and has not changed directory since.
  std::optional<std::string> current_directory(char drive) const;

  // Makes `dos_path` the current directory of its drive and that drive the
  // current drive; the host working directory follows, so a child process
  // starts there. A path that is not a directory is a failure.
  void change_directory(std::string_view dos_path);

  // The host path a DOS path names. Every part that exists is found as
  // find_name finds it; the parts that do not exist are kept as written, less
  // their trailing blanks (a part of blanks alone names nothing).
  std::string host_path(std::string_view dos_path);

  // The host path to open `dos_path` for writing: kNullDevice when it names
  // the null device; a failure (EINVAL) when its last part holds * or ?,
  // which no file can be named and a host file should not be made.
  std::string host_path_for_writing(std::string_view dos_path);

  // The entries of a host folder, sorted by name, without "." and "..". The
  // folder is read once and read again only when it changes.
  const std::vector<std::string>& entries(const std::string& host_dir);

  // The host name of `name` in `host_dir`: the exact name if it exists,
  // otherwise the name less its trailing blanks, otherwise the first
  // case-blind match of that, otherwise nothing.
  std::optional<std::string> find_name(const std::string& host_dir, std::string_view name);

  // As find_name, from one pass over the folder that keeps only the answer,
  // which is remembered until the folder changes: for folders searched for
  // a name or two (those of PATH), which would cost more to list and index.
  // `dir` is the folder's status as the caller has just read it.
  std::optional<std::string> find_name_once(const std::string& host_dir, const FileStatus& dir,
                                            std::string_view name);

  // Two DOS paths name the same file when the file system says so; paths of
  // which one is missing are compared as resolved.
  bool same_file(std::string_view a, std::string_view b);

  // Removes every regular file named `name` in any letter case from the host
  // folder `host_dir`. One that is gone already is no failure.
  void remove_every_case(const std::string& host_dir, std::string_view name);

  // The KESTREL_DRIVES value that gives a child process this same table.
  std::string table_setting() const;

 private:
  struct Drive {
    std::vector<std::string> root;  // host folder, as path parts
    std::vector<std::string> cwd;   // host path parts of the current directory
    bool inside = true;             // cwd lies below root
  };
  // When a folder was read, to tell whether what was read still holds.
  struct Reading {
    int64_t mtime_ns = -1;
    int64_t read_at_ns = 0;
    // Whether the folder, now changed at `mtime_now`, still holds what was
    // read at `now`; if not, it is marked as read anew.
    bool still_current(int64_t mtime_now, int64_t now);
  };
  struct Listing : Reading {
    std::vector<std::string> names;
    std::unordered_map<std::string, size_t> by_upper_name;  // the first of each case-blind name
  };

  Drive& drive(char letter);
  const Drive& drive(char letter) const;
  std::vector<std::string> resolve(std::string_view dos_path, char* drive_letter);
  // Calls `visit` with every name in `host_dir` but temporaries.
  template <typename Visit>
  void each_entry(const std::string& host_dir, Visit visit);

  FileSystem* files_;
  std::map<char, Drive> drives_;
  char current_ = 'C';
  std::unordered_map<std::string, Listing> listings_;
  struct Answer : Reading {
    std::optional<std::string> name;
  };
  std::unordered_map<std::string, Answer> answers_;  // by folder, NUL, name
};

// What is wrong with a KESTREL_DRIVES value, as the text that follows
// "KESTREL_DRIVES" in a message ("entry 'D=/srv/show': no such folder"), or
// "" when it can be used. Each entry must read X=/absolute/folder, with a
// letter no other entry gives and a folder that exists; empty entries (a
// trailing ";") are passed over.
std::string drive_table_problem(std::string_view table, FileSystem& files = host_file_system());

// What a name means on the PC. A blank at the end of a name is never part
// of it.
std::string_view without_trailing_blanks(std::string_view name);
// The last part of `dos_path` is the null device: NUL in any letter case,
// with or without an extension or a colon, after any drive and folder. What
// is written to it is thrown away.
bool names_null_device(std::string_view dos_path);
inline constexpr std::string_view kNullDevice = "/dev/null";

// Joins host path parts into an absolute host path ("/" for none).
std::string join_host_path(const std::vector<std::string>& parts);
// Host paths: `name` inside `folder`; the folder part of a path ("." when it
// has none); the part after its last "/".
std::string path_in(const std::string& folder, std::string_view name);
std::string folder_of(const std::string& path);
std::string name_of(const std::string& path);
// Splits a host or DOS path at "/" and "\", dropping empty parts.
std::vector<std::string> split_path(std::string_view path, bool dos_separators);

}  // namespace kestrel
