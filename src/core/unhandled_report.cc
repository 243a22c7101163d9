// The unhandled-failure report: a failure that reached no trap is named on
// the screen, the files are closed and, when the screen is drawn on a
// terminal, the run waits for a key before it ends.
#include <chrono>
#include <string>

#include "core/error_trap.h"
#include "core/text_line.h"
#include "host/tty.h"
#include "host/write_all.h"

namespace kestrel {

namespace {

// Writes report text on standard output: on a drawn screen through the
// screen model, in its colours (7 on 0 since the slide check) and at its
// cursor, so that the terminal shows it as the screen holds it, not in
// whatever colours were sent last; otherwise as it is.
void say(RunState& s, std::string_view text) {
  if (!s.screen.on_terminal()) {
    write_all(StandardStream::kOutput, text);
    return;
  }
  s.screen.write_teletype(text);
  s.screen.flush();
}

// "Hit any key": raw mode without echo, keys typed before the prompt's pause
// ends dropped.
void wait_for_key(RunState& s) {
  say(s, "\r\nHit any key to return to system");
  if (wait_for_key_press(std::chrono::milliseconds(500))) say(s, "\r\n");
}

}  // namespace

std::string unhandled_failure_line(const Failure& failure, std::string_view task) {
  std::string line = "Unhandled failure";
  if (!task.empty()) line += " while " + bounded_piece(task);
  // The host's words say what went wrong; the task already names the file.
  return line + ": " + (failure.kind() == ErrorKind::kNone ? std::string(failure.what()) : failure.status().text());
}

void report_unhandled(RunState& s, const Failure& failure, std::string_view task) {
  s.handling = true;
  say(s, "\r\n" + escape_controls(unhandled_failure_line(failure, task)) + "\r\n");
  try {
    s.channels.close_all();
  } catch (const Failure&) {
    // Already reporting; the files are closed as far as they can be.
  }
  if (s.screen.on_terminal()) write_all(StandardStream::kOutput, "\x1b[?25h");  // the cursor, for the prompt
  // Only a run that draws its screen stops for a key: one that draws nothing
  // (quiet, a dumb or small terminal) was not meant to wait for anybody.
  if (s.screen.on_terminal() && is_terminal(StandardStream::kInput)) wait_for_key(s);
  // The terminal is left with its own colours and its cursor shown.
  s.screen.release_terminal();
  throw RunEnded{kExitUnhandled};
}

}  // namespace kestrel
