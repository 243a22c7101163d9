// COPY [/Y] [/V] source [destination]: copies one file over another without
// asking. The destination is replaced atomically, so a failed or killed copy
// leaves its old content whole; /V reads the copy back and compares it with
// the source before it takes the destination's place.
//
// The copy is written to the disk while it is made and verified: writeback of
// each finished stretch starts at once, and the flush before the rename only
// waits for the rest. The read-back comes from the page cache, which holds
// exactly what is being written to the disk, through mapped windows; the
// flush then makes it durable before the copy replaces the destination.
// Memory stays a few MiB whatever the file's size.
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

#include "platform/atomic_file.h"
#include "platform/descriptor.h"
#include "platform/failure.h"
#include "platform/interpreter/builtins.h"
#include "platform/interpreter/parse.h"
#include "platform/letter_case.h"
#include "platform/matched_entries.h"
#include "platform/wildcard.h"
#include "platform/write_all.h"

namespace kestrel::command {

namespace {

constexpr size_t kChunk = 1 << 20;
// Writeback is started after each stretch of this many bytes.
constexpr size_t kStretch = 32 << 20;
// The verify compares mapped windows of this size.
constexpr size_t kWindow = 4 << 20;

struct Options {
  bool verify = false;
  std::vector<std::string> names;
};

// The host path of the source: with wildcards, the first regular file that
// matches in name order.
std::string find_source(Drives& drives, const std::string& pattern) {
  char last = pattern.empty() ? '\\' : pattern.back();
  if (last == '\\' || last == '/' || last == ':') fail_errno("find", pattern, ENOENT);
  MatchedEntries found = match_entries(drives, pattern);
  for (const auto& name : found.names) {
    std::string path = path_in(found.host_dir, name);
    struct stat st;
    if (!has_wildcards(pattern) || (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))) return path;
  }
  fail_errno("find", pattern, ENOENT);
}

// Opening never waits on a pipe or a device, and only a regular file is read.
int open_source(const std::string& path, struct stat* st) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail_errno("open", path, errno);
  if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
    ::close(fd);
    fail_errno("read", path, EACCES);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The host path to replace: a folder receives the file under the source's name.
std::string destination_path(Drives& drives, const std::string& dos, const std::string& source) {
  std::string host = drives.host_path(dos);
  struct stat st;
  bool exists = stat(host.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return path_in(host, name_of(source));
  if (!dos.empty() && (dos.back() == '\\' || dos.back() == '/')) fail_errno("find", dos, ENOTDIR);
  return host;
}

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

void read_write(int in, int out, const std::string& path, Writeback& writeback) {
  auto buffer = buffer_for(kChunk);
  for (;;) {
    ssize_t n = ::read(in, buffer.get(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail_errno("read", path, errno);
    if (n == 0) return;
    if (int err = write_all(out, std::string_view(buffer.get(), static_cast<size_t>(n))))
      fail_errno("write", path, err);
    writeback.copied(static_cast<size_t>(n));
  }
}

// copy_file_range where the file systems allow it, plain reads and writes
// otherwise; either way in constant memory.
void copy_data(int in, int out, const std::string& path) {
  Writeback writeback(out);
  bool copied_any = false;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, kStretch, 0);
    if (n > 0) {
      copied_any = true;
      writeback.copied(static_cast<size_t>(n));
      continue;
    }
    if (n == 0 && copied_any) return;
    if (n < 0 && errno == EINTR) continue;
    // Files that claim to be empty (as in /proc) still go through read().
    if (n == 0 || errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
        errno == EBADF || errno == ETXTBSY)
      return read_write(in, out, path, writeback);
    fail_errno("write", path, errno);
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
// are gone; the compare then jumps back and the verify fails instead.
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

// Reads the copy back and compares it with the source, a window at a time:
// mapped, so nothing is copied out of the page cache, and unmapped after
// each window, so memory stays small whatever the file's size.
void verify(int source, int copy, const std::string& path) {
  struct stat a, b;
  if (fstat(source, &a) != 0 || fstat(copy, &b) != 0) fail_errno("read back", path, errno);
  if (a.st_size != b.st_size) fail("Verify error");
  for (off_t offset = 0; offset < a.st_size; offset += static_cast<off_t>(kWindow)) {
    size_t length = static_cast<size_t>(std::min<off_t>(static_cast<off_t>(kWindow), a.st_size - offset));
    const char* x = map_window(source, offset, length, path);
    const char* y = map_window(copy, offset, length, path);
    bool same = same_bytes(x, y, length);
    munmap(const_cast<char*>(x), length);
    munmap(const_cast<char*>(y), length);
    if (!same) fail("Verify error");
  }
}

void copy_file(Drives& drives, const Options& options) {
  std::string source = find_source(drives, options.names[0]);
  struct stat source_st;
  Descriptor in(open_source(source, &source_st));
  std::string dos_destination = options.names.size() > 1 ? options.names[1] : ".";
  if (names_null_device(dos_destination)) return;
  if (has_wildcards(dos_destination)) fail("Invalid filename");
  std::string destination = destination_path(drives, dos_destination, source);
  if (same_host_file(drives.files(), source, destination)) fail("File cannot be copied onto itself");
  // A read-only file is refused, also to root.
  require_replaceable(drives, "create", destination);
  auto out = std::make_unique<AtomicReplacement>(destination, drives.files());
  copy_data(in.get(), out->fd(), destination);
  // Writing the copy out starts now and goes on while it is verified.
  sync_file_range(out->fd(), 0, 0, SYNC_FILE_RANGE_WRITE);
  if (options.verify) verify(in.get(), out->fd(), destination);
  out->commit();  // flushes the copy to the disk before it takes the destination's place
}

}  // namespace

int copy_command(Session& s, const Arguments& args) {
  Options options;
  for (const auto& arg : args) {
    if (arg.empty() || arg[0] != '/') {
      options.names.push_back(arg);
    } else if (equal_ignoring_case(arg, "/V")) {
      options.verify = true;
    } else if (!equal_ignoring_case(arg, "/Y") && !equal_ignoring_case(arg, "/-Y")) {
      s.say("Invalid switch - " + arg);
      return 1;
    }
  }
  if (options.names.empty()) {
    s.say("Required parameter missing");
    return 1;
  }
  if (options.names.size() > 2) {
    s.say("Too many parameters - " + options.names[2]);
    return 1;
  }
  copy_file(s.drives, options);
  s.say("        1 file(s) copied");
  return 0;
}

}  // namespace kestrel::command
