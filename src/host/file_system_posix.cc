// The file system and clock of a POSIX host (Linux: O_TMPFILE, and linkat of
// a descriptor or through /proc/self/fd, are used where present). Each
// call's errno is mapped to a Status here and nowhere else.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <thread>

#include "host/blocking_reads_posix.h"
#include "host/file_system.h"
#include "host/write_all_posix.h"

namespace kestrel {

namespace {

Status from_errno() { return Status::from_host(errno); }
Status result(bool ok) { return ok ? Status{} : from_errno(); }

int64_t nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A file without any write permission bit is read-only for every user, root
// included, as a file with the PC's read-only attribute is. A file with some
// write bit is left to the host's test of the user.
bool read_only(const struct stat& st) { return S_ISREG(st.st_mode) && (st.st_mode & 0222) == 0; }

FileStatus to_status(const struct stat& st) {
  FileStatus out;
  out.type = S_ISREG(st.st_mode) ? FileType::kFile : S_ISDIR(st.st_mode) ? FileType::kFolder : FileType::kOther;
  out.id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  out.modified_ns = nanoseconds(st.st_mtim);
  out.changed_ns = nanoseconds(st.st_ctim);
  out.size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  out.links = static_cast<uint64_t>(st.st_nlink);
  out.permissions = st.st_mode & 07777;
  out.owner = st.st_uid;
  out.group = st.st_gid;
  out.read_only = read_only(st);
  out.link = S_ISLNK(st.st_mode);
  return out;
}

// Closes a descriptor just opened that will not do, for the reason `err`.
Status close_for(int* fd, int err) {
  ::close(*fd);
  *fd = -1;
  return Status::from_host(err);
}

bool record_locked(int fd) {
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (fcntl(fd, F_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

// A flock taken to test is released at once, so the probe never keeps the
// file from anyone.
bool flock_locked(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return false;
  }
  // A file system without flock support holds nothing we could wait for.
  return errno == EWOULDBLOCK || errno == EINTR;
}

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(const HostFileSystemOptions& options = {}) : options_(options) {}

  Status status(const std::string& path, FileStatus* out) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return from_errno();
    *out = to_status(st);
    return {};
  }

  Status link_status(const std::string& path, FileStatus* out) override {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return from_errno();
    *out = to_status(st);
    return {};
  }

  uint32_t user_id() override { return geteuid(); }

  Status real_path(const std::string& path, std::string* out) override {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved) return from_errno();
    *out = resolved;
    std::free(resolved);
    return {};
  }

  bool name_exists(const std::string& path) override {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
  }

  Status read_folder(const std::string& path, const std::function<void(const FolderEntry&)>& each) override {
    DIR* dir = opendir(path.c_str());
    if (!dir) return from_errno();
    while (dirent* e = readdir(dir)) {
      FolderEntry entry{e->d_name, e->d_type == DT_LNK || e->d_type == DT_UNKNOWN};
      if (entry.name != "." && entry.name != "..") each(entry);
    }
    closedir(dir);
    return {};
  }

  Status read_link(const std::string& path, std::string* target) override {
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf - 1);
    if (n < 0) return from_errno();
    target->assign(buf, static_cast<size_t>(n));
    return {};
  }

  Status check_writable(const std::string& path, bool folder) override {
    return result(faccessat(AT_FDCWD, path.c_str(), folder ? W_OK | X_OK : W_OK, AT_EACCESS) == 0);
  }

  Status check_executable(const std::string& path) override {
    return result(faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) == 0);
  }

  Status remove(const std::string& path) override { return result(unlink(path.c_str()) == 0); }

  Status rename(const std::string& from, const std::string& to) override {
    return result(::rename(from.c_str(), to.c_str()) == 0);
  }

  uint64_t free_bytes(const std::string& folder) override {
    struct statvfs st;
    if (statvfs(folder.c_str(), &st) != 0) return 0;
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  }

  uint64_t volume_id(const std::string& folder) override {
    struct statvfs vfs {};
    uint64_t id = statvfs(folder.c_str(), &vfs) == 0 ? vfs.f_fsid : 0;
    struct stat st {};
    if (id == 0 && ::stat(folder.c_str(), &st) == 0) id = st.st_dev;
    return id;
  }

  std::string working_directory() override {
    char buf[PATH_MAX];
    const char* cwd = getcwd(buf, sizeof buf);
    return cwd ? cwd : "/";
  }

  Status change_directory(const std::string& path) override { return result(chdir(path.c_str()) == 0); }

  Status open(const std::string& path, OpenMode mode, int* fd) override { return open_with(path, mode, 0, fd); }

  Status open_no_follow(const std::string& path, OpenMode mode, int* fd) override {
    return open_with(path, mode, O_NOFOLLOW, fd);
  }

  Status open_with(const std::string& path, OpenMode mode, int flags, int* fd) {
    const int kAlways = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | flags;
    switch (mode) {
      case OpenMode::kRead: {
        // Non-blocking, so a named pipe cannot stall the open; read as a
        // blocking file reads once it is known to be a file.
        *fd = ::open(path.c_str(), O_RDONLY | kAlways);
        if (*fd < 0) return from_errno();
        struct stat st {};
        int bad = fstat(*fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
        if (bad) return close_for(fd, bad);
        read_blocking(*fd, st.st_mode, st.st_dev);
        last_read_file_ = *fd;
        last_read_status_ = to_status(st);
        return {};
      }
      case OpenMode::kWrite:
      case OpenMode::kProbe: {
        // Emptied only once it is known not to be read-only.
        int create = mode == OpenMode::kWrite ? O_CREAT : 0;
        *fd = ::open(path.c_str(), O_WRONLY | create | kAlways, 0666);
        if (*fd < 0) return from_errno();
        struct stat st {};
        bool empty = mode == OpenMode::kWrite;
        int bad = fstat(*fd, &st) != 0                                      ? errno
                  : read_only(st)                                           ? EACCES
                  : empty && S_ISREG(st.st_mode) && ftruncate(*fd, 0) != 0 ? errno
                                                                            : 0;
        if (bad) return close_for(fd, bad);
        if (S_ISREG(st.st_mode)) last_plain_file_ = *fd;
        return {};
      }
    }
    return Status::from_host(EINVAL);
  }

  bool status_at_open(int fd, FileStatus* out) override {
    if (fd < 0 || fd != last_read_file_) return false;
    *out = last_read_status_;
    return true;
  }

  Status file_status(int fd, FileStatus* out) override {
    struct stat st;
    if (fstat(fd, &st) != 0) return from_errno();
    *out = to_status(st);
    return {};
  }

  Status open_stream(const std::string& path, StreamMode mode, int* fd) override {
    struct stat st;
    if (mode != StreamMode::kInput && ::stat(path.c_str(), &st) == 0 && read_only(st))
      return Status::from_host(EACCES);
    int flags = mode == StreamMode::kInput    ? O_RDONLY
                : mode == StreamMode::kAppend ? O_WRONLY | O_CREAT | O_APPEND
                                              : O_WRONLY | O_CREAT | O_TRUNC;
    *fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    return result(*fd >= 0);
  }

  Status read(int fd, char* buffer, size_t size, size_t* got) override {
    ssize_t n;
    do n = ::read(fd, buffer, size);
    while (n < 0 && errno == EINTR);
    if (n < 0) return from_errno();
    *got = static_cast<size_t>(n);
    return {};
  }

  Status write(int fd, std::string_view bytes) override { return Status::from_host(write_all_to(fd, bytes)); }

  Status flush(int fd) override { return result(fsync(fd) == 0); }

  // An interrupted close has closed the descriptor all the same.
  Status close(int fd) override {
    if (fd == last_plain_file_) last_plain_file_ = -1;
    if (fd == last_read_file_) last_read_file_ = -1;
    return result(::close(fd) == 0 || errno == EINTR);
  }

  // Only a plain file is held: a device such as the null device is shared
  // by every program, and the flock probe would itself hold it for a moment
  // against another run probing it at once.
  bool held_by_another_program(int fd) override {
    struct stat st;
    if (fd != last_plain_file_ && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) return false;
    return record_locked(fd) || flock_locked(fd);
  }

  // flock, not a record lock: it belongs to the open file, so closing other
  // descriptors of the same file keeps it (see file_lock.h). Non-blocking,
  // so a FIFO that appears between the test and the open cannot stall it.
  Status open_to_lock(const std::string& path, int* fd) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return from_errno();
    if (!S_ISREG(st.st_mode)) return Status::from_host(EINVAL);
    return open_plain_to_lock(path, fd);
  }

  // For reading too where allowed, so that the run may read the tray file
  // it has just locked from the same open file rather than open it again.
  Status open_plain_to_lock(const std::string& path, int* fd) override {
    struct stat st;
    constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    bool readable = true;
    *fd = ::open(path.c_str(), O_RDWR | kFlags);
    if (*fd < 0) {
      *fd = ::open(path.c_str(), O_WRONLY | kFlags);
      readable = false;
    }
    if (*fd < 0) {
      *fd = ::open(path.c_str(), O_RDONLY | kFlags);
      readable = true;
    }
    if (*fd < 0) return from_errno();
    if (fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) return close_for(fd, EINVAL);
    if (readable) {
      read_blocking(*fd, st.st_mode, st.st_dev);  // as a file opened for reading reads
      last_read_file_ = *fd;
      last_read_status_ = to_status(st);
    }
    return {};
  }

  Status try_lock(int fd) override {
    int result;
    do result = flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0 ? Status{} : from_errno();
  }

  // An open file description lock (Linux 3.15 on): like flock it belongs to
  // the open file, so the run's other opens and closes of the tray file keep
  // it. A classic F_SETLK lock would not do: it belongs to the process, and
  // the first close of any descriptor of the file drops it. A write lock
  // needs the file open for writing; on one open for reading it fails
  // (EBADF), and there is no lock to be had.
  Status try_record_lock(int fd) override {
#ifdef F_OFD_SETLK
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however it grows
    int result;
    do result = fcntl(fd, F_OFD_SETLK, &lock);
    while (result != 0 && errno == EINTR);
    if (result == 0) return {};
    // Another holder answers EAGAIN or, on some systems, EACCES.
    return Status::from_host(errno == EACCES ? EAGAIN : errno);
#else
    (void)fd;
    return Status::from_host(ENOLCK);
#endif
  }

  Status create_unnamed(const std::string& folder, uint32_t permissions, int* fd) override {
    if (options_.named_temporaries_only) return Status::of(std::errc::operation_not_supported);
    *fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(permissions));
    return result(*fd >= 0);
  }

  // The descriptor is linked itself where the system lets this process do
  // so (Linux 6.10 on lets the file's opener; before, only a process with
  // CAP_DAC_READ_SEARCH), otherwise through /proc. The /proc way walks
  // procfs: in memory it took 9 us a link against 5.
  Status name_unnamed(int fd, const std::string& path) override {
    if (!empty_path_link_refused_) {
      if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return {};
      if (errno != ENOENT && errno != EPERM && errno != EINVAL) return from_errno();
      empty_path_link_refused_ = true;
    }
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    return from_errno();
  }

  Status create_private(const std::string& path, int* fd) override {
    *fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    return result(*fd >= 0);
  }

  Status set_owner(int fd, uint32_t owner, uint32_t group) override {
    return result(fchown(fd, static_cast<uid_t>(owner), static_cast<gid_t>(group)) == 0);
  }

  Status set_permissions(int fd, uint32_t permissions) override {
    return result(fchmod(fd, static_cast<mode_t>(permissions)) == 0);
  }

  uint32_t new_file_permissions() override {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }

  int64_t process_id() override { return getpid(); }

  bool process_exists(int64_t pid) override {
    return !(kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
  }

  int64_t now_ns() override {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return nanoseconds(now);
  }

  void sleep(std::chrono::milliseconds pause) override { std::this_thread::sleep_for(pause); }

 private:
  HostFileSystemOptions options_;
  bool empty_path_link_refused_ = false;
  // The last file opened for writing or probing, while it is open, when it
  // is a plain file: a file's kind never changes, so the probe of the
  // destination just opened needs no second status to know it.
  int last_plain_file_ = -1;
  // The last file opened for reading, while it is open, and its status as
  // the open found it.
  int last_read_file_ = -1;
  FileStatus last_read_status_;
};

}  // namespace

FileSystem& host_file_system() {
  static PosixFileSystem host;
  return host;
}

std::unique_ptr<FileSystem> make_host_file_system(const HostFileSystemOptions& options) {
  return std::make_unique<PosixFileSystem>(options);
}

}  // namespace kestrel
