// A run on a full disk, a small tmpfs filled to its last block: the run ends
// on the error screen of the home directory probe and leaves no empty
// scratch listing behind. Mounting needs root; elsewhere the interpreter's
// own test refuses the listing's writes through a fake file system instead.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "home.h"
#include "runs.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

// A tmpfs of 64 KiB mounted on `folder` for the life of the object.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder);
    // In a mount table of this test's own, which the runs it starts share,
    // so that no other program sees the mount: a watch of folders elsewhere
    // would take it for a change of every folder.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  // Writes `rel` until no byte more fits.
  void fill(const std::string& rel) const {
    std::ofstream out(folder_ + "/" + rel, std::ios::binary);
    std::string block(4096, 'f');
    while (out.write(block.data(), block.size())) out.flush();
  }

 private:
  std::string folder_;
  bool mounted_ = false;
};

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

TEST(FullDisk, TheHomeDirectoryProbeLeavesNoEmptyListing) {
  if (!running_as_root()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  Home home;
  SmallDisk disk(home.path("FULL"));
  if (!disk.mounted()) GTEST_SKIP() << "this system lets no tmpfs be mounted here";
  home.write("FULL/KESTREL.CFG", Home::config_line("LINEAR", "C:\\T\\A.TRY") + "\r\n");
  disk.fill("FILLER");

  RunSettings settings;
  settings.folder = "FULL";
  Outcome run = run_plain(home, settings);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, "KESTREL ERROR: Unable to determine home directory!\n");
  EXPECT_EQ(names_in(home.path("FULL")), (std::set<std::string>{"FILLER", "KESTREL.CFG"}));
}

}  // namespace
}  // namespace kestrel::test
