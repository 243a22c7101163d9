// The trap protocol: which trap is active, and the handing of a failure to it.
#include "core/error_trap.h"

#include <string>

#include "core/messages.h"
#include "core/text_line.h"

namespace kestrel {

void install_trap(RunState& s, Trap trap) { s.active_trap = trap; }

void note_place(RunState& s, std::string_view file, int line, std::string_view piece) {
  // Compared first: the slide check notes the same file three times for
  // each of a tray's slides, and a copy costs three times a comparison.
  if (s.where.file != file) s.where.file = file;
  s.where.line = line;
  s.where.piece = piece;
}

void restore_default_message(RunState& s) {
  s.error_message = messages::kDefault;
  s.where = {};
}

std::string message_line(const RunState& s) {
  std::string_view text = s.error_message;
  size_t first = text.find_first_not_of(' ');
  size_t last = text.find_last_not_of(' ');
  std::string line = first == std::string_view::npos ? std::string() : std::string(text.substr(first, last - first + 1));
  const Whereabouts& w = s.where;
  if (w.file.empty() && w.piece.empty()) return line;
  // A line of a file may be megabytes long: the message shows its start.
  line += " (" + bounded_piece(w.file);
  if (w.line > 0) line += ":" + std::to_string(w.line);
  if (!w.piece.empty()) line += (w.file.empty() ? "" : ": ") + bounded_piece(w.piece);
  return line + ")";
}

void default_trap(RunState& s) {
  show_error_screen(s);
  end_run(s, kExitErrorScreen);
}

void fail_with_message(RunState& s, std::string_view message) {
  s.error_message = message;
  if (s.surveying) fail("refused by the step");
  default_trap(s);
}

void end_run(RunState& s, int status) {
  // A failure while the files are closed reaches no trap.
  s.handling = true;
  try {
    s.channels.close_all();
  } catch (const Failure& failure) {
    report_unhandled(s, failure, "closing the files at the end of the run");
  }
  s.screen.release_terminal();
  throw RunEnded{status};
}

void deliver_failure(RunState& s, const Failure& failure) {
  if (s.handling || !s.active_trap) report_unhandled(s, failure, s.trap_task);
  handle_in_trap(s, failure);
  // Only local traps return; a failure outside their covered operation has
  // nothing to retry, so it ends the run as the default trap would.
  default_trap(s);
}

void handle_in_trap(RunState& s, const Failure& failure) {
  if (s.handling) report_unhandled(s, failure, s.trap_task);
  s.handling = true;
  try {
    s.active_trap(s);
  } catch (const Failure& again) {
    report_unhandled(s, again, s.trap_task);
  }
  s.handling = false;
}

}  // namespace kestrel
