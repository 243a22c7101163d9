#include "rotation/chosen_slide.h"

#include "config/slide_tray_file.h"
#include "core/messages.h"
#include "pc/letter_case.h"

namespace kestrel {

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
