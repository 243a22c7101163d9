/*
 * Closes the held descriptor through _close before taking another.
 */
#include <io.h>

#include "host/descriptor.h"

namespace kestrel {

void Descriptor::reset(int fd) {
  // A negative number means that nothing is held.
  if (fd_ >= 0) _close(fd_);
  fd_ = fd;
}

}  // namespace kestrel
