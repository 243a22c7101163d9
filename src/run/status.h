// kestrel --status: one line per tray of KESTREL.CFG, saying where its
// rotation stands, and nothing written.
#pragma once

#include "core/run_state.h"
#include "run/survey.h"

namespace kestrel {

// Reports the trays' lines through `listing` and any problem through
// `problems`. 0 when every tray could be listed, 1 otherwise.
int list_tray_status(RunState& s, const Report& listing, const Report& problems);

}  // namespace kestrel
