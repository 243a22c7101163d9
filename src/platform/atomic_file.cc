#include "platform/write_all.h"
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>

#include "platform/drives.h"
#include "platform/failure.h"

namespace kestrel {

namespace {

constexpr std::string_view kSuffix = ".kestrel-tmp";

// The start of the temporary names for `name`. A long name is cut, so that
// the process number and the suffix still fit in a file name.
std::string temporary_prefix(const std::string& name) {
  constexpr size_t kRoom = NAME_MAX - 2 - 1 - 10 - kSuffix.size();
  return ".~" + name.substr(0, kRoom) + ".";
}

// A symbolic link is followed to the file it names, so the link stays.
std::string resolve_links(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {
    char buf[PATH_MAX];
    ssize_t n = readlink(current.c_str(), buf, sizeof buf - 1);
    if (n < 0) return current;
    std::string link(buf, static_cast<size_t>(n));
    current = link[0] == '/' ? link : folder_of(current) + "/" + link;
  }
  fail_errno("resolve", path, ELOOP);
}

// Removes the temporaries in `folder` left by processes that no longer run. A
// folder is read once per process: a run replaces a file in the same folder
// for every tray, and reading a large folder every time would make a long
// run slow in the square of its trays.
void remove_stale_temporaries(const std::string& folder) {
  static std::set<std::string> cleaned;
  if (!cleaned.insert(folder).second) return;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    std::string_view entry = e->d_name;
    if (!is_temporary_name(entry)) continue;
    size_t dot = entry.find_last_of('.', entry.size() - kSuffix.size() - 1);
    std::string_view prefix = entry.substr(0, dot + 1);
    std::string_view pid_text = entry.substr(prefix.size(), entry.size() - prefix.size() - kSuffix.size());
    long pid = strtol(std::string(pid_text).c_str(), nullptr, 10);
    if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
      unlinkat(dirfd(dir), e->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

bool is_temporary_name(std::string_view name) {
  return name.size() > 2 + kSuffix.size() && name.substr(0, 2) == ".~" &&
         name.substr(name.size() - kSuffix.size()) == kSuffix;
}

AtomicReplacement::AtomicReplacement(const std::string& host_path) : target_(resolve_links(host_path)) {
  std::string folder = folder_of(target_);
  std::string name = name_of(target_);
  struct stat st;
  bool existing = stat(target_.c_str(), &st) == 0;
  // A device, a pipe or a folder would be swapped for a plain file.
  if (existing && !S_ISREG(st.st_mode)) fail_errno("replace", target_, S_ISDIR(st.st_mode) ? EISDIR : EACCES);
  // An unnamed file vanishes by itself if the process dies before the
  // commit, so nothing has to be cleaned up after a kill and no folder has
  // to be searched for leftovers.
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    unnamed_ = true;
    // ".~NAME.kestrel-tmp": one name for every replacement of the file.
    temp_ = folder + "/" + temporary_prefix(name) + std::string(kSuffix.substr(1));
  } else {
    remove_stale_temporaries(folder);
    temp_ = folder + "/" + temporary_prefix(name) + std::to_string(getpid()) + std::string(kSuffix);
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) fail_errno("create", temp_, errno);
  }
  if (existing) {
    fchmod(fd_, st.st_mode & 07777);
  } else {
    // A new file gets the usual permissions under the process's umask.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
  }
}

AtomicReplacement::~AtomicReplacement() {
  if (fd_ >= 0) {
    ::close(fd_);
    if (!unnamed_) unlink(temp_.c_str());
  }
}

void AtomicReplacement::write(std::string_view bytes) {
  if (int err = write_all(fd_, bytes)) fail_errno("write", temp_, err);
}

// Gives the unnamed file its temporary name, right before the rename. The
// name is the same for every replacement of one file: if it is taken,
// another replacement of the file is between its link and its rename, or a
// process was killed there; after a short wait the name is taken over.
void AtomicReplacement::link_unnamed() {
  std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0;; ++attempt) {
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0) return;
    if (errno == ENOENT && linkat(fd_, "", AT_FDCWD, temp_.c_str(), AT_EMPTY_PATH) == 0) return;
    if (errno != EEXIST || attempt > 20) fail_errno("link", temp_, errno);
    if (attempt < 10) {
      usleep(10000);
    } else {
      unlink(temp_.c_str());
    }
  }
}

void AtomicReplacement::commit(Durability durability) {
  bool durable = durability == Durability::kOnDisk;
  if (durable && fsync(fd_) != 0) fail_errno("flush", temp_, errno);
  if (unnamed_) link_unnamed();
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    int err = errno;
    unlink(temp_.c_str());
    fail_errno("close", temp_, err);
  }
  if (rename(temp_.c_str(), target_.c_str()) != 0) {
    int err = errno;
    unlink(temp_.c_str());
    fail_errno("rename over", target_, err);
  }
}

bool can_replace(const std::string& host_path, int* error_number) {
  std::string target = resolve_links(host_path);
  int err = 0;
  struct stat st;
  if (stat(target.c_str(), &st) == 0) {
    // A device or a pipe would be swapped for a plain file, wherever it is.
    if (S_ISDIR(st.st_mode))
      err = EISDIR;
    else if (!S_ISREG(st.st_mode))
      err = EACCES;
    else if (is_read_only(st))
      err = EACCES;
    else if (faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      err = errno;
  }
  if (!err && faccessat(AT_FDCWD, folder_of(target).c_str(), W_OK | X_OK, AT_EACCESS) != 0) err = errno;
  if (error_number) *error_number = err;
  return err == 0;
}

void replace_file(const std::string& host_path, std::string_view content) {
  AtomicReplacement replacement(host_path);
  replacement.write(content);
  replacement.commit();
}

}  // namespace kestrel
