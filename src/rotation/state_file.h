// The tray state file beside the tray file: one line naming the slide chosen
// last, the tray's only memory from one run to the next.
#pragma once

#include <string>

#include "core/run_state.h"
#include "host/failure.h"

namespace kestrel {

// The tray's state file: tray_directory, "\", the tray file's name up to its
// first dot, ".DAT". A failure for a name without a dot in reach.
std::string state_file_path_of(const TrayWork& tray);

// Sets state_file_path from the tray file's name; a name without a dot, or
// one that would make the tray file its own state file, is a failure.
void name_state_file(RunState& s);
// The line a missing state file is created with: the tray's last slide, so
// that a linear tray starts at its first.
const std::string& first_state_line(const TrayWork& tray);
// Whether the state file could be rewritten, or made.
Status state_file_replaceable(RunState& s);

void open_state_file(RunState& s);
// The state file's name leads to something that is there but is no file to
// read: a folder, a named pipe, a device (a link to /dev/zero). It is not
// created anew over that; a run ends with "Error opening DAT file!".
bool state_file_is_no_file(RunState& s);
void state_file_missing_trap(RunState& s);
void write_state_file(RunState& s);

}  // namespace kestrel
