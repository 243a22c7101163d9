// The run driver: the one pass over the trays named in KESTREL.CFG, with the
// per-tray steps in their fixed order.
#pragma once

#include "core/run_state.h"

namespace kestrel {

// Runs the whole run and returns its exit status (see error_trap.h).
int run_rotation(RunState& s);
void process_tray(RunState& s);
// Runs `pass` once for each tray_index from 1 to tray_count.
void run_tray_loop(RunState& s, void (*pass)(RunState&));

}  // namespace kestrel
