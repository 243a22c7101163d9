// The console's mode and output code page are changed once, by the first
// preparation for drawing, and put back at the program's end, at Ctrl-C,
// at Ctrl-Break and when the console window is closed: the console handler
// writes what the screen last remembered, restores both and ends the run.
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "host/console_win32.h"
#include "host/tty.h"

namespace kestrel {

namespace {

struct Saved {
  HANDLE output = INVALID_HANDLE_VALUE;
  DWORD mode = 0;
  UINT code_page = 0;
  bool changed = false;
};
Saved g_saved;

char g_restore[64];
std::atomic<int> g_restore_len{0};
std::atomic<int> g_restore_fd{-1};

void put_console_back() {
  if (!g_saved.changed) return;
  SetConsoleMode(g_saved.output, g_saved.mode);
  SetConsoleOutputCP(g_saved.code_page);
}

// Runs on a thread of its own, while the program may still be drawing.
BOOL WINAPI on_console_event(DWORD event) {
  int status;
  switch (event) {
    case CTRL_C_EVENT:
      status = 128 + 2;  // as SIGINT ends a run on POSIX hosts
      break;
    case CTRL_BREAK_EVENT:
      status = 128 + 21;  // SIGBREAK
      break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      status = 128 + 1;  // as SIGHUP
      break;
    default:
      return FALSE;
  }
  int fd = g_restore_fd.load();
  int length = g_restore_len.load();
  if (fd >= 0 && length > 0) {
    DWORD written;
    WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), g_restore, static_cast<DWORD>(length), &written, nullptr);
  }
  put_console_back();
  ExitProcess(static_cast<UINT>(status));
}

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace

namespace win32 {

bool prepare_console(HANDLE h) {
  DWORD mode;
  if (!GetConsoleMode(h, &mode)) return false;
  if (g_saved.changed) return g_saved.output == h || SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  DWORD wanted = mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
  if (!SetConsoleMode(h, wanted) && !SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  g_saved = {h, mode, GetConsoleOutputCP(), true};
  SetConsoleOutputCP(CP_UTF8);
  std::atexit(put_console_back);
  SetConsoleCtrlHandler(on_console_event, TRUE);
  return true;
}

}  // namespace win32

// A console sends no signal when its window changes size: the size is
// compared with the one seen at the last call.
unsigned long terminal_size_changes() {
  static unsigned long changes = 0;
  static SHORT rows = -1;
  static SHORT columns = -1;
  CONSOLE_SCREEN_BUFFER_INFO info;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return changes;
  SHORT now_rows = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
  SHORT now_columns = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
  if (rows >= 0 && (now_rows != rows || now_columns != columns)) ++changes;
  rows = now_rows;
  columns = now_columns;
  return changes;
}

bool is_terminal(StandardStream stream) {
  int fd = static_cast<int>(stream);
  DWORD mode;
  HANDLE h = handle_of(fd);
  return h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

bool wait_for_key_press(std::chrono::milliseconds pause) {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved;
  if (in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &saved)) return false;
  SetConsoleMode(in, saved & ~(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
  Sleep(static_cast<DWORD>(pause.count()));
  FlushConsoleInputBuffer(in);
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(in, &record, 1, &got) || got == 0) break;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
  }
  SetConsoleMode(in, saved);
  return true;
}

void restore_terminal_on_signals() { SetConsoleCtrlHandler(on_console_event, TRUE); }

void remember_for_signals(StandardStream stream, std::string_view bytes) {
  int fd = static_cast<int>(stream);
  g_restore_len = 0;
  size_t length = bytes.size() < sizeof g_restore ? bytes.size() : sizeof g_restore - 1;
  std::memcpy(g_restore, bytes.data(), length);
  g_restore_len = static_cast<int>(length);
  g_restore_fd = fd;
}

void forget_for_signals() { g_restore_fd = -1; }

}  // namespace kestrel
