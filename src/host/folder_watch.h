// Changes to the names in a few folders, told without a call per folder. The
// search for a program looks in the current folder and each folder of PATH
// before every command a run starts, and most of the time none of them has
// changed since the last command: one question of the watch answers that for
// all of them, where a status of each would cost a call per folder.
//
// A watch sees a folder's names made, removed, renamed or changed in their
// attributes, and whatever makes its path lead elsewhere or nowhere: the
// folder moved or removed, a folder on the way or a symbolic link there
// replaced, a file system mounted or unmounted. Where it could miss a change
// (no watch can be made; a file system whose changes by other machines or
// by a file server reach no watch, such as NFS, SMB or FUSE), it refuses the
// folder, which the caller then looks at itself each time.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  // Starts watching the folder `path` leads to now, or, where it leads to
  // nothing, the place where it would be made. Returns the number its
  // changes are told by, or nothing when it cannot be watched so that every
  // change is seen. Changes made after the call are told; what was there
  // before is for the caller to look at after it.
  virtual std::optional<int> watch(const std::string& path) = 0;
  // Calls `each` with every change since the last call, as the number of the
  // watched folder and the name that changed in it; an empty name when
  // anything in it may have changed (the folder itself moved, the way to it
  // changed, changes were lost). Such a folder is no longer watched: it
  // must be watched again, under a new number, to be told of more. `each`
  // watches nothing itself.
  virtual void changes(const std::function<void(int folder, std::string_view name)>& each) = 0;
};

// The host's own watch; nothing is asked of the system until a folder is
// watched.
std::unique_ptr<FolderWatch> make_host_folder_watch();

}  // namespace kestrel
