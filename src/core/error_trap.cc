#include "core/error_trap.h"

#include <string>
#include <thread>

#include "core/messages.h"
#include "platform/text.h"
#include "platform/tty.h"
#include "platform/write_all.h"

namespace kestrel {

void install_trap(RunState& s, Trap trap) { s.active_trap = trap; }

void show_error_screen(RunState& s) {
  Screen& screen = s.screen;
  screen.set_colours(11, 0);
  screen.clear_screen();
  int column = round_half_even((80.0 - static_cast<double>(s.error_message.size())) / 2.0);
  screen.move_cursor(12, column);
  screen.print_line(s.error_message);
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

void default_trap(RunState& s) {
  show_error_screen(s);
  end_run(s, kExitErrorScreen);
}

void fail_with_message(RunState& s, std::string_view message) {
  s.error_message = message;
  show_error_screen(s);
  end_run(s, kExitErrorScreen);
}

void end_run(RunState& s, int status) {
  // A failure while the files are closed reaches no trap.
  s.handling = true;
  try {
    s.channels.close_all();
  } catch (const Failure& failure) {
    report_unhandled(s, failure, "end_run");
  }
  s.screen.release_terminal();
  throw RunEnded{status};
}

void deliver_failure(RunState& s, const Failure& failure) {
  if (s.handling || !s.active_trap) report_unhandled(s, failure, "the active trap");
  handle_in_trap(s, failure, "the active trap");
  // Only local traps return; a failure outside their covered operation has
  // nothing to retry, so it ends the run as the default trap would.
  default_trap(s);
}

void handle_in_trap(RunState& s, const Failure& failure, std::string_view place) {
  if (s.handling) report_unhandled(s, failure, place);
  s.handling = true;
  try {
    s.active_trap(s);
  } catch (const Failure& again) {
    report_unhandled(s, again, place);
  }
  s.handling = false;
}

namespace {

// "Hit any key": raw mode without echo, keys typed before the prompt dropped.
void wait_for_key() {
  write_all(1, "\r\nHit any key to return to system");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (wait_for_key_press()) write_all(1, "\r\n");
}

}  // namespace

void report_unhandled(RunState& s, const Failure& failure, std::string_view place) {
  s.handling = true;
  s.screen.flush();
  std::string line = "\r\nUnhandled failure in " + std::string(place) + ": " + failure.what() + "\r\n";
  write_all(1, line);
  try {
    s.channels.close_all();
  } catch (const Failure&) {
    // Already reporting; the files are closed as far as they can be.
  }
  if (s.screen.on_terminal()) write_all(1, "\x1b[?25h");
  if (is_terminal(0) && is_terminal(1)) wait_for_key();
  throw RunEnded{kExitUnhandled};
}

}  // namespace kestrel
