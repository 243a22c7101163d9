#include "host/file_lock.h"

namespace kestrel {

FileLock::Attempt FileLock::try_take(const std::string& host_path, bool plain) {
  if (taken_ && path_ == host_path) return Attempt::kTaken;
  if (!file_.is_open() || path_ != host_path) {
    release();
    int fd = -1;
    Status opened = plain ? files_.open_plain_to_lock(host_path, &fd) : files_.open_to_lock(host_path, &fd);
    if (!opened.ok()) return Attempt::kUnavailable;
    file_ = OpenFile(files_, fd);
    path_ = host_path;
  }
  Status locked = files_.try_lock(file_.handle());
  // No flock on this file system, or (NFS) none on a file open for reading:
  // the record lock, where there is one.
  if (!locked.ok() && locked.kind != ErrorKind::kHeld) locked = files_.try_record_lock(file_.handle());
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
  file_.close();  // closing the only descriptor drops the lock
  path_.clear();
  taken_ = false;
}

}  // namespace kestrel
