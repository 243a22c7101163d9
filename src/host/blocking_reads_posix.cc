// Whether O_NONBLOCK changes a read, by the file system (see the header).
// On Linux the file systems named there leave a read of a regular file to
// wait for the disk whatever the flag says (only RWF_NOWAIT asks otherwise),
// so the call that clears it is spared for each such file: three a tray.
// Elsewhere the flag is always cleared.
#include "host/blocking_reads_posix.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

namespace kestrel {

namespace {

#ifdef __linux__
bool reads_ignore_nonblocking(long type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

// By device: a run opens files on a handful of them.
bool ignores_nonblocking(int fd, dev_t device) {
  static std::vector<std::pair<dev_t, bool>> known;
  for (const auto& [dev, ignores] : known)
    if (dev == device) return ignores;
  struct statfs fs {};
  bool ignores = fstatfs(fd, &fs) == 0 && reads_ignore_nonblocking(static_cast<long>(fs.f_type));
  known.emplace_back(device, ignores);
  return ignores;
}

// A file marked for mandatory locking (set-group-ID without group execute),
// which kernels before 5.15 honour on file systems mounted for it: a read
// with O_NONBLOCK of a range another process has locked fails there.
bool marked_for_mandatory_locks(mode_t mode) { return (mode & (S_ISGID | S_IXGRP)) == S_ISGID; }
#endif

}  // namespace

void read_blocking(int fd, uint32_t mode, uint64_t device) {
#ifdef __linux__
  if (S_ISREG(mode) && !marked_for_mandatory_locks(mode) && ignores_nonblocking(fd, static_cast<dev_t>(device))) return;
#else
  (void)mode;
  (void)device;
#endif
  fcntl(fd, F_SETFL, 0);
}

}  // namespace kestrel
