// Runs that overlap (a log-in script and a timer, two homes naming one tray)
// take turns at each tray: from reading its state file to the end of its
// copy, one run at a time, so N overlapping runs advance a linear tray by N
// slides and leave the destination holding the slide the state file names.
#pragma once

#include "core/run_state.h"

namespace kestrel {

// Waits for the turn at the tray file `tray_path` names, telling of the wait
// as any wait for a held file is told. A tray file that cannot be opened to
// lock it is processed without a turn (opening it fails on its own if it
// must); one on a file system that gives no lock is processed without one
// too, and the first such tray of a run is told on standard error.
void take_tray_turn(RunState& s);
void end_tray_turn(RunState& s);

}  // namespace kestrel
