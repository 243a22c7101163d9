#include "host/write_all.h"

#include <io.h>
#include <windows.h>

#include "host/file_system_win32.h"

namespace kestrel {

int write_all(int fd, std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return win32::write_all(h, bytes);
}

}  // namespace kestrel
