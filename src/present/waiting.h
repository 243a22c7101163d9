// Waiting for a file that another program, or another run, holds. On a
// terminal the wait message blinks over the banner at every attempt; without
// one, nobody would see it, so the wait is told once on standard error. A
// wait ends with " KESTREL ERROR: File sharing error! " once the limit set
// by --wait-limit has passed; without a limit it lasts as long as the hold.
#pragma once

#include <string_view>

#include "core/run_state.h"

namespace kestrel {

// Forgets the wait before: the next one is told and timed afresh.
void start_waiting(RunState& s);
// After an attempt that found the file held: tells of the wait (`line`, for
// standard error, at the first attempt), ends the run if the limit has
// passed, then pauses before the next attempt.
void wait_once_more(RunState& s, std::string_view line);

}  // namespace kestrel
