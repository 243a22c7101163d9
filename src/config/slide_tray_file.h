// Slide tray files: line 1 "DESTINATION=" and the destination's path, then
// one slide per line, its file name and description split at the last comma.
#pragma once

#include <string>
#include <string_view>

#include "core/run_state.h"

namespace kestrel {

// The two parts of a slide line, pointing into the line.
struct SlideLine {
  std::string_view name;
  std::string_view description;
};

inline constexpr std::string_view kDestinationKeyword = "DESTINATION=";

// The folder to make current for a tray directory: an empty one (a tray at
// \T.TRY) or a bare drive (C:\T.TRY) means that drive's root.
std::string folder_to_enter(const std::string& tray_directory);

// Cuts a slide line at its last comma; a line without one is a failure.
SlideLine split_slide_line(std::string_view line);

// Ends the run with " KESTREL ERROR: Error updating destination file! ": the
// destination is one of the tray's own files, which the copy would destroy.
[[noreturn]] void refuse_own_destination(RunState& s);

void open_tray_file(RunState& s);
void read_destination(RunState& s);
// Also refuses a destination that is one of the slides.
void check_slides(RunState& s);

}  // namespace kestrel
