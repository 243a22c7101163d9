#include "host/write_all.h"
#include "host/write_all_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kestrel {

int write_all(StandardStream stream, std::string_view bytes) { return write_all_to(static_cast<int>(stream), bytes); }

int write_all_to(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

void hold_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Opened the other way round from the stream's use: a read of an output
    // or a write of the input fails with EBADF, as on a closed stream.
    int held = ::open("/dev/null", (fd == 0 ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    if (held >= 0 && held != fd) ::close(held);
  }
}

}  // namespace kestrel
