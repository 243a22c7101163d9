// copy_file_range where the file systems allow it, plain reads and writes
// otherwise; sync_file_range for the early writeback. The read-back comes
// from the page cache, which holds exactly what is being written to the
// disk, through mapped windows.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <memory>

#include "host/blocking_reads_posix.h"
#include "host/failure.h"
#include "host/file_copy.h"
#include "host/write_all_posix.h"

namespace kestrel::command {

namespace {

constexpr size_t kChunk = 1 << 20;
// Writeback is started after each stretch of this many bytes.
constexpr size_t kStretch = 32 << 20;
// The verify compares mapped windows of this size.
constexpr size_t kWindow = 4 << 20;
// A file no larger is read back whole, without mapping.
constexpr size_t kSmall = 64 << 10;

// Starts writing out what has been copied since the last call, without
// waiting for it. Only a head start for the flush: where the file system
// cannot, the flush does all the work.
class Writeback {
 public:
  explicit Writeback(int fd) : fd_(fd) {}
  void copied(size_t bytes) {
    pending_ += bytes;
    if (pending_ < kStretch) return;
    sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(pending_), SYNC_FILE_RANGE_WRITE);
    started_ += pending_;
    pending_ = 0;
  }

 private:
  int fd_;
  size_t started_ = 0;
  size_t pending_ = 0;
};

// Buffers are filled before they are read, so they are not cleared.
std::unique_ptr<char[]> buffer_for(size_t size) { return std::make_unique_for_overwrite<char[]>(size); }

uint64_t read_write(int in, int out, const std::string& path, Writeback& writeback) {
  auto buffer = buffer_for(kChunk);
  for (uint64_t copied = 0;;) {
    ssize_t n = ::read(in, buffer.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno("read", path, errno);
    if (n == 0) return copied;
    if (int err = write_all_to(out, std::string_view(buffer.get(), static_cast<size_t>(n))))
      fail_errno("write", path, err);
    writeback.copied(static_cast<size_t>(n));
    copied += static_cast<uint64_t>(n);
  }
}

// Maps `length` bytes of `fd` at `offset` for one sequential read.
const char* map_window(int fd, off_t offset, size_t length, const std::string& path) {
  void* p = mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, offset);
  if (p == MAP_FAILED) fail_errno("read back", path, errno);
  madvise(p, length, MADV_SEQUENTIAL);
  return static_cast<const char*>(p);
}

// A mapped file that another program shortens raises SIGBUS where its pages
// are gone; the compare then jumps back and finds the bytes unequal.
sigjmp_buf g_compare_fault;
void on_compare_fault(int) { siglongjmp(g_compare_fault, 1); }

bool same_bytes(const char* x, const char* y, size_t length) {
  struct sigaction guard {}, saved {};
  guard.sa_handler = on_compare_fault;
  sigemptyset(&guard.sa_mask);
  sigaction(SIGBUS, &guard, &saved);
  bool same = sigsetjmp(g_compare_fault, 1) == 0 && std::memcmp(x, y, length) == 0;
  sigaction(SIGBUS, &saved, nullptr);
  return same;
}

}  // namespace

OpenFile open_copy_source(FileSystem& files, const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_errno("open", path, errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fail_errno("read", path, EACCES);
  }
  read_blocking(fd, st.st_mode, st.st_dev);
  return OpenFile(files, fd);
}

uint64_t copy_contents(OpenFile& in_file, OpenFile& out_file, const std::string& path) {
  int in = in_file.handle(), out = out_file.handle();
  Writeback writeback(out);
  uint64_t copied = 0;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, kStretch, 0);
    if (n > 0) {
      copied += static_cast<uint64_t>(n);
      writeback.copied(static_cast<size_t>(n));
      continue;
    }
    if (n == 0 && copied > 0) return copied;
    if (n < 0 && errno == EINTR) continue;
    // Files that claim to be empty (as in /proc) still go through read().
    if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == ETXTBSY)
      return copied + read_write(in, out, path, writeback);
    fail_errno("write", path, errno);
  }
}

void start_writeback(OpenFile& file) { sync_file_range(file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE); }

namespace {

// Up to `size` bytes from the start of `fd`; a read short of them on a
// file is its end.
size_t read_start(int fd, char* buffer, size_t size, const std::string& path) {
  for (;;) {
    ssize_t n = pread(fd, buffer, size, 0);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) fail_errno("read back", path, errno);
  }
}

}  // namespace

// A window at a time: mapped, so nothing is copied out of the page cache,
// and unmapped after each window, so memory stays a few MiB. Files of up to
// kSmall bytes are read whole instead, a call for each, where the windows
// cost a dozen calls for a file of a few bytes.
bool same_contents(OpenFile& source_file, OpenFile& copy_file, const std::string& path) {
  int source = source_file.handle(), copy = copy_file.handle();
  // Kept for the next compare: a run compares a copy a tray.
  thread_local std::unique_ptr<char[]> buffers = buffer_for(2 * (kSmall + 1));
  char* x = buffers.get();
  char* y = x + kSmall + 1;
  size_t length = read_start(source, x, kSmall + 1, path);
  if (length <= kSmall) return read_start(copy, y, kSmall + 1, path) == length && std::memcmp(x, y, length) == 0;
  struct stat a, b;
  if (fstat(source, &a) != 0 || fstat(copy, &b) != 0) fail_errno("read back", path, errno);
  if (a.st_size != b.st_size) return false;
  for (off_t offset = 0; offset < a.st_size; offset += static_cast<off_t>(kWindow)) {
    size_t length = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kWindow), a.st_size - offset));
    const char* x = map_window(source, offset, length, path);
    const char* y = map_window(copy, offset, length, path);
    bool same = same_bytes(x, y, length);
    munmap(const_cast<char*>(x), length);
    munmap(const_cast<char*>(y), length);
    if (!same) return false;
  }
  return true;
}

}  // namespace kestrel::command
