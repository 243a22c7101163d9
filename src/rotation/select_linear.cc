// Linear order: the slide line after the one the state file names, the first
// one after the last, or the first one when the state file's line is empty or
// a single blank. Names compare byte for byte; the first match wins.
#include "rotation/select_linear.h"

#include "core/messages.h"
#include "rotation/chosen_slide.h"

namespace kestrel {

namespace {

// Reads the next slide line into chosen_slide and slide_description.
void read_slide(RunState& s) {
  s.chosen_slide = s.channels.read_line(kTrayChannel);
  split_chosen_slide(s);
}

void read_slide_after_match(RunState& s) {
  if (s.channels.at_end(kTrayChannel)) {
    s.channels.close(kTrayChannel);
    s.channels.open_for_reading(kTrayChannel, s.tray_path);
    s.channels.read_line(kTrayChannel);
  }
  read_slide(s);
}

}  // namespace

void select_linear(RunState& s) {
  s.error_message = messages::kNewSlide;
  s.channels.read_line(kTrayChannel);
  s.previous_slide = s.channels.read_line(kStateChannel);
  s.channels.close(kStateChannel);
  if (s.previous_slide.empty() || s.previous_slide == " ") {
    read_slide(s);
  } else {
    do read_slide(s);
    while (s.chosen_slide != s.previous_slide);
    read_slide_after_match(s);
    print_chosen_slide(s);
  }
  s.channels.close(kTrayChannel);
  s.error_message = messages::kDefault;
}

}  // namespace kestrel
