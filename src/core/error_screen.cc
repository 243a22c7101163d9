// The error screen: the run's current message centred on row 12, light cyan
// on black; without a terminal the message goes to standard error as well.
#include <string>

#include "core/error_trap.h"
#include "platform/write_all.h"

namespace kestrel {

void show_error_screen(RunState& s) {
  Screen& screen = s.screen;
  screen.set_colours(11, 0);
  screen.clear_screen();
  screen.print_centred_line(12, s.error_message);
  screen.move_cursor(24, 1);
  screen.set_colours(7, 0);
  if (!screen.on_terminal()) {
    // Nobody sees the screen: the message goes to standard error instead.
    std::string_view text = s.error_message;
    size_t first = text.find_first_not_of(' ');
    size_t last = text.find_last_not_of(' ');
    std::string line = first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
    line += '\n';
    write_all(2, line);
  }
}

}  // namespace kestrel
