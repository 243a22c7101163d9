// The host's folder watch: what it tells of a folder, of the way to it and
// of the file systems it refuses.
#include "host/folder_watch.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>

#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace kestrel {
namespace {

using test::ScratchDir;
namespace fs = std::filesystem;

// Every change told, as the folder's number and the name ("" for all).
std::set<std::pair<int, std::string>> changes(FolderWatch& watch) {
  std::set<std::pair<int, std::string>> told;
  watch.changes([&](int folder, std::string_view name) { told.emplace(folder, std::string(name)); });
  return told;
}

using Told = std::set<std::pair<int, std::string>>;

#if defined(__linux__)

class HostFolderWatch : public ::testing::Test {
 protected:
  // Where it may, the test takes a mount table of its own first: a mount
  // another program makes meanwhile would otherwise be told as a change of
  // every folder watched.
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) == 0) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    watch = make_host_folder_watch();
    c.mkdir("A/B/BIN");
    c.mkdir("OTHER");
  }
  int watched(const std::string& rel) {
    auto number = watch->watch(c / rel);
    EXPECT_TRUE(number) << rel;
    return number.value_or(-1);
  }
  ScratchDir c;
  std::unique_ptr<FolderWatch> watch;
};

TEST_F(HostFolderWatch, TellsTheNamesThatChangeInTheFolder) {
  int bin = watched("A/B/BIN");
  int other = watched("OTHER");
  EXPECT_EQ(changes(*watch), Told{});
  c.write("A/B/BIN/Tool.Com", "#!/bin/sh\n");
  EXPECT_EQ(changes(*watch), (Told{{bin, "Tool.Com"}}));
  EXPECT_EQ(changes(*watch), Told{});  // told once
  chmod((c / "A/B/BIN/Tool.Com").c_str(), 0755);
  fs::rename(c / "A/B/BIN/Tool.Com", c / "A/B/BIN/TOOL.COM");
  c.mkdir("A/B/BIN/SUB");
  c.write("OTHER/X", "x");
  fs::remove(c / "A/B/BIN/TOOL.COM");
  EXPECT_EQ(changes(*watch), (Told{{bin, "Tool.Com"}, {bin, "TOOL.COM"}, {bin, "SUB"}, {other, "X"}}));
  // Inside a folder of the folder is not in it.
  c.write("A/B/BIN/SUB/DEEP", "x");
  EXPECT_EQ(changes(*watch), Told{});
}

TEST_F(HostFolderWatch, OtherNamesOnTheWayAreNoChange) {
  watched("A/B/BIN");
  c.write("A/NOTE", "x");
  c.mkdir("A/B/BINS");
  c.write("MORE", "x");
  EXPECT_EQ(changes(*watch), Told{});
}

// Anything that may make the path lead elsewhere is told as a change of all
// of it, once; the folder is then watched only when asked again.
TEST_F(HostFolderWatch, TheFolderOrTheWayToItChanged) {
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"the folder renamed", [&] { fs::rename(c / "A/B/BIN", c / "A/B/OLD"); }},
      {"the folder removed", [&] { fs::remove_all(c / "A/B/BIN"); }},
      {"the folder replaced", [&] {
         fs::rename(c / "A/B/BIN", c / "A/B/OLD");
         c.mkdir("A/B/BIN");
       }},
      {"a folder on the way renamed", [&] { fs::rename(c / "A", c / "Z"); }},
      {"a folder on the way replaced", [&] {
         fs::rename(c / "A/B", c / "A/OLD");
         c.mkdir("A/B/BIN");
       }},
      {"a folder on the way closed", [&] { chmod((c / "A").c_str(), 0); }},
  };
  for (const auto& t : cases) {
    fs::remove_all(c / "A");
    fs::remove_all(c / "Z");
    c.mkdir("A/B/BIN");
    watch = make_host_folder_watch();
    int bin = watched("A/B/BIN");
    EXPECT_EQ(changes(*watch), Told{}) << t.what;
    t.change();
    EXPECT_EQ(changes(*watch), (Told{{bin, ""}})) << t.what;
    c.write("A/B/BIN/LATER", "x");
    EXPECT_EQ(changes(*watch), Told{}) << t.what;
    chmod((c / "A").c_str(), 0755);
  }
}

TEST_F(HostFolderWatch, AFolderReachedThroughLinks) {
  fs::create_directory_symlink("A/B", c / "LINK");          // relative
  fs::create_directory_symlink(c / "LINK/BIN", c / "BINLINK");  // absolute, through the other
  int bin = watched("BINLINK");
  c.write("A/B/BIN/TOOL", "x");
  EXPECT_EQ(changes(*watch), (Told{{bin, "TOOL"}}));
  // Either link pointed elsewhere.
  fs::remove(c / "LINK");
  fs::create_directory_symlink("OTHER", c / "LINK");
  EXPECT_EQ(changes(*watch), (Told{{bin, ""}}));
  bin = watched("BINLINK");
  fs::remove(c / "BINLINK");
  fs::create_directory_symlink(c / "A/B/BIN", c / "BINLINK");
  EXPECT_EQ(changes(*watch), (Told{{bin, ""}}));
  // ".." in a link climbs from where the link leads.
  fs::create_directory_symlink("../B/BIN/../BIN", c / "A/B/UP");
  changes(*watch);  // the link made, told of the way it is on
  int up = watched("A/B/UP");
  c.write("A/B/BIN/MORE", "x");
  EXPECT_EQ(changes(*watch), (Told{{up, "MORE"}}));
}

// A folder that is not there yet is watched where it would be made, and so
// is a path that leads to a file.
TEST_F(HostFolderWatch, AFolderMadeLater) {
  c.write("FILE", "x");
  int missing = watched("NEW/BIN");
  int file = watched("FILE/BIN");
  c.mkdir("NEW");
  EXPECT_EQ(changes(*watch), (Told{{missing, ""}}));
  missing = watched("NEW/BIN");
  c.mkdir("NEW/BIN");
  fs::remove(c / "FILE");
  EXPECT_EQ(changes(*watch), (Told{{missing, ""}, {file, ""}}));
}

// A file system mounted on the way makes every path lead anew. Mounting
// takes root with the right to mount; without it there is nothing to see.
// The mounts are made in a child with a mount table of its own, so that no
// other program sees them.
TEST_F(HostFolderWatch, AMountChangesEverything) {
  std::string a = c / "A", bin_path = c / "A/B/BIN", other_path = c / "OTHER";
  pid_t pid = fork();
  if (pid == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    auto watch = make_host_folder_watch();
    auto bin = watch->watch(bin_path), other = watch->watch(other_path);
    if (!bin || !other || changes(*watch) != Told{}) _exit(1);
    if (::mount("kestrel-test", a.c_str(), "tmpfs", 0, nullptr) != 0) _exit(77);
    if (changes(*watch) != Told{{*bin, ""}, {*other, ""}}) _exit(2);
    bin = watch->watch(bin_path);  // now missing, under the mount
    if (!bin || ::umount(a.c_str()) != 0) _exit(3);
    _exit(changes(*watch) == Told{{*bin, ""}} ? 0 : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no right to mount here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// File systems whose changes may never reach a watch are refused: the
// system's own, here, whose files change with no call to them.
// A relative path, which leads from a working directory that may move, is
// refused too.
TEST_F(HostFolderWatch, RefusesWhatItCannotSeeChange) {
  EXPECT_FALSE(watch->watch("/proc/self"));
  EXPECT_FALSE(watch->watch("/proc/sys/fs"));
  test::WorkingDirectory wd{c.path()};
  EXPECT_FALSE(watch->watch("OTHER"));
  EXPECT_FALSE(watch->watch("."));
  EXPECT_TRUE(watch->watch(c / "OTHER"));
}

// A folder the user may enter but not read cannot be watched.
TEST_F(HostFolderWatch, RefusesAFolderItMayNotRead) {
  c.mkdir("OPEN/SHUT");
  chmod((c / "OPEN").c_str(), 0755);
  chmod((c / "OPEN/SHUT").c_str(), 0111);
  chmod(c.path().c_str(), 0755);
  std::string open = c / "OPEN", shut = c / "OPEN/SHUT";
  int status = test::run_unprivileged([&] {
    auto watch = make_host_folder_watch();
    if (!watch->watch(open)) return 1;
    return watch->watch(shut) ? 2 : 0;
  });
  EXPECT_EQ(status, 0);
}

#else

TEST(HostFolderWatch, RefusesEveryFolder) {
  ScratchDir c;
  auto watch = make_host_folder_watch();
  EXPECT_FALSE(watch->watch(c.path()));
  EXPECT_EQ(changes(*watch), Told{});
}

#endif

}  // namespace
}  // namespace kestrel
