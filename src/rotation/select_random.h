// Random order: any slide line with the same chance, from a generator seeded
// anew from the time of day on every call.
#pragma once

#include "core/run_state.h"

namespace kestrel {

void select_random(RunState& s);

}  // namespace kestrel
