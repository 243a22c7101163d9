// The status screen: banner, five information lines, the new slide's
// description and the progress bar.
#pragma once

#include <string_view>

#include "core/run_state.h"
#include "pc/shown_text.h"

namespace kestrel {

void show_status_screen(RunState& s);
// The value is shown as shown_glyphs reads it; the label is code page 437.
void print_centered_line(RunState& s, int row, std::string_view label, std::string_view value);
void print_centered_line(RunState& s, int row, std::string_view label, const Glyphs& value);

}  // namespace kestrel
