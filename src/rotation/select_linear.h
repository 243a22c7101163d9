// Linear order: the slide line after the one the state file names, wrapping
// to the first after the last.
#pragma once

#include "core/run_state.h"

namespace kestrel {

void select_linear(RunState& s);

// What select_linear chooses after previous_slide, into chosen_slide and
// slide_description, the tray channel just past the destination line: the
// first slide after an empty line or a single blank, else the one after the
// first line that names it (the first after the last). A state file that
// names no slide of the tray is a failure. True when the state file's line
// was searched for, false when it was empty or a blank.
bool find_linear_slide(RunState& s);

}  // namespace kestrel
