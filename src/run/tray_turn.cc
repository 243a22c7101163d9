#include "run/tray_turn.h"

#include <string>

#include "core/error_trap.h"
#include "host/failure.h"
#include "present/waiting.h"

namespace kestrel {

void take_tray_turn(RunState& s) {
  std::string host;
  try {
    host = s.drives.host_path(s.tray_path);
  } catch (const Failure&) {
    return;
  }
  start_waiting(s);
  if (s.tray_turn.try_take(host) != FileLock::Attempt::kHeld) return;
  // A wait that reaches its limit names the tray.
  note_place(s, s.tray_path);
  do wait_once_more(s, "waiting for another run to finish with " + s.tray_path);
  while (s.tray_turn.try_take(host) == FileLock::Attempt::kHeld);
  restore_default_message(s);
}

void end_tray_turn(RunState& s) { s.tray_turn.release(); }

}  // namespace kestrel
