#include "host/write_all.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "host/file_system_win32.h"

namespace kestrel {

int write_all(StandardStream stream, std::string_view bytes) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(stream)));
  if (h == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return win32::write_all(h, bytes);
}

void hold_closed_standard_streams() {
  // The descriptors a run opens come from _open_osfhandle, which would hand
  // out a closed stream's number: a stand-in opened the other way round
  // takes it, so that a write meant for the stream fails.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    DWORD access = fd == 0 ? GENERIC_WRITE : GENERIC_READ;
    HANDLE h = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    int held = _open_osfhandle(reinterpret_cast<intptr_t>(h), (fd == 0 ? _O_WRONLY : _O_RDONLY) | _O_NOINHERIT);
    if (held < 0) {
      CloseHandle(h);
    } else if (held != fd) {
      _close(held);
    }
  }
}

}  // namespace kestrel
