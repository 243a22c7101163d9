#include "run/run_driver.h"

#include "config/configuration_file.h"
#include "config/home_directory.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "present/destination_update.h"
#include "present/status_screen.h"
#include "rotation/select_linear.h"
#include "rotation/select_random.h"
#include "rotation/state_file.h"
#include "run/own_files.h"
#include "run/tray_turn.h"

namespace kestrel {

namespace {

void run_steps(RunState& s) {
  install_trap(s, default_trap);
  restore_default_message(s);
  find_home_directory(s);
  open_configuration_file(s);
  count_trays(s);
  open_configuration_file(s);
  run_tray_loop(s, process_tray);
  s.channels.close(kConfigChannel);
  s.screen.set_colours(7, 0);
  s.screen.move_cursor(24, 1);
  close_run(s);
}

}  // namespace

void run_tray_loop(RunState& s, void (*pass)(RunState&)) {
  // The index is counted wider than the 16-bit count, so a count of 32,767
  // still ends the loop instead of wrapping.
  for (int index = 1; index <= s.tray_count; ++index) {
    s.tray_index = static_cast<int16_t>(index);
    pass(s);
  }
}

void process_tray(RunState& s) {
  read_tray_line(s);
  // From the look at the tray file that taking the turn makes: what others
  // change meanwhile is seen by the next tray, and what was looked up before
  // a wait for the turn is looked up again after it.
  Drives::TrayRecord record(s.drives);
  take_tray_turn(s);
  open_tray_file(s);
  read_destination(s);
  open_tray_file(s);
  check_slides(s);
  check_destination(s);
  open_state_file(s);
  open_tray_file(s);
  if (linear_order(s))
    select_linear(s);
  else
    select_random(s);
  write_state_file(s);
  show_status_screen(s);
  update_destination(s);
  s.channels.close(kTrayChannel);
  s.channels.close(kStateChannel);
  end_tray_turn(s);
}

int run_rotation(RunState& s) {
  try {
    try {
      run_steps(s);
    } catch (const Failure& failure) {
      deliver_failure(s, failure);
    }
  } catch (const RunEnded& ended) {
    return ended.status;
  }
  return kExitNormal;
}

}  // namespace kestrel
