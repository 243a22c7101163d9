// Linear order: the slide line after the one the state file names, the first
// one after the last, or the first one when the state file's line is empty or
// a single blank. Names compare byte for byte; the first match wins.
#include "rotation/select_linear.h"

#include "core/error_trap.h"
#include "core/messages.h"
#include "rotation/chosen_slide.h"

namespace kestrel {

namespace {

// Reads the next slide line into chosen_slide and slide_description;
// `line` counts the tray file's lines read. While the line is split, the
// place is that line; the place of the search is kept in `aside` meanwhile,
// swapped rather than copied, since a tray may be read 20,000 lines deep.
void read_slide(RunState& s, int& line, Whereabouts& aside) {
  ++line;
  s.channels.read_line(kTrayChannel, s.chosen_slide);
  std::swap(s.where, aside);
  note_place(s, s.tray_path, line, s.chosen_slide);
  split_chosen_slide(s);
  std::swap(s.where, aside);
}

void read_slide_after_match(RunState& s, int& line, Whereabouts& aside) {
  if (s.channels.at_end(kTrayChannel)) {
    s.channels.close(kTrayChannel);
    s.channels.open_for_reading(kTrayChannel, s.tray_path);
    s.channels.skip_line(kTrayChannel);
    line = 1;
  }
  read_slide(s, line, aside);
}

}  // namespace

void select_linear(RunState& s) {
  s.error_message = messages::kNewSlide;
  note_place(s, s.tray_path, 1);
  s.channels.skip_line(kTrayChannel);
  note_place(s, s.state_file_path, 1);
  s.previous_slide = s.channels.read_line(kStateChannel);
  s.channels.close(kStateChannel);
  int line = 1;
  Whereabouts aside;
  if (s.previous_slide.empty() || s.previous_slide == " ") {
    read_slide(s, line, aside);
  } else {
    // Running out of slide lines here means the state file names no slide
    // of the tray.
    note_place(s, s.state_file_path, 1, s.previous_slide);
    do read_slide(s, line, aside);
    while (s.chosen_slide != s.previous_slide);
    read_slide_after_match(s, line, aside);
    print_chosen_slide(s);
  }
  s.channels.close(kTrayChannel);
  restore_default_message(s);
}

}  // namespace kestrel
