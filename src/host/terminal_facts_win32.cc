// A Windows console has no TERM: one that takes escape sequences is named
// "windows-console" unless TERM says otherwise (as a terminal emulator
// started from a POSIX-like shell sets it).
#include <io.h>
#include <windows.h>

#include "host/codeset.h"
#include "host/console_win32.h"
#include "host/terminal_facts.h"

namespace kestrel {

bool terminal_size(StandardStream stream, int* rows, int* columns) {
  int fd = static_cast<int>(stream);
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info)) return false;
  *rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  *columns = info.srWindow.Right - info.srWindow.Left + 1;
  return true;
}

TerminalFacts terminal_facts(StandardStream stream, const Environment& env) {
  int fd = static_cast<int>(stream);
  TerminalFacts facts;
  HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  facts.is_terminal = h != INVALID_HANDLE_VALUE && win32::prepare_console(h);
  facts.term = env.get("TERM");
  if (facts.is_terminal && !facts.term) facts.term = "windows-console";
  facts.no_color = env.get("NO_COLOR");
  if (facts.is_terminal) terminal_size(stream, &facts.rows, &facts.columns);
  facts.codeset = locale_codeset();
  return facts;
}

}  // namespace kestrel
