// The search for the program a command names: in the current directory,
// then in each folder of PATH, ignoring letter case. A name without an
// extension also finds NAME.COM and NAME.EXE. PATH may be a DOS list
// ("C:\BIN;D:\TOOLS", through the drive table) or the host's own list of
// folders ("/usr/bin:/bin").
//
// One search serves every command of a run. What it found of a folder's
// names is kept while a watch of the folder (host/folder_watch.h) tells of
// no change there, so that a run whose status screen asks for a program on
// every tray asks the watch one question a command instead of looking at
// each folder again. The watch is made at the second search, since a run of
// one command would not repay it; a folder the watch refuses is looked at
// on every search, as every folder is without a watch. Whether a name found
// is a program (a file this process may run) is asked every time: the file
// may be reached through a link, and the folder's watch sees nothing of
// where a link leads.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/environment.h"
#include "host/file_system.h"
#include "host/folder_watch.h"
#include "pc/drives.h"

namespace kestrel::command {

class ProgramSearch {
 public:
  using MakeWatch = std::function<std::unique_ptr<FolderWatch>()>;
  // With no `make_watch`, every search looks at every folder.
  explicit ProgramSearch(MakeWatch make_watch = nullptr) : make_watch_(std::move(make_watch)) {}
  ProgramSearch(const ProgramSearch&) = delete;
  ProgramSearch& operator=(const ProgramSearch&) = delete;

  // The host path of the program `name` names, found from the current
  // directory of `drives` and the PATH of `env`; nothing when there is none.
  std::optional<std::string> find(Drives& drives, const Environment& env, const std::string& name);

 private:
  // What is known of one folder searched.
  struct Folder {
    std::string path;
    std::optional<int> watched;  // its number with the watch, while what is kept of it holds
    bool refused = false;        // by the watch, or watched too often: looked at on every search
    int watches = 0;
    bool looked = false;         // `status` was taken
    bool names_changed = false;  // since `status` was taken, names changed in it
    FileStatus status;
    bool is_folder = false;
    // The entry found for each name sought (kept only while watched).
    std::vector<std::pair<std::string, std::optional<std::string>>> entries;
  };

  // The folders to search, in order, each once.
  const std::vector<Folder*>& folders(Drives& drives, const Environment& env);
  Folder& folder(const std::string& path);
  // Takes what the watch tells of changes since the last search.
  void take_changes();
  // Anything may have changed in `f`: it is looked at afresh, and watched anew.
  void forget(Folder& f);
  // Makes sure `f` is watched where it can be and its status is known.
  void look(Drives& drives, Folder& f);
  std::optional<std::string> entry(Drives& drives, Folder& f, const std::string& sought);

  MakeWatch make_watch_;
  std::unique_ptr<FolderWatch> watch_;
  int searches_ = 0;
  std::unordered_map<std::string, Folder> known_;  // by host path; its values stay where they are
  std::unordered_map<int, Folder*> by_watch_;
  // PATH as it was last split, and what it gave: its host folders, and,
  // for a DOS list, its entries, resolved again for each search, as the
  // drive table finds their names.
  std::optional<std::string> path_value_;
  bool dos_list_ = false;
  std::vector<std::string> dos_entries_;
  std::vector<std::string> path_folders_;
  // The current directory of the last search, and the folders searched.
  std::string cwd_;
  std::vector<Folder*> order_;
  // The name the last search found nowhere, while every folder it searched
  // is watched and the watch has told of no change since: a run whose
  // status screen names a program it does not have asks for it every tray.
  std::optional<std::string> missing_;
  // A search's own lists, kept for the next one's use.
  std::vector<std::string> candidates_;
  std::vector<FileId> searched_;
};

}  // namespace kestrel::command
