// A Windows console has no TERM: one that takes escape sequences is named
// "windows-console" unless TERM says otherwise (as a terminal emulator
// started from a POSIX-like shell sets it).
#include <io.h>
#include <windows.h>

#include "host/codeset.h"
#include "host/console_win32.h"
#include "host/terminal_facts.h"

namespace kestrel {

bool terminal_size(int fd, int* rows, int* columns) {
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info)) return false;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  return true;
}

TerminalFacts terminal_facts(int fd, const Environment& env) {
  TerminalFacts facts;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  facts.is_terminal = h != INVALID_HANDLE_VALUE && win32::prepare_console(h);
  facts.term = env.get("TERM");
  if (facts.is_terminal && !facts.term) facts.term = "windows-console";
  facts.no_color = env.get("NO_COLOR");
  if (facts.is_terminal) terminal_size(fd, &facts.rows, &facts.columns);
  facts.codeset = locale_codeset();
  return facts;
}

}  // namespace kestrel
