/*
 * Tests Terminal from both ends: what a terminal emulator shows after a whole program has run, and
 * the exact bytes or byte counts sent for small cases. The first test runs the demo program on a
 * pseudo-terminal and compares the emulated screen with a Screen drawn in this process. Glyphs are
 * checked against tables kept here, so an error in the renderer's table can't hide itself.
 */
#include "platform/terminal.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "terminal_demo.h"
#include "pty_screen.h"

namespace kestrel {
namespace {

// What a PC shows for each byte, written out glyph by glyph rather than taken
// from the renderer's own table: the control codes 01h-1Fh, 7Fh, and 80h-FFh
// (FFh is a no-break space).
constexpr std::u32string_view kControlGlyphs = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kHighGlyphs =
    U"ÇüéâäàåçêëèïîìÄÅ"
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ"
    U"áíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧"
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩"
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
// The tables are indexed by byte value, so one glyph too few or too many would shift those after
// it.
static_assert(kControlGlyphs.size() == 32 && kHighGlyphs.size() == 128);

// A blank becomes the empty string, as shown() does for the emulator's cells, so an untouched cell
// and a written space compare equal.
std::u32string glyph_of(uint8_t ch) {
  char32_t cp = ch < 0x20 ? kControlGlyphs[ch] : ch == 0x7F ? U'⌂' : ch < 0x80 ? ch : kHighGlyphs[ch - 0x80];
  return cp == U' ' ? U"" : std::u32string(1, cp);
}

std::u32string shown(const test::ScreenCell& cell) { return cell.chars == U" " ? U"" : cell.chars; }

TEST(Terminal, WhatTheEmulatorShowsIsTheModelCellByCell) {
  const char* build = std::getenv("KESTREL_BUILD_DIR");
  // The demo is started from the build directory, so this variable must be set for the test to
  // run.
  ASSERT_NE(build, nullptr);
  test::PtyRun run = test::run_on_pty({.argv = {std::string(build) + "/tests/terminal_demo"}});
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  Screen model;
  // The expected cells come from drawing the demo on a Screen that has no terminal.
  draw_terminal_demo(model);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      const Cell& want = model.cell(row, col);
      test::ScreenCell got = run.cell(row, col);
      std::u32string glyph = glyph_of(want.ch);
      ASSERT_EQ(shown(got), glyph) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
      EXPECT_EQ(got.bg, (want.attr >> 4) & 7) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
      // A blank cell shows no foreground, so its colour and blink may differ unseen; its
      // background was compared above.
      if (!glyph.empty()) {
        EXPECT_EQ(got.fg, want.attr & 15) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
        EXPECT_EQ(got.blink, (want.attr & 0x80) != 0) << "row " << row << " col " << col;
        EXPECT_FALSE(got.reverse);
      }
    }
  }
  EXPECT_EQ(run.cursor_row, 24);
  EXPECT_EQ(run.cursor_col, 1);
  EXPECT_TRUE(run.cursor_visible);
  EXPECT_EQ(run.raw_output.substr(run.raw_output.size() - 4), "?25h") << "attributes reset, cursor shown last";
  EXPECT_NE(run.raw_output.find("\x1b[0m"), std::string::npos);
}

TEST(Terminal, OnlyChangedCellsAreRedrawn) {
  Screen screen;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto terminal = std::make_unique<Terminal>(fds[1]);
  // The Screen takes ownership below; this pointer is kept just to read the byte count and is
  // valid while `drawn` lives.
  Terminal* raw = terminal.get();
  Screen drawn(std::move(terminal));
  drawn.clear_screen();
  drawn.move_cursor(18, 5);
  drawn.print_line(std::string(40, '\xB1'));
  drawn.flush();
  size_t before = raw->bytes_written();
  drawn.move_cursor(18, 5);
  drawn.print_line(std::string(41, '\xB1'));
  drawn.flush();
  size_t step = raw->bytes_written() - before;
  // Glyph B1h takes three bytes in UTF-8, so repainting the 41-cell bar would send at least 123
  // bytes and break the limit.
  EXPECT_LT(step, 32u) << "one new cell should cost a cursor move and a glyph, not the whole bar";
  close(fds[0]);
  close(fds[1]);
}

// The cases cover a bright foreground (0Bh gives 96), blink together with a background (DEh), and
// colours whose numbers differ between PC and ANSI (46h gives 33 on 41).
TEST(Terminal, PcColoursMapToAnsi) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"}, {0x33, "\x1b[0;36;46m"},
      {0xDE, "\x1b[0;5;93;45m"}, {0x0B, "\x1b[0;96;40m"}, {0x46, "\x1b[0;33;41m"},
  };
  for (const auto& c : cases) EXPECT_EQ(Terminal::attribute_sequence(c.attr), c.sgr) << int(c.attr);
}

}  // namespace
}  // namespace kestrel
