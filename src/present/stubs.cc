// Steps still to be built: they do nothing yet.
#include "present/destination_update.h"
#include "present/status_screen.h"

namespace kestrel {
void show_status_screen(RunState&) {}
void print_centered_line(RunState&, int, std::string_view, std::string_view) {}
void update_destination(RunState&) {}
void probe_destination(RunState&, std::string_view) {}
void destination_busy_trap(RunState&) {}
}  // namespace kestrel
