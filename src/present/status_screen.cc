// The status screen shown for each tray before its destination is updated:
// the outside program is started on the cleared screen, then the banner, the
// five information lines, the new slide's description and a progress bar
// that runs to its end in about a second and a half.
#include "present/status_screen.h"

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
constexpr std::string_view kBarCell = "\xB1";

// A centred line of more than 78 characters would start off the screen.
constexpr size_t kWidestLine = 78;

constexpr int kBarSteps = 73;
constexpr auto kBarStepWait = std::chrono::milliseconds(1500) / kBarSteps;

// Keeps both ends of a long path, which tell most about it. Only the ends
// are made glyphs of: a path may be megabytes long.
Glyphs fit_value(std::string_view label, std::string_view value) {
  size_t length = shown_length(value);
  if (label.size() + length <= kWidestLine) return shown_glyphs(value);
  size_t room = kWidestLine - label.size() - 3;
  size_t head = room / 2;
  Glyphs fitted = shown_glyphs(value, 0, head);
  fitted.insert(fitted.end(), 3, Glyph{'.'});
  Glyphs tail = shown_glyphs(value, length - (room - head), room - head);
  fitted.insert(fitted.end(), tail.begin(), tail.end());
  return fitted;
}

// The description without its first character (usually the blank after the
// comma), with one blank added. A UTF-8 description loses a whole character
// and is measured in characters.
std::string display_form(const std::string& description) {
  if (description.empty()) return " ";
  // No character takes more than four bytes: a description of megabytes is
  // too long to show without a copy of it to measure.
  constexpr size_t kRoom = kWidestLine - kNewSlide.size();
  if (description.size() > 4 * kRoom + 4) return std::string(kTooLong);
  std::string form = description.substr(first_character_length(description)) + " ";
  if (kNewSlide.size() + shown_length(form) > kWidestLine) return std::string(kTooLong);
  return form;
}

void print_information(RunState& s) {
  print_centered_line(s, 8, "Number Of Slide Trays:", count_text(s.tray_count));
  print_centered_line(s, 9, "Current Slide Tray: ", fit_value("Current Slide Tray: ", s.tray_path));
  print_centered_line(s, 10, "Destination For Slide: ", fit_value("Destination For Slide: ", s.destination));
  print_centered_line(s, 11, "Total Number Of Slides In Slide Tray:", count_text(s.slide_count));
  print_centered_line(s, 12, "Current DAT File: ", fit_value("Current DAT File: ", s.state_file_path));
}

void draw_progress_bar(Screen& screen) {
  std::string bar;
  for (int step = 1; step <= kBarSteps; ++step) {
    screen.move_cursor(18, 5);
    screen.print_line(bar);
    bar += kBarCell;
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
  s.slide_description = display_form(s.slide_description);
  print_centered_line(s, 15, kNewSlide, s.slide_description);

  screen.set_colours(15, 3);
  draw_progress_bar(screen);

  screen.set_colours(7, 0);
  restore_default_message(s);
}

void print_centered_line(RunState& s, int row, std::string_view label, std::string_view value) {
  print_centered_line(s, row, label, shown_glyphs(value));
}

void print_centered_line(RunState& s, int row, std::string_view label, const Glyphs& value) {
  Glyphs line = code_page_glyphs(label);
  line.insert(line.end(), value.begin(), value.end());
  s.screen.print_centred_line(row, line);
}

}  // namespace kestrel
