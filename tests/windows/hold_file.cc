// A program that keeps a file open as a viewer or an editor would, for the
// Windows whole-program tests: "hold_file SHARING PATH SECONDS" opens PATH
// for reading with the share mode SHARING (none, read, read-write, all),
// writes "open" to standard output, and closes it after SECONDS. SHARING
// "turn" shares everything and takes the lock a run takes on its tray file,
// as a run rotating that tray would.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: hold_file none|read|read-write|all|turn PATH SECONDS\n", stderr);
    return 2;
  }
  std::string sharing = argv[1];
  DWORD share = sharing == "none"         ? 0
                : sharing == "read"       ? FILE_SHARE_READ
                : sharing == "read-write" ? FILE_SHARE_READ | FILE_SHARE_WRITE
                : sharing == "all" || sharing == "turn" ? FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
                                          : MAXDWORD;
  if (share == MAXDWORD) return 2;
  HANDLE h = CreateFileA(argv[2], GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "hold_file: cannot open %s: error %lu\n", argv[2], GetLastError());
    return 1;
  }
  if (sharing == "turn") {
    OVERLAPPED at{};
    at.Offset = 0xFFFFFF00;  // the byte file_system_win32.cc locks
    at.OffsetHigh = 0x7FFFFFFF;
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return 1;
  }
  std::puts("open");
  std::fflush(stdout);
  Sleep(static_cast<DWORD>(std::atoi(argv[3]) * 1000));
  CloseHandle(h);
  return 0;
}
