#include "run/status.h"

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "core/text_line.h"
#include "host/failure.h"
#include "rotation/state_file.h"

namespace kestrel {

namespace {

// "C:\TRAYS\MORNING.TRY: linear, last SUNRISE.TXT, next NOON.TXT, to
// C:\SHOW\MORNING.TXT", or false after reporting why the tray cannot be
// listed. A linear tray whose state file names no slide of it is listed with
// "next none", and reported.
bool tray_status(RunState& s, const Report& problems, std::string* line) {
  if (!attempt(s, problems, [&] { read_tray_line(s); })) return false;
  if (!attempt(s, problems, [&] {
        open_tray_file(s);
        read_destination(s);
        open_tray_file(s);
      }))
    return false;
  bool split_failed = false;
  std::vector<std::string> slides = survey_slides(s, [&](const std::string& problem) {
    split_failed = true;
    problems(problem);
  }, false);
  if (split_failed) return false;
  bool linear = s.order_keyword == "LINEAR";
  // Each piece of the files' text shows its start only, as a message does.
  *line = bounded_piece(s.tray_path) + ": " + (linear ? "linear" : "random");
  bool has_state = false;
  s.previous_slide.clear();  // not the last tray's, when this one has no state file
  if (!attempt(s, problems, [&] {
        s.error_message = messages::kOpenState;
        name_state_file(s);
        note_place(s, s.state_file_path);  // as a run names it
        try {
          s.channels.open_for_reading(kStateChannel, s.state_file_path);
        } catch (const Failure& failure) {
          if (failure.kind() == ErrorKind::kNotFound) return;
          throw;
        }
        has_state = true;
        s.error_message = linear ? messages::kNewSlide : messages::kRandomSlide;
        note_place(s, s.state_file_path, 1);
        s.previous_slide = s.channels.read_line(kStateChannel);
        restore_default_message(s);
      }))
    return false;
  if (has_state)
    *line += ", last " + bounded_piece(s.previous_slide);
  else
    *line += ", no state file yet";
  if (linear) {
    // A missing state file is created naming the last slide: the first is
    // next, as after an empty line.
    std::string next = next_linear_slide(slides, s.previous_slide);
    if (next.empty()) {
      // Listed all the same: what the state file names tells what went wrong.
      s.error_message = messages::kNewSlide;
      note_place(s, s.state_file_path, 1, s.previous_slide);
      problems(message_line(s));
      restore_default_message(s);
      *line += ", next none";
    } else {
      *line += ", next " + bounded_piece(next);
    }
  }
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
