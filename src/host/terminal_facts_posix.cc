/*
 * Asks the terminal driver for its size and gathers that, the terminal check, two environment
 * settings and the locale's codeset into one record.
 */
#include <sys/ioctl.h>

#include "host/codeset.h"
#include "host/terminal_facts.h"
#include "host/tty.h"

namespace kestrel {

bool terminal_size(StandardStream stream, int* rows, int* columns) {
  int fd = static_cast<int>(stream);
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0) return false;
  *rows = size.ws_row;
  *columns = size.ws_col;
  return true;
}

TerminalFacts terminal_facts(StandardStream stream, const Environment& env) {
  TerminalFacts facts;
  facts.is_terminal = is_terminal(stream);
  facts.term = env.get("TERM");
  facts.no_color = env.get("NO_COLOR");
  // A failed size query leaves both fields at 0, so its result needs no check.
  if (facts.is_terminal) terminal_size(stream, &facts.rows, &facts.columns);
  facts.codeset = locale_codeset();
  return facts;
}

}  // namespace kestrel
