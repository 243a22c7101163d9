// The status screen: banner, five information lines, the new slide's
// description and the progress bar.
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace kestrel {

void show_status_screen(RunState& s);
void print_centered_line(RunState& s, int row, std::string_view label, std::string_view value);

}  // namespace kestrel
