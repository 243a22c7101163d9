// Tests of the host file system's answers that the steps rely on.
#include "host/file_system.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include "support/scratch_dir.h"

namespace kestrel {
namespace {

// Another program's lock holds a plain file; nothing holds the null device,
// whatever locks other programs take on it.
TEST(HostFileSystem, OnlyAPlainFileIsHeldByAnotherProgramsLock) {
  test::ScratchDir dir;
  dir.write("HELD.TXT", "x");
  FileSystem& files = host_file_system();
  for (std::string path : {dir / "HELD.TXT", std::string("/dev/null")}) {
    SCOPED_TRACE(path);
    int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX), 0);
    int fd = -1;
    ASSERT_TRUE(files.open(path, OpenMode::kProbe, &fd).ok());
    EXPECT_EQ(files.held_by_another_program(fd), path != "/dev/null");
    files.close(fd);
    ::close(other);
  }
}

// Only a plain file is opened to lock it, for reading where it may not be
// written; a FIFO or a device is refused without a wait, also when the
// caller took it for a plain file a moment before (open_plain_to_lock).
TEST(HostFileSystem, OnlyAPlainFileIsOpenedToLockIt) {
  test::ScratchDir dir;
  dir.write("TRAY.TRY", "x");
  dir.write("MINE.TRY", "x");
  ASSERT_EQ(chmod((dir / "MINE.TRY").c_str(), 0444), 0);
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0666), 0);
  FileSystem& files = host_file_system();
  struct Case {
    std::string path;
    bool opened;
  } cases[] = {
      {dir / "TRAY.TRY", true}, {dir / "MINE.TRY", true}, {dir / "PIPE", false},
      {"/dev/null", false},     {dir / "NONE.TRY", false},
  };
  for (const auto& c : cases) {
    for (bool plain : {false, true}) {
      SCOPED_TRACE(c.path + (plain ? ", taken for a plain file" : ""));
      int fd = -1;
      Status opened = plain ? files.open_plain_to_lock(c.path, &fd) : files.open_to_lock(c.path, &fd);
      EXPECT_EQ(opened.ok(), c.opened);
      if (opened.ok()) {
        EXPECT_TRUE(files.try_lock(fd).ok());
        files.close(fd);
      }
    }
  }
}

}  // namespace
}  // namespace kestrel
