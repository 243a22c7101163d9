#include "run/check.h"

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "host/failure.h"
#include "present/destination_update.h"
#include "rotation/select_linear.h"
#include "rotation/state_file.h"
#include "run/own_files.h"

namespace kestrel {

namespace {

// The state file: its name, its first line, whether it names a slide of the
// tray, and whether it could be replaced, or created when it is missing.
void check_state_file(RunState& s, const Report& report, const SlideSurvey& survey) {
  if (!attempt(s, report, [&] {
        s.error_message = messages::kOpenState;
        name_state_file(s);
      }))
    return;
  restore_default_message(s);
  // As the run: a state file behind a link the walk refuses is one it can
  // neither read nor replace.
  if (!s.drives.path_status(s.drives.host_path(s.state_file_path)).ok()) {
    s.error_message = messages::kUpdateState;
    note_place(s, s.state_file_path);
    report(message_line(s));
    restore_default_message(s);
    return;
  }
  bool exists = false;
  bool no_file = false;
  attempt(s, report, [&] {
    try {
      s.channels.open_for_reading(kStateChannel, s.state_file_path);
    } catch (const Failure&) {
      if (!state_file_is_no_file(s)) return;  // a run creates it
      // A run ends on the open's message: nothing is created over it.
      no_file = true;
      s.error_message = messages::kOpenState;
      note_place(s, s.state_file_path);
      throw;
    }
    exists = true;
    survey_previous_slide(s, true);
    // The selection runs only over lines the slide check could split.
    if (linear_order(s) && survey.every_line_split && survey.enough_slides) find_linear_slide(s);
  });
  s.channels.close(kStateChannel);
  s.channels.close(kTrayChannel);
  if (no_file) return;
  Status status = state_file_replaceable(s);
  if (status.ok()) return;
  if (exists) {
    s.error_message = messages::kUpdateState;
    note_place(s, s.state_file_path);
    report(message_line(s));
    restore_default_message(s);
  } else {
    // A run would end with the unhandled-failure report here.
    report(unhandled_failure_line(Failure("", status), "creating the state file " + s.state_file_path));
  }
}

// Whether the destination could be written: the probe, then the copy of
// each slide; of a slide that was not found, only its command.
void check_writing_destination(RunState& s, const Report& report, const SlideSurvey& survey) {
  bool free = attempt(s, report, [&] { check_destination_free(s); });
  for (const auto& slide : survey.slides) {
    if (!attempt(s, report, [&] { check_copy_command(s, slide.name); })) continue;
    if (slide.found) attempt(s, report, [&] { check_copy_files(s, slide.name, free); });
  }
}

void check_tray(RunState& s, const Report& report) {
  if (!attempt(s, report, [&] { read_tray_line(s); })) return;
  if (!attempt(s, report, [&] { open_tray_file(s); })) return;
  bool destination_known = attempt(s, report, [&] { read_destination(s); });
  if (!destination_known) s.destination.clear();
  s.channels.close(kTrayChannel);
  if (!attempt(s, report, [&] { open_tray_file(s); })) return;
  SlideSurvey survey{report};
  attempt(s, report, [&] { check_slides(s, &survey); });
  end_tray_survey(s);
  // The destination may not be the tray file, its state file or KESTREL.CFG.
  if (destination_known) attempt(s, report, [&] { check_destination(s); });
  check_state_file(s, report, survey);
  if (destination_known) check_writing_destination(s, report, survey);
}

}  // namespace

int check_trays(RunState& s, const Report& report) {
  bool clean = survey_trays(s, report, [&](const Report& counted) { check_tray(s, counted); });
  return clean ? kExitNormal : kExitErrorScreen;
}

}  // namespace kestrel
