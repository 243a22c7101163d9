// What both selection methods share: reading the slide the state file
// names, and what they do with the slide line they chose: split it into the
// slide's name and description, and show the name on the screen.
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace kestrel {

// Under `message`, skips the tray file's destination line and reads the
// state file's line into previous_slide; the state channel is closed after.
void read_previous_slide(RunState& s, std::string_view message);

// Splits the line in chosen_slide into chosen_slide and slide_description;
// the split runs under its own message, the selection's follows it.
void split_chosen_slide(TrayWork& tray, Messages& m);
// The same where the line splits, with no message of its own; false, with
// nothing changed, for a line without a comma.
bool split_chosen_slide_if_any(TrayWork& tray);
// The chosen name, upper-cased, at row 9, column 43.
void print_chosen_slide(Services& pc, const TrayWork& tray);

}  // namespace kestrel
