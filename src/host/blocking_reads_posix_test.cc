// A file opened for reading with O_NONBLOCK keeps the flag only where no
// read can tell: a regular file of a file system that ignores it.
#include "host/blocking_reads_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/scratch_dir.h"

namespace kestrel {
namespace {

bool still_nonblocking(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << path;
  struct stat st {};
  EXPECT_EQ(fstat(fd, &st), 0);
  read_blocking(fd, st.st_mode, st.st_dev);
  bool nonblocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0;
  ::close(fd);
  return nonblocking;
}

TEST(ReadBlocking, KeepsTheFlagOnlyWhereAReadCannotTellIt) {
  test::ScratchDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  // A FIFO's open for reading does not wait; its reads must.
  EXPECT_FALSE(still_nonblocking(dir / "pipe"));
#ifdef __linux__
  // /proc's files look regular, and some of them honour the flag.
  EXPECT_FALSE(still_nonblocking("/proc/self/status"));
  // tmpfs reads its files alike either way.
  if (access("/dev/shm", W_OK) == 0) {
    std::string shm = "/dev/shm/kestrel-blocking-" + std::to_string(getpid());
    int fd = ::open(shm.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_TRUE(still_nonblocking(shm));
    // A file marked for mandatory locks, which older kernels honour.
    chmod(shm.c_str(), 02644);
    EXPECT_FALSE(still_nonblocking(shm));
    unlink(shm.c_str());
  }
#else
  dir.write("plain.txt", "text\r\n");
  EXPECT_FALSE(still_nonblocking(dir / "plain.txt"));
#endif
}

}  // namespace
}  // namespace kestrel
