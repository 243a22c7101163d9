#include "run/status.h"

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "core/text_line.h"
#include "host/failure.h"
#include "rotation/select_linear.h"
#include "rotation/state_file.h"

namespace kestrel {

namespace {

// "C:\TRAYS\MORNING.TRY: linear, last SUNRISE.TXT, next NOON.TXT, to
// C:\SHOW\MORNING.TXT", or false after reporting why the tray cannot be
// listed. The next slide is the one a run would choose; a linear tray whose
// state file names no slide of it is listed with "next none", and reported.
bool tray_status(RunState& s, const Report& problems, std::string* line) {
  if (!attempt(s, problems, [&] { read_tray_line(s); })) return false;
  if (!attempt(s, problems, [&] {
        open_tray_file(s);
        read_destination(s);
        open_tray_file(s);
      }))
    return false;
  SlideSurvey survey{problems};
  survey.look_up = false;
  check_slides(s, &survey);
  if (!survey.every_line_split) return false;
  bool linear = linear_order(s);
  *line = bounded_piece(s.tray_path) + ": " + (linear ? "linear" : "random");
  bool has_state = false;
  if (!attempt(s, problems, [&] {
        s.error_message = messages::kOpenState;
        name_state_file(s);
        note_place(s, s.state_file_path);  // as a run names it
        try {
          s.channels.open_for_reading(kStateChannel, s.state_file_path);
          has_state = true;
        } catch (const Failure& failure) {
          if (failure.kind() != ErrorKind::kNotFound) throw;
        }
        survey_previous_slide(s, has_state);
      }))
    return false;
  if (has_state)
    *line += ", last " + bounded_piece(s.previous_slide);
  else
    *line += ", no state file yet";
  if (linear) {
    bool found = attempt(s, problems, [&] {
      // Without a slide line there is nothing to choose, as when none matches.
      if (survey.slides.empty()) {
        s.error_message = messages::kNewSlide;
        note_place(s, s.state_file_path, 1, s.previous_slide);
        fail("the tray has no slide");
      }
      find_linear_slide(s);
    });
    *line += found ? ", next " + bounded_piece(s.chosen_slide) : std::string(", next none");
  }
  s.channels.close(kTrayChannel);
  *line += ", to " + bounded_piece(s.destination);
  return true;
}

}  // namespace

int list_tray_status(RunState& s, const Report& listing, const Report& problems) {
  bool complete = survey_trays(s, problems, [&](const Report& counted) {
    std::string line;
    if (tray_status(s, counted, &line)) listing(line);
  });
  return complete ? kExitNormal : kExitErrorScreen;
}

}  // namespace kestrel
