#include "host/file_lock.h"

namespace kestrel {

FileLock::Attempt FileLock::try_take(const std::string& host_path, bool plain) {
  if (taken_ && path_ == host_path) return Attempt::kTaken;
  if (!file_.is_open() || path_ != host_path) {
    release();
    int fd = -1;
    opened_at_ = files_.now_ns();
    Status opened = plain ? files_.open_plain_to_lock(host_path, &fd) : files_.open_to_lock(host_path, &fd);
    if (!opened.ok()) return Attempt::kUnavailable;
    file_ = OpenFile(files_, fd);
    path_ = host_path;
    FileStatus st;
    if (files_.status_at_open(fd, &st)) unread_ = st;
  }
  Status locked = files_.try_lock(file_.handle());
  // No flock on this file system, or (NFS) none on a file open for reading:
  // the record lock, where there is one.
  if (!locked.ok() && locked.kind != ErrorKind::kHeld) locked = files_.try_record_lock(file_.handle());
  if (locked.ok()) {
    taken_ = true;
    return Attempt::kTaken;
  }
  if (locked.kind == ErrorKind::kHeld) {
    unread_.reset();  // what the wait lets others change is looked at anew
    return Attempt::kHeld;
  }
  release();
  no_lock_reason_ = locked.text();
  return Attempt::kNoLock;
}

std::optional<FileLock::Unread> FileLock::take_unread() {
  if (!unread_ || !file_.is_open()) return std::nullopt;
  Unread unread{&file_, path_, *unread_, opened_at_};
  unread_.reset();
  return unread;
}

void FileLock::release() {
  file_.close();  // closing the only descriptor drops the lock
  path_.clear();
  taken_ = false;
  unread_.reset();
}

}  // namespace kestrel
