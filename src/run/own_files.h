// A destination that is one of the tray's own files would be overwritten by
// the copy: a slide lost for good, the tray file, its state file or
// KESTREL.CFG broken. The slide check refuses a destination that is one of
// the slides; this step, right after it and before anything of the tray is
// written, refuses one that is the tray file, its state file (made yet or
// not) or the home's KESTREL.CFG. Files are compared by the file they lead to.
#pragma once

#include "core/run_state.h"

namespace kestrel {

// Ends the run with " KESTREL ERROR: Error updating destination file! " when
// `destination` is the tray file, its state file or KESTREL.CFG. Runs in the
// home directory.
void check_destination(RunState& s);

}  // namespace kestrel
