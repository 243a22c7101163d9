// The error screen: the run's current message centred on row 12, light cyan
// on black; the message and its place go to standard error as a line of text
// as well, unless the screen is drawn and standard error is a terminal (any
// terminal, not only the one the screen is drawn on).
#include <string>

#include "core/error_trap.h"
#include "core/text_line.h"
#include "host/tty.h"

namespace kestrel {

void show_error_screen(RunState& s) {
  Screen& screen = s.screen;
  screen.set_colours(11, 0);
  screen.clear_screen();
  screen.print_centred_line(12, s.error_message);
  screen.move_cursor(24, 1);
  screen.set_colours(7, 0);
  // Standard error gets the message as text, with the place, unless the
  // screen was drawn and standard error is a terminal, where the screen says
  // it: so a timer's journal, a pipe, or `kestrel 2>>kestrel.log` run on a
  // terminal get it.
  if (!screen.on_terminal() || !is_terminal(StandardStream::kError)) write_text_line(StandardStream::kError, message_line(s));
}

}  // namespace kestrel
