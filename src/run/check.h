// kestrel --check: every tray of KESTREL.CFG goes through what a run would
// do to it, and every problem is reported, one line each, instead of the
// first ending the run. Nothing is written (no state file, no scratch
// listing, no destination) and no screen is drawn.
#pragma once

#include "core/run_state.h"
#include "run/survey.h"

namespace kestrel {

// 0 when a run would succeed, 1 when a problem was reported.
int check_trays(RunState& s, const Report& report);

}  // namespace kestrel
