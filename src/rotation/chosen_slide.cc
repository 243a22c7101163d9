/*
 * Keeps the slide line and its name in one string: chosen_slide arrives as the whole line, and a
 * split cuts it down to the name in place.
 */
#include "rotation/chosen_slide.h"

#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "pc/letter_case.h"

namespace kestrel {

void read_previous_slide(RunState& s, std::string_view message) {
  s.error_message = message;
  // Each place is noted before its read, so that a failure shows the right file.
  note_place(s, s.tray_path, 1);
  s.channels.skip_line(kTrayChannel);
  note_place(s, s.state_file_path, 1);
  s.previous_slide = s.channels.read_line(kStateChannel);
  s.channels.close(kStateChannel);
}

bool split_chosen_slide_if_any(TrayWork& tray) {
  auto slide = slide_line_parts(tray.chosen_slide);
  if (!slide) return false;
  // Copied before the resize cuts it off: "A,B,first" gives "first", then shrinks to the 3 bytes
  // "A,B".
  tray.slide_description.assign(slide->description);
  tray.chosen_slide.resize(slide->name.size());
  return true;
}

void split_chosen_slide(TrayWork& tray, Messages& m) {
  m.error_message = messages::kDescription;
  if (!split_chosen_slide_if_any(tray)) split_slide_line(tray.chosen_slide);  // to fail as every split does
  m.error_message = messages::kNewSlide;
}

void print_chosen_slide(Services& pc, const TrayWork& tray) {
  pc.screen.move_cursor(9, 43);
  pc.screen.print_line(upper_case(tray.chosen_slide));
}

}  // namespace kestrel
