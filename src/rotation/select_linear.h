// Linear order: the slide line after the one the state file names, wrapping
// to the first after the last.
#pragma once

#include "core/run_state.h"

namespace kestrel {

void select_linear(RunState& s);

}  // namespace kestrel
