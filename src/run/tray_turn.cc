#include "run/tray_turn.h"

#include <string>

#include "core/error_trap.h"
#include "core/text_line.h"
#include "host/failure.h"
#include "host/tty.h"
#include "present/waiting.h"

namespace kestrel {

namespace {

// Once a run, wherever it does not spoil the screen: the run goes on, but a
// run that overlaps it may undo its rotation, and the operator should know.
void tell_no_lock(RunState& s) {
  if (s.told_no_lock) return;
  s.told_no_lock = true;
  if (s.screen.on_terminal() && is_terminal(StandardStream::kError)) return;
  write_text_line(StandardStream::kError, "kestrel: cannot lock " + bounded_piece(s.tray_path) + " (" + s.tray_turn.no_lock_reason() +
                         "): runs that overlap do not take turns at it");
}

}  // namespace

void take_tray_turn(RunState& s) {
  std::string host;
  try {
    host = s.drives.host_path(s.tray_path);
  } catch (const Failure&) {
    return;
  }
  // Not even opened to lock it where the walk refuses it: the tray file's
  // own open fails next. A plain file the walk just looked at is opened
  // without a second look.
  FileStatus own;
  if (!s.drives.path_status(host, &own).ok()) return;
  start_waiting(s);
  FileLock::Attempt attempt = s.tray_turn.try_take(host, own.type == FileType::kFile && !own.link);
  if (attempt == FileLock::Attempt::kHeld) {
    // A wait that reaches its limit names the tray.
    note_place(s, s.tray_path);
    do wait_once_more(s, "waiting for another run to finish with " + bounded_piece(s.tray_path));
    while ((attempt = s.tray_turn.try_take(host)) == FileLock::Attempt::kHeld);
    // The run that held the tray may have changed its files meanwhile.
    s.drives.forget_resolved();
    restore_default_message(s);
  }
  if (attempt == FileLock::Attempt::kNoLock) tell_no_lock(s);
}

void end_tray_turn(RunState& s) { s.tray_turn.release(); }

}  // namespace kestrel
