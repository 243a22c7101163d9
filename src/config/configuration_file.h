// KESTREL.CFG: one tray per line; columns 1 to 6 the order keyword, 7 to 16
// not read, 17 on the tray file's path.
#pragma once

#include "run/run_state.h"

namespace kestrel {

void open_configuration_file(RunState& s);
void count_trays(RunState& s);
void read_tray_line(RunState& s);

}  // namespace kestrel
