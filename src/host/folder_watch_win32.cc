// The folder watch of a Windows host watches nothing: every folder is
// refused, so the search for a program looks at each folder before each
// command, as it must where no watch is. The system's change notifications
// tell neither which name changed nor that the way to a folder did (a
// folder on the way renamed, a junction retargeted, a share's server
// changing its files), so a watch built on them would have to look at
// every folder all the same.
#include "host/folder_watch.h"

namespace kestrel {

namespace {

class NoFolderWatch : public FolderWatch {
 public:
  std::optional<int> watch(const std::string&) override { return std::nullopt; }
  void changes(const std::function<void(int, std::string_view)>&) override {}
};

}  // namespace

std::unique_ptr<FolderWatch> make_host_folder_watch() { return std::make_unique<NoFolderWatch>(); }

}  // namespace kestrel
