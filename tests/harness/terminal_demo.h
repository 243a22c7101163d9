// A fixed drawing that exercises what the terminal renderer must get right:
// every colour, blink, code page 437 glyphs, redraws of changed cells only,
// a clear in another colour, wrapping and scrolling. The terminal test draws
// it on a pseudo-terminal through the real renderer and compares the cells a
// terminal emulator reads back with the screen model drawn the same way.
#pragma once

#include "pc/screen.h"

namespace kestrel {

inline void draw_terminal_demo(Screen& screen) {
  screen.set_colours(11, 0);
  screen.clear_screen();
  screen.move_cursor(12, 16);
  screen.print_line(" first screen, cleared below ");
  screen.flush();
  screen.set_colours(7, 0);
  screen.clear_screen();
  screen.move_cursor(6, 13);
  screen.set_colours(30, 5);
  screen.print_line(" \xAE\xAE\xAE Kestrel projector advancing to next frame! \xAF\xAF\xAF ");
  screen.set_colours(15, 3);
  screen.move_cursor(8, 28);
  screen.print_line("Number Of Slide Trays: 1");
  screen.set_colours(15, 1);
  screen.move_cursor(15, 20);
  screen.print_line(" NEW SLIDE: caf\x82 \x9E-GUARD ");
  screen.set_colours(15, 3);
  std::string bar;
  for (int step = 1; step <= 73; ++step) {
    screen.move_cursor(18, 5);
    screen.print_line(bar);
    bar += '\xB1';
    screen.flush();
  }
  for (int fg = 0; fg < 32; ++fg) {
    screen.set_colours(fg, fg % 8);
    screen.move_cursor(20, fg * 2 + 1);
    screen.write_teletype(std::string(1, static_cast<char>('A' + (fg % 16))));
  }
  screen.set_colours(14, 4);
  screen.move_cursor(22, 1);
  std::string glyphs;
  for (int b = 0xB0; b <= 0xFF; ++b) glyphs += static_cast<char>(b);
  screen.print_line(glyphs);  // exactly 80 cells
  screen.set_colours(2, 0);
  for (int b = 0x01; b < 0x20; ++b) glyphs[b - 1] = static_cast<char>(b);
  for (int b = 0x80; b < 0xB0; ++b) glyphs[b - 0x80 + 31] = static_cast<char>(b);
  glyphs[79] = '\x7F';
  screen.move_cursor(23, 1);
  screen.print_line(glyphs);
  screen.flush();
  screen.set_colours(12, 7);
  screen.move_cursor(25, 70);
  screen.print_line("wraps and scrolls");  // passes column 80, then row 25
  screen.move_cursor(24, 1);
  screen.set_colours(7, 0);
}

}  // namespace kestrel
