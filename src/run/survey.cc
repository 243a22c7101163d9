/*
 * Walks the trays for a survey: start_survey finds the home directory and counts the trays, then
 * survey_trays runs the caller's step on each and clears up after it. Failures go through attempt
 * to a report, so a tray that fails does not end the walk.
 */
#include "run/survey.h"

#include "config/configuration_file.h"
#include "config/home_directory.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "host/failure.h"
#include "rotation/chosen_slide.h"
#include "rotation/state_file.h"

namespace kestrel {

bool start_survey(RunState& s, const Report& report) {
  s.surveying = true;
  restore_default_message(s);
  bool home_known = attempt(s, report, [&] {
    // The runner names the interpreter as the user does: COMSPEC's DOS path,
    // or the bundled one's (or the system's) host path.
    survey_home_directory(s);
  });
  return home_known && attempt(s, report, [&] {
           open_configuration_file(s);
           // Counting reads through the file, so it is opened again to start from the first tray's
           // line.
           count_trays(s);
           open_configuration_file(s);
         });
}

void end_tray_survey(RunState& s) {
  s.channels.close(kTrayChannel);
  s.channels.close(kStateChannel);
  if (!s.home_directory.empty()) {
    try {
      s.drives.change_directory(s.home_directory);
    } catch (const Failure&) {
      // The next tray's own steps meet this again and report it.
    }
  }
  restore_default_message(s);
}

bool survey_trays(RunState& s, const Report& report, const std::function<void(const Report&)>& survey_tray) {
  bool reported = false;
  // A line passed on here makes the result false, even when the step itself returns normally.
  Report noting = [&](const std::string& line) {
    reported = true;
    report(line);
  };
  if (!start_survey(s, noting)) return false;
  // An int can step past 32767, so the loop ends even at the largest int16_t count.
  for (int index = 1; index <= s.tray_count; ++index) {
    s.tray_index = static_cast<int16_t>(index);
    attempt(s, noting, [&] { survey_tray(noting); });
    end_tray_survey(s);
  }
  s.channels.close_all();
  return !reported;
}

void survey_previous_slide(RunState& s, bool state_open) {
  open_tray_file(s);
  std::string_view message = linear_order(s) ? messages::kNewSlide : messages::kRandomSlide;
  if (state_open) {
    read_previous_slide(s, message);
    return;
  }
  s.error_message = message;
  note_place(s, s.tray_path, 1);
  s.channels.skip_line(kTrayChannel);
  s.previous_slide = first_state_line(s);
}

}  // namespace kestrel
