// The one failure path. A failure (a thrown Failure) goes to the active trap:
// default_trap shows the current message on the error screen and ends the
// run; a local trap handles it and the covered operation alone runs again.
// While a trap handles a failure the handling flag is set, and a further
// failure reaches no trap: the run ends with the unhandled-failure report.
//
// Exit statuses: 0 after a normal run, 1 after the error screen, 2 for a
// command line or a drive table that is refused before the run starts, 3
// after the unhandled-failure report, so a timer or a script can tell them
// apart.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "core/run_state.h"
#include "host/failure.h"

namespace kestrel {

enum ExitStatus : int { kExitNormal = 0, kExitErrorScreen = 1, kExitUsage = 2, kExitUnhandled = 3 };

// Thrown by end_run to unwind to main, which returns `status`. A good run
// ends without it.
struct RunEnded {
  int status;
};

void install_trap(TrapState& traps, Trap trap);

// Records where the step stands (see Whereabouts).
void note_place(Messages& m, std::string_view file, int line = 0, std::string_view piece = {},
                HostPathOf host_path_of = HostPathOf::kFile);
// Stores the default message again and forgets the place with it.
void restore_default_message(Messages& m);
// The current message as one line of text, without the blanks around it and
// followed by the place, as compilers write it, and the host path the place's
// DOS path leads to: "KESTREL ERROR: A specified slide could not be found!
// (C:\TRAYS\WALL.TRY:3: RED.PPM, host path /home/me/slides/trays/RED.PPM)".
// No line end.
std::string message_line(const RunState& s);

[[noreturn]] void default_trap(RunState& s);
void show_error_screen(RunState& s);
[[noreturn]] void fail_with_message(RunState& s, std::string_view message);
// Closes every channel, leaves the terminal usable and ends the run.
[[noreturn]] void end_run(RunState& s, int status);
// What end_run does before it unwinds: how a good run ends, returning.
void close_run(RunState& s);

// Hands a failure that unwound out of a step to the active trap.
[[noreturn]] void deliver_failure(RunState& s, const Failure& failure);
// The unhandled-failure report; `task` says in plain words what the run was
// doing ("creating the state file C:\TRAYS\T.DAT").
[[noreturn]] void report_unhandled(RunState& s, const Failure& failure, std::string_view task);

// Its line: "Unhandled failure while TASK: what went wrong", no line end.
std::string unhandled_failure_line(const Failure& failure, std::string_view task);

// Takes one line of a report (--check's, --status's), without its line end.
using Report = std::function<void(const std::string& line)>;

// Runs `step` while surveying; a failure is reported as the current message
// line and the default message is stored again. True when the step succeeded.
bool attempt(RunState& s, const Report& report, const std::function<void()>& step);

// Runs the trap's handling of a failure of the covered operation.
void handle_in_trap(RunState& s, const Failure& failure);

// Runs `operation` under the active local trap: each time it fails, the trap
// handles the failure and the operation runs again from its beginning.
template <class Operation>
void retry_covered(RunState& s, Operation&& operation) {
  for (;;) {
    try {
      operation();
      return;
    } catch (const Failure& failure) {
      handle_in_trap(s, failure);
    }
  }
}

// The bracket of every local trap: `trap` becomes the active trap, the
// operation runs as retry_covered runs it, and the default trap is active
// again once it has succeeded. `task`, its pieces joined, says in plain
// words what the trap's handling does, for the unhandled-failure report; it
// is joined in the room the last one left, as a run covers some operations
// once a tray.
template <class Operation>
void retry_under_trap(RunState& s, Trap trap, std::initializer_list<std::string_view> task, Operation&& operation) {
  for (std::string_view piece : task) s.trap_task.append(piece);
  install_trap(s, trap);
  retry_covered(s, operation);
  install_trap(s, default_trap);
  s.trap_task.clear();
}

}  // namespace kestrel
