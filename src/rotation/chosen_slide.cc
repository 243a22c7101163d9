#include "rotation/chosen_slide.h"

#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "pc/letter_case.h"

namespace kestrel {

void read_previous_slide(RunState& s, std::string_view message) {
  s.error_message = message;
  note_place(s, s.tray_path, 1);
  s.channels.skip_line(kTrayChannel);
  note_place(s, s.state_file_path, 1);
  s.previous_slide = s.channels.read_line(kStateChannel);
  s.channels.close(kStateChannel);
}

void split_chosen_slide(RunState& s) {
  s.error_message = messages::kDescription;
  SlideLine slide = split_slide_line(s.chosen_slide);
  s.slide_description.assign(slide.description);
  s.chosen_slide.resize(slide.name.size());
  s.error_message = messages::kNewSlide;
}

void print_chosen_slide(RunState& s) {
  s.screen.move_cursor(9, 43);
  s.screen.print_line(upper_case(s.chosen_slide));
}

}  // namespace kestrel
