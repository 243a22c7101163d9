// Lock probes on POSIX hosts. Another program can hold a file in two ways
// that do not stop an open: a record lock (fcntl) or a whole-file flock lock.
// Both are asked for without blocking, and a flock taken to test is released
// at once, so the probe never keeps the file from anyone.
#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

#include "present/hold_probe.h"

namespace kestrel {

namespace {

bool record_locked(int fd) {
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;  // the whole file
  if (fcntl(fd, F_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

bool flock_locked(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    flock(fd, LOCK_UN);
    return false;
  }
  // A file system without flock support holds nothing we could wait for.
  return errno == EWOULDBLOCK || errno == EINTR;
}

}  // namespace

bool held_by_another_process(int fd) { return record_locked(fd) || flock_locked(fd); }

bool hold_may_clear(int error_number) {
  switch (error_number) {
    case ETXTBSY:  // a program that is running
    case EBUSY:
    case EAGAIN:  // a lock, or a lease being broken
    case EINTR:
      return true;
    default:
      // A missing folder, a folder, no permission, a read-only file system, a
      // FIFO nobody reads: waiting would never end.
      return false;
  }
}

}  // namespace kestrel
