// The trap protocol: which trap is active, and the handing of a failure to it.
#include "core/error_trap.h"

#include <string>

#include "core/messages.h"

namespace kestrel {

void install_trap(RunState& s, Trap trap) { s.active_trap = trap; }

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

}  // namespace kestrel
