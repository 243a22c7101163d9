// Runs steps of a run the way the run driver does: under the default trap,
// with the default message stored first, a failure handed to the active trap.
// Gives back the exit status the run ends with.
#pragma once

#include "core/error_trap.h"
#include "core/messages.h"

namespace kestrel::test {

enum class WhenStepsReturn {
  kEndRun,        // the run ends normally, closing every channel
  kKeepChannels,  // the channels stay as the steps left them
};

template <class Body>
int run_steps(RunState& s, Body body, WhenStepsReturn then = WhenStepsReturn::kEndRun) {
  s.handling = false;
  try {
    try {
      install_trap(s, default_trap);
      s.error_message = messages::kDefault;
      body();
      if (then == WhenStepsReturn::kEndRun) close_run(s);
      return kExitNormal;
    } catch (const Failure& failure) {
      deliver_failure(s, failure);
    }
  } catch (const RunEnded& ended) {
    return ended.status;
  }
  return -1;
}

// For tests of single steps that look at which channels each step closed.
template <class Body>
int run_steps_keeping_channels(RunState& s, Body body) {
  return run_steps(s, body, WhenStepsReturn::kKeepChannels);
}

}  // namespace kestrel::test
