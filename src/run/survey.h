// Going through the trays of KESTREL.CFG as a run does, writing nothing:
// what --check and --status share. The home directory comes from the drive
// table rather than from the interpreter's listing, which would write a
// scratch file, and a failure is reported as its message line, with its
// place, instead of ending the run.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/run_state.h"

namespace kestrel {

// Takes one line of a report, without its line end.
using Report = std::function<void(const std::string& line)>;

// Runs `step`; a failure is reported as the current message line and the
// default message is stored again. True when the step succeeded.
bool attempt(RunState& s, const Report& report, const std::function<void()>& step);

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

// The slide lines of the tray file just opened on the tray channel, its
// destination line skipped: each one's slide name, in order, for the lines
// that can be split. A failure to read the destination line is thrown. Lines that cannot be split are reported; when `look_up` is set,
// so is every slide the tray's folder does not hold, a slide the destination
// (when known) would overwrite, a tray without a slide line and a tray with
// fewer than two.
std::vector<std::string> survey_slides(RunState& s, const Report& report, bool look_up);

// The slide a linear tray shows next after `previous` (the state file's
// line): the first when it is empty or a blank, the one after its first
// match, the first after the last; empty when no slide matches.
std::string next_linear_slide(const std::vector<std::string>& slides, const std::string& previous);

}  // namespace kestrel
