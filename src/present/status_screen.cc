// The status screen shown for each tray before its destination is updated:
// the outside program is started on the cleared screen, then the banner, the
// five information lines, the new slide's description and a progress bar
// that runs to its end in about a second and a half.
#include "present/status_screen.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "core/error_trap.h"
#include "core/messages.h"
#include "pc/command_runner.h"
#include "pc/number_text.h"
#include "pc/shown_text.h"

namespace kestrel {

namespace {

constexpr std::string_view kOutsideProgram = "\x9E-GUARD.COM";
constexpr std::string_view kBanner = " \xAE\xAE\xAE Kestrel projector advancing to next frame! \xAF\xAF\xAF ";
constexpr std::string_view kTooLong = " SLIDE DESCRIPTION TO LONG TO DISPLAY! ";
constexpr std::string_view kNewSlide = " NEW SLIDE: ";
constexpr char kBarCell = '\xB1';

// A centred line of more than 78 characters would start off the screen.
constexpr size_t kWidestLine = 78;

constexpr int kBarSteps = 73;
constexpr auto kBarStepWait = std::chrono::milliseconds(1500) / kBarSteps;

// `count` characters of `value` from character `first` on, read as the
// whole value reads: code page text is printed as it is, with no glyphs
// made of it.
void print_part(Screen& screen, std::string_view value, bool utf8, size_t first, size_t count) {
  if (utf8)
    screen.print(shown_glyphs(value, first, count));
  else
    screen.print(value.substr(std::min(first, value.size()), count));
}

// Keeps both ends of a long path, which tell most about it. Only the ends
// are made glyphs of: a path may be megabytes long.
void print_fitted_line(Screen& screen, int row, std::string_view label, std::string_view value) {
  bool utf8 = is_utf8_text(value);
  size_t length = utf8 ? shown_length(value) : value.size();
  if (label.size() + length <= kWidestLine) {
    screen.centre_cursor(row, label.size() + length);
    screen.print(label);
    print_part(screen, value, utf8, 0, length);
    screen.print_line(std::string_view());
    return;
  }
  size_t room = kWidestLine - label.size() - 3;
  size_t head = room / 2;
  screen.centre_cursor(row, kWidestLine);
  screen.print(label);
  print_part(screen, value, utf8, 0, head);
  screen.print("...");
  print_part(screen, value, utf8, length - (room - head), room - head);
  screen.print_line(std::string_view());
}

// The description without its first character (usually the blank after the
// comma), with one blank added. A UTF-8 description loses a whole character
// and is measured in characters.
void make_display_form(std::string& description) {
  if (description.empty()) {
    description = " ";
    return;
  }
  // No character takes more than four bytes: a description of megabytes is
  // too long to show without a copy of it to measure.
  constexpr size_t kRoom = kWidestLine - kNewSlide.size();
  if (description.size() > 4 * kRoom + 4) {
    description = kTooLong;
    return;
  }
  description.erase(0, first_character_length(description));
  description += ' ';
  if (kNewSlide.size() + shown_length(description) > kWidestLine) description = kTooLong;
}

void print_information(RunState& s) {
  print_centered_line(s, 8, "Number Of Slide Trays:", count_text(s.tray_count));
  print_fitted_line(s.screen, 9, "Current Slide Tray: ", s.tray_path);
  print_fitted_line(s.screen, 10, "Destination For Slide: ", s.destination);
  print_centered_line(s, 11, "Total Number Of Slides In Slide Tray:", count_text(s.slide_count));
  print_fitted_line(s.screen, 12, "Current DAT File: ", s.state_file_path);
}

// Each step draws one cell more than the last, from none to 72. Without a
// terminal no step is seen and none waits: the last one alone leaves the
// cells and the cursor as all of them do.
void draw_progress_bar(Screen& screen) {
  static const std::string full_bar(kBarSteps - 1, kBarCell);
  for (int step = screen.on_terminal() ? 1 : kBarSteps; step <= kBarSteps; ++step) {
    screen.move_cursor(18, 5);
    screen.print_line(std::string_view(full_bar).substr(0, step - 1));
    screen.wait(kBarStepWait);
  }
}

}  // namespace

void show_status_screen(RunState& s) {
  Screen& screen = s.screen;
  s.error_message = messages::kScreen;
  screen.clear_screen();
  run_command(s.commands, kOutsideProgram);  // whatever it prints stays under the display

  screen.move_cursor(6, 13);
  screen.set_colours(30, 5);
  screen.print_line(kBanner);

  screen.set_colours(15, 3);
  print_information(s);

  screen.set_colours(15, 1);
  make_display_form(s.slide_description);
  print_centered_line(s, 15, kNewSlide, s.slide_description);

  screen.set_colours(15, 3);
  draw_progress_bar(screen);

  screen.set_colours(7, 0);
  restore_default_message(s);
}

void print_centered_line(RunState& s, int row, std::string_view label, std::string_view value) {
  if (is_utf8_text(value)) return print_centered_line(s, row, label, shown_glyphs(value));
  // Code page text is a glyph a byte: its bytes are printed as they are.
  s.screen.centre_cursor(row, label.size() + value.size());
  s.screen.print(label);
  s.screen.print_line(value);
}

void print_centered_line(RunState& s, int row, std::string_view label, const Glyphs& value) {
  s.screen.centre_cursor(row, label.size() + value.size());
  s.screen.print(label);
  s.screen.print_line(value);
}

}  // namespace kestrel
