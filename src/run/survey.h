// Going through the trays of KESTREL.CFG as a run does, writing nothing:
// what --check and --status share. The home directory comes from the drive
// table rather than from the interpreter's listing, which would write a
// scratch file, and a failure is reported as its message line, with its
// place, instead of ending the run.
#pragma once

#include <functional>
#include <string>

#include "core/error_trap.h"

namespace kestrel {

// Learns the home directory and opens KESTREL.CFG after counting its lines,
// as a run does; false, after reporting why, when that cannot be done.
bool start_survey(RunState& s, const Report& report);

// Closes the tray's channels and returns to the home directory, whatever the
// tray's survey left behind, ready for the next tray.
void end_tray_survey(RunState& s);

// Starts the survey, then runs `survey_tray` on every tray of KESTREL.CFG in
// turn, each from the home directory, a failure reported as its message
// line. `survey_tray` reports through the Report it is given. True when
// nothing was reported.
bool survey_trays(RunState& s, const Report& report, const std::function<void(const Report&)>& survey_tray);

// What the selection starts from, as a run would read it, without writing:
// the state file's line, open on its channel, or, when `state_open` is
// false, the line a missing state file is created with; into
// previous_slide. Opens the tray file and leaves it past its destination
// line, for find_linear_slide. A failure is the run's, under the
// selection's message.
void survey_previous_slide(RunState& s, bool state_open);

}  // namespace kestrel
