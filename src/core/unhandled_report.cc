// The unhandled-failure report: a failure that reached no trap is named on
// the screen, the files are closed and, when the screen is drawn on a
// terminal, the run waits for a key before it ends.
#include <chrono>
#include <string>
#include <thread>

#include "core/error_trap.h"
#include "core/text_line.h"
#include "host/tty.h"
#include "host/write_all.h"

namespace kestrel {

namespace {

// "Hit any key": raw mode without echo, keys typed before the prompt dropped.
void wait_for_key() {
  write_all(1, "\r\nHit any key to return to system");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  if (wait_for_key_press()) write_all(1, "\r\n");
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
  s.screen.flush();
  std::string line = "\r\n" + escape_controls(unhandled_failure_line(failure, task)) + "\r\n";
  write_all(1, line);
  try {
    s.channels.close_all();
  } catch (const Failure&) {
    // Already reporting; the files are closed as far as they can be.
  }
  if (s.screen.on_terminal()) write_all(1, "\x1b[?25h");
  // Only a run that draws its screen stops for a key: one that draws nothing
  // (quiet, a dumb or small terminal) was not meant to wait for anybody.
  if (s.screen.on_terminal() && is_terminal(0)) wait_for_key();
  throw RunEnded{kExitUnhandled};
}

}  // namespace kestrel
