// Random order: every slide line with the same chance, whatever the state
// file names. The state file's line is read all the same, so a tray switched
// to linear order goes on after the slide chosen last.
#include "rotation/select_random.h"

#include "core/error_trap.h"
#include "core/messages.h"
#include "rotation/chosen_slide.h"
#include "rotation/random_draw.h"

namespace kestrel {

void select_random(RunState& s) {
  read_previous_slide(s, messages::kRandomSlide);
  double r = s.draw_uniform ? s.draw_uniform() : draw_from_time_of_day();
  int16_t position = slide_position(r, s.slide_count);
  for (int slide = 1; slide <= position; ++slide) {
    note_place(s, s.tray_path, slide + 1);
    s.channels.read_line(kTrayChannel, s.chosen_slide);
  }
  note_place(s, s.tray_path, position + 1, s.chosen_slide);
  split_chosen_slide(s, s);
  print_chosen_slide(s, s);
  s.channels.close(kTrayChannel);
  restore_default_message(s);
}

}  // namespace kestrel
