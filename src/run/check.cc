#include "run/check.h"

#include "config/configuration_file.h"
#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "host/atomic_file.h"
#include "pc/command_runner.h"
#include "pc/drives.h"
#include "host/failure.h"
#include "present/destination_update.h"
#include "rotation/state_file.h"
#include "run/own_files.h"

namespace kestrel {

namespace {

// The state file: its name, its first line, whether it names a slide of the
// tray, and whether it could be replaced, or created when it is missing.
void check_state_file(RunState& s, const Report& report, const std::vector<std::string>& slides) {
  if (!attempt(s, report, [&] {
        s.error_message = messages::kOpenState;
        name_state_file(s);
      }))
    return;
  restore_default_message(s);
  std::string host = s.drives.host_path(s.state_file_path);
  bool linear = s.order_keyword == "LINEAR";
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
    s.error_message = linear ? messages::kNewSlide : messages::kRandomSlide;
    note_place(s, s.state_file_path, 1);
    s.previous_slide = s.channels.read_line(kStateChannel);
    s.channels.close(kStateChannel);
    note_place(s, s.state_file_path, 1, s.previous_slide);
    if (linear && !slides.empty() && next_linear_slide(slides, s.previous_slide).empty())
      fail("the state file names no slide of the tray");
  });
  if (no_file) return;
  Status status = replaceable(host, s.drives.files());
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

// Whether the destination could be written, and the copy command taken.
void check_writing_destination(RunState& s, const Report& report, const std::vector<std::string>& slides) {
  attempt(s, report, [&] {
    s.error_message = messages::kSharing;
    note_place(s, s.tray_path, 1, s.destination, HostPathOf::kPiece);
    std::string host = s.drives.host_path_for_writing(s.destination);
    if (host == kNullDevice) return;
    if (Status status = replaceable(host, s.drives.files()); !status.ok()) fail("open for writing", host, status);
  });
  for (const std::string& slide : slides) {
    CopyCommand copy = copy_command(s, slide);
    if (copy.quotable && copy.counted_length <= kMaxCommandLine) continue;
    s.error_message = messages::kUpdateDestination;
    note_place(s, s.tray_path, 0, copy.what);
    report(message_line(s));
    restore_default_message(s);
  }
}

void check_tray(RunState& s, const Report& report) {
  if (!attempt(s, report, [&] { read_tray_line(s); })) return;
  if (!attempt(s, report, [&] { open_tray_file(s); })) return;
  bool destination_known = attempt(s, report, [&] { read_destination(s); });
  if (!destination_known) s.destination.clear();
  s.channels.close(kTrayChannel);
  if (!attempt(s, report, [&] { open_tray_file(s); })) return;
  std::vector<std::string> slides;
  attempt(s, report, [&] { slides = survey_slides(s, report, true); });
  end_tray_survey(s);
  // The destination may not be the tray file, its state file or KESTREL.CFG.
  if (destination_known) attempt(s, report, [&] { check_destination(s); });
  check_state_file(s, report, slides);
  if (destination_known) check_writing_destination(s, report, slides);
}

}  // namespace

int check_trays(RunState& s, const Report& report) {
  bool clean = survey_trays(s, report, [&](const Report& counted) { check_tray(s, counted); });
  return clean ? kExitNormal : kExitErrorScreen;
}

}  // namespace kestrel
