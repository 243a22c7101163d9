// What both selection methods do with the slide line they chose: split it
// into the slide's name and description, and show the name on the screen.
#pragma once

#include "core/run_state.h"

namespace kestrel {

// Splits the line in chosen_slide into chosen_slide and slide_description;
// the split runs under its own message, the selection's follows it.
void split_chosen_slide(RunState& s);
// The chosen name, upper-cased, at row 9, column 43.
void print_chosen_slide(RunState& s);

}  // namespace kestrel
