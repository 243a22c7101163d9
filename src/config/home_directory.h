// The home directory probe: the folder the run started in, learned from the
// fourth line of a listing the command interpreter writes to "~DIR.TMP".
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace kestrel {

void find_home_directory(RunState& s);

// What --check and --status know of the home directory without writing the
// listing: the drive table's current folder, where the listing would be
// written, so the interpreter must start and the folder must be writable;
// either failing is the failure the run would meet. The interpreter is named
// in the failure's place as the runner names it.
void survey_home_directory(RunState& s);

}  // namespace kestrel
