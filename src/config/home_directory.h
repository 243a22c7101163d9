// The home directory probe: the folder the run started in, learned from the
// fourth line of a listing the command interpreter writes to "~DIR.TMP".
#pragma once

#include "core/run_state.h"

namespace kestrel {

void find_home_directory(RunState& s);

}  // namespace kestrel
