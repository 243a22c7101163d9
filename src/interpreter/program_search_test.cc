// The search for programs that a run's commands share: what it keeps of the
// folders while a watch tells of no change, and what it looks at again.
#include "interpreter/program_search.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/fake_file_system.h"
#include "support/fake_folder_watch.h"
#include "support/scratch_dir.h"

namespace kestrel::test {
namespace {

using command::ProgramSearch;

class SharedSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    c.mkdir("HOME");
    c.mkdir("BIN");
    c.mkdir("TOOLS");
    env.set("PATH", c / "BIN:" + c / "TOOLS");
  }
  void program(const std::string& rel, mode_t mode = 0755) {
    c.write(rel, "#!/bin/sh\n");
    chmod((c / rel).c_str(), mode);
  }
  // A search with the fake watch, made when the search asks for it.
  std::unique_ptr<ProgramSearch> watched_search() {
    return std::make_unique<ProgramSearch>([this] {
      auto made = std::make_unique<FakeFolderWatch>();
      made->refused = refused;
      watch = made.get();
      return made;
    });
  }
  // The calls that look at `part` (a folder and what is in it) a search made.
  int looks(ProgramSearch& search, const std::string& name, const std::string& part, std::string* found = nullptr) {
    int before = looks_so_far(part);
    auto program = search.find(drives, env, name);
    if (found) *found = program.value_or("");
    return looks_so_far(part) - before;
  }
  int looks_so_far(const std::string& part) const {
    int n = 0;
    for (auto op : {FakeFileSystem::kStatus, FakeFileSystem::kLinkStatus, FakeFileSystem::kNameExists,
                    FakeFileSystem::kReadFolder, FakeFileSystem::kCheckExecutable})
      n += files.count(op, part);
    return n;
  }

  ScratchDir c;
  FakeFileSystem files;
  Drives drives{"C=" + c.path(), c / "HOME", files};
  Environment env;
  std::set<std::string> refused;
  FakeFolderWatch* watch = nullptr;
};

// Every folder is looked at by the first search and watched by the second;
// after that each search asks the watch once and looks at nothing. The
// entries of a DOS list are resolved again for each search, which may look
// their names up in the drive's folder, but the folders are not looked at.
TEST_F(SharedSearch, WhileTheWatchTellsOfNoChangeNothingIsLookedAtAgain) {
  for (std::string path : {c / "BIN:" + c / "TOOLS", std::string("C:\\BIN;C:\\TOOLS")}) {
    env.set("PATH", path);
    watch = nullptr;
    auto search = watched_search();
    EXPECT_GT(looks(*search, "GUARD.COM", c.path()), 0) << path;
    EXPECT_EQ(watch, nullptr) << path;
    EXPECT_GT(looks(*search, "GUARD.COM", c.path()), 0) << path;
    ASSERT_NE(watch, nullptr) << path;
    EXPECT_EQ(watch->watched, (std::vector<std::string>{c / "HOME", c / "BIN", c / "TOOLS"})) << path;
    bool dos = path.starts_with("C:");
    for (int i = 0; i < 3; ++i) {
      int statuses = files.count(FakeFileSystem::kStatus), readings = files.count(FakeFileSystem::kReadFolder);
      std::string found = "?";
      int looked = looks(*search, "GUARD.COM", c.path(), &found);
      EXPECT_TRUE(dos || looked == 0) << path << ": " << looked;
      EXPECT_EQ(files.count(FakeFileSystem::kStatus), statuses) << path;
      EXPECT_EQ(files.count(FakeFileSystem::kReadFolder), readings) << path;
      EXPECT_EQ(found, "") << path;
    }
    EXPECT_EQ(watch->questions, 3) << path;
  }
}

// A name told as changed is looked up again where it may be what is sought,
// letter case and trailing blanks aside; any other name changes nothing.
TEST_F(SharedSearch, ANameToldAsChangedIsLookedUpAgain) {
  auto search = watched_search();
  search->find(drives, env, "GUARD.COM");
  search->find(drives, env, "GUARD.COM");
  program("TOOLS/Guard.Com");
  watch->change(c / "TOOLS", "OTHER.COM");
  watch->change(c / "BIN", "Guard.Com");  // not there: the change was elsewhere
  std::string found;
  EXPECT_EQ(looks(*search, "GUARD.COM", c / "TOOLS", &found), 0);
  EXPECT_EQ(found, "");
  watch->change(c / "TOOLS", "guard.com");
  EXPECT_GT(looks(*search, "GUARD.COM", c / "TOOLS", &found), 0);
  EXPECT_EQ(found, c / "TOOLS/Guard.Com");
  // Found, it is still checked to be a program each time.
  chmod((c / "TOOLS/Guard.Com").c_str(), 0644);
  EXPECT_EQ(looks(*search, "GUARD.COM", c / "TOOLS", &found), 2);  // its status and the check
  EXPECT_EQ(found, "");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), std::nullopt);
  // Made a program again, with no name changed, it is found.
  chmod((c / "TOOLS/Guard.Com").c_str(), 0755);
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), c / "TOOLS/Guard.Com");
  chmod((c / "TOOLS/Guard.Com").c_str(), 0644);
  // Removed.
  std::filesystem::remove(c / "TOOLS/Guard.Com");
  watch->change(c / "TOOLS", "Guard.Com");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), std::nullopt);
  // A name sought with blanks after it may find one without them; a word
  // without an extension, the names with one.
  for (const char* name : {"TOOL.COM  ", "later"}) EXPECT_EQ(search->find(drives, env, name), std::nullopt);
  program("BIN/Tool.Com");
  program("TOOLS/LATER.EXE");
  watch->change(c / "BIN", "Tool.Com");
  watch->change(c / "TOOLS", "later.exe");
  EXPECT_EQ(search->find(drives, env, "TOOL.COM  "), c / "BIN/Tool.Com");
  EXPECT_EQ(search->find(drives, env, "later"), c / "TOOLS/LATER.EXE");
}

// A folder told to have changed as a whole (moved, the way to it changed)
// is watched anew and looked at again.
TEST_F(SharedSearch, AFolderChangedAsAWholeIsWatchedAgain) {
  auto search = watched_search();
  search->find(drives, env, "GUARD.COM");
  search->find(drives, env, "GUARD.COM");
  program("BIN/GUARD.COM");
  watch->change(c / "BIN", "");
  std::string found;
  EXPECT_GT(looks(*search, "GUARD.COM", c / "BIN", &found), 0);
  EXPECT_EQ(found, c / "BIN/GUARD.COM");
  EXPECT_EQ(watch->times_watched(c / "BIN"), 2);
  EXPECT_EQ(watch->times_watched(c / "TOOLS"), 1);
  // A folder gone is passed over, and found again once it is back.
  std::filesystem::rename(c / "BIN", c / "GONE");
  watch->change(c / "BIN", "");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), std::nullopt);
  EXPECT_EQ(looks(*search, "GUARD.COM", c / "BIN"), 0);
  std::filesystem::rename(c / "GONE", c / "BIN");
  watch->change(c / "BIN", "");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), c / "BIN/GUARD.COM");
  // A folder whose way keeps changing is watched eight times in a run, then
  // looked at each time.
  for (int i = 0; i < 10; ++i) {
    watch->change(c / "BIN", "");
    search->find(drives, env, "GUARD.COM");
  }
  EXPECT_EQ(watch->times_watched(c / "BIN"), 8);
  std::filesystem::remove(c / "BIN/GUARD.COM");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), std::nullopt);
}

// Where the watch refuses a folder, or there is no watch, the folder is
// looked at by every search, so what others put there is found at once.
TEST_F(SharedSearch, FoldersNotWatchedAreLookedAtEachTime) {
  refused = {c / "TOOLS"};
  auto search = watched_search();
  ProgramSearch unwatched;
  for (int i = 0; i < 4; ++i) {
    int tools = looks_so_far(c / "TOOLS"), bin = looks_so_far(c / "BIN");
    search->find(drives, env, "GUARD.COM");
    EXPECT_GT(looks_so_far(c / "TOOLS"), tools) << i;
    EXPECT_EQ(looks_so_far(c / "BIN") > bin, i < 2) << i;
    EXPECT_GT(looks(unwatched, "GUARD.COM", c / "BIN"), 0) << i;
  }
  EXPECT_EQ(watch->times_watched(c / "TOOLS"), 1);  // refused once is refused for the run
  program("TOOLS/guard.com");
  program("BIN/Other.Com");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), c / "TOOLS/guard.com");
  EXPECT_EQ(unwatched.find(drives, env, "OTHER.COM"), c / "BIN/Other.Com");
}

// Another PATH, or another current directory, is another set of folders.
TEST_F(SharedSearch, AnotherPathOrCurrentDirectoryIsSearched) {
  auto search = watched_search();
  program("HOME/GUARD.COM");
  program("TOOLS/TOOL.COM");
  c.mkdir("ELSEWHERE");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(search->find(drives, env, "GUARD.COM"), c / "HOME/GUARD.COM");
  drives.follow_host_directory(c / "ELSEWHERE");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), std::nullopt);
  EXPECT_EQ(search->find(drives, env, "TOOL.COM"), c / "TOOLS/TOOL.COM");
  env.set("PATH", c / "BIN");
  EXPECT_EQ(search->find(drives, env, "TOOL.COM"), std::nullopt);
  env.set("PATH", "C:\\HOME");
  EXPECT_EQ(search->find(drives, env, "GUARD.COM"), c / "HOME/GUARD.COM");
}

}  // namespace
}  // namespace kestrel::test
