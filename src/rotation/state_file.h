// The tray state file beside the tray file: one line naming the slide chosen
// last, the tray's only memory from one run to the next.
#pragma once

#include "core/run_state.h"

namespace kestrel {

void open_state_file(RunState& s);
void state_file_missing_trap(RunState& s);
void write_state_file(RunState& s);

}  // namespace kestrel
