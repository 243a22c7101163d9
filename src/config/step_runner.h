// Test helper: runs steps the way the run driver does, under the default
// trap with the default message stored first, and gives back the exit
// status the run ends with (kExitNormal when the steps return).
#pragma once

#include "run/error_trap.h"
#include "run/messages.h"

namespace kestrel::test {

template <class Body>
int run_steps(RunState& s, Body body) {
  try {
    try {
      install_trap(s, default_trap);
      s.error_message = messages::kDefault;
      body();
      return kExitNormal;
    } catch (const Failure& f) {
      deliver_failure(s, f);
    }
  } catch (const RunEnded& e) {
    return e.status;
  }
  return -1;
}

}  // namespace kestrel::test
