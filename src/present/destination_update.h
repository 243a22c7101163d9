// The destination update: wait while another program holds the destination,
// then have the command interpreter copy the chosen slide over it.
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace kestrel {

void update_destination(RunState& s);
void probe_destination(RunState& s, std::string_view path);
void destination_busy_trap(RunState& s);

}  // namespace kestrel
