// Tests of the host file system's answers that the steps rely on.
#include "host/file_system.h"

#include <gtest/gtest.h>
#include <sys/file.h>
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

}  // namespace
}  // namespace kestrel
