// Making a file opened for reading with O_NONBLOCK (so that the open of a
// FIFO or a device found at its name cannot stall) read as a blocking file
// does: the flag cleared, where it would change what a read does.
#pragma once

#include <cstdint>

namespace kestrel {

// Clears O_NONBLOCK on `fd`, a file just opened for reading whose status
// gave the file mode `mode` and the device `device`, unless it is a regular
// file on a file system that reads regular files the same with the flag as
// without: ext2 to ext4, XFS, Btrfs and tmpfs, by their file system's type, asked once a run for each device.
// Anywhere else the flag is cleared: a FUSE server is told it with each
// read, and the "regular" files of /proc and the like may be streams that
// honour it. Of the flags the file was opened with, F_SETFL changes only
// O_NONBLOCK.
void read_blocking(int fd, uint32_t mode, uint64_t device);

}  // namespace kestrel
