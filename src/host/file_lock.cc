#include "host/file_lock.h"

namespace kestrel {

FileLock::Attempt FileLock::try_take(const std::string& host_path) {
  if (taken_ && path_ == host_path) return Attempt::kTaken;
  if (fd_ < 0 || path_ != host_path) {
    release();
    int fd = -1;
    if (!files_.open_to_lock(host_path, &fd).ok()) return Attempt::kUnavailable;
    fd_ = fd;
    path_ = host_path;
  }
  Status locked = files_.try_lock(fd_);
  // No flock on this file system, or (NFS) none on a file open for reading:
  // the record lock, where there is one.
  if (!locked.ok() && locked.kind != ErrorKind::kHeld) locked = files_.try_record_lock(fd_);
  if (locked.ok()) {
    taken_ = true;
    return Attempt::kTaken;
  }
  if (locked.kind == ErrorKind::kHeld) return Attempt::kHeld;
  release();
  no_lock_reason_ = locked.text();
  return Attempt::kNoLock;
}

void FileLock::release() {
  if (fd_ >= 0) files_.close(fd_);  // closing the only descriptor drops the lock
  fd_ = -1;
  path_.clear();
  taken_ = false;
}

}  // namespace kestrel
