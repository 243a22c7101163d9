// Steps still to be built: they do nothing yet.
#include "rotation/select_linear.h"
#include "rotation/select_random.h"
#include "rotation/state_file.h"

namespace kestrel {
void open_state_file(RunState&) {}
void state_file_missing_trap(RunState&) {}
void write_state_file(RunState&) {}
void select_linear(RunState&) {}
void select_random(RunState&) {}
}  // namespace kestrel
