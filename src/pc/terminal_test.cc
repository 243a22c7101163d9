/*
 * Tests the terminal renderer from both ends: what an emulator shows after a demo program ran on a
 * pseudo-terminal, and the exact bytes sent for small screens. For the bytes, a Terminal writes
 * through a sink into a pipe and the test reads them back afterwards or asks for the count. The
 * glyph tables here are separate from the renderer's, so an error in its table shows up as a
 * difference. The emulator test needs KESTREL_BUILD_DIR and the built demo.
 */
#include "pc/terminal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pc/shown_text.h"
#include "terminal_demo.h"
#include "pty_screen.h"

namespace kestrel {
namespace {

// What a terminal draws, written to the descriptor `fd`.
Terminal::Sink written_to(int fd) {
  // ASSERT_EQ returns from the function it stands in, which must return void; the lambda does.
  return [fd](std::string_view bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
}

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
// The tables are indexed by byte value, so one missing or doubled glyph would shift all that
// follow it.
static_assert(kControlGlyphs.size() == 32 && kHighGlyphs.size() == 128);

std::u32string glyph_of(uint8_t ch) {
  char32_t cp = ch < 0x20 ? kControlGlyphs[ch] : ch == 0x7F ? U'⌂' : ch < 0x80 ? ch : kHighGlyphs[ch - 0x80];
  // Blanks become the empty string here and in shown(), since an emulator cell may hold a space or
  // nothing. Bytes 00h and 20h are blank; FFh is a no-break space and stays a character.
  return cp == U' ' ? U"" : std::u32string(1, cp);
}

std::u32string shown(const test::ScreenCell& cell) { return cell.chars == U" " ? U"" : cell.chars; }

// The demo ends by scrolling the screen twice from row 25. Row 25 is never
// drawn, so on a terminal of 25 rows it stays blank and one of 24 rows never
// scrolls: rows 1 to 24 show the model either way.
TEST(Terminal, WhatTheEmulatorShowsIsTheModelCellByCell) {
  const char* build = std::getenv("KESTREL_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  Screen model;
  draw_terminal_demo(model);
  for (int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    test::PtyRun run = test::run_on_pty({.argv = {std::string(build) + "/tests/terminal_demo"}, .rows = rows});
    ASSERT_EQ(run.exit_status, 0) << run.raw_output;
    for (int row = 1; row <= 24; ++row) {
      for (int col = 1; col <= 80; ++col) {
        const Cell& want = model.cell(row, col);
        test::ScreenCell got = run.cell(row, col);
        std::u32string glyph = glyph_of(want.ch);
        ASSERT_EQ(shown(got), glyph) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
        EXPECT_EQ(got.bg, (want.attr >> 4) & 7) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
        // A blank cell shows only its background, so foreground and blink are compared just where
        // there is a glyph.
        if (!glyph.empty()) {
          EXPECT_EQ(got.fg, want.attr & 15) << "row " << row << " col " << col << "\n" << test::describe_row(run, row);
          EXPECT_EQ(got.blink, (want.attr & 0x80) != 0) << "row " << row << " col " << col;
          EXPECT_FALSE(got.reverse);
        }
      }
    }
    if (rows == 25) {
      EXPECT_EQ(run.row_text(25), "") << test::describe_row(run, 25);
      EXPECT_EQ(run.cell(25, 1).bg, 0) << "row 25 is never drawn";
    }
    EXPECT_EQ(run.cursor_row, 24);
    EXPECT_EQ(run.cursor_col, 1);
    EXPECT_TRUE(run.cursor_visible);
    EXPECT_EQ(run.raw_output.substr(run.raw_output.size() - 4), "?25h") << "attributes reset, cursor shown last";
    EXPECT_NE(run.raw_output.find("\x1b[0m"), std::string::npos);
  }
}

TEST(Terminal, OnlyChangedCellsAreRedrawn) {
  Screen screen;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto terminal = std::make_unique<Terminal>(written_to(fds[1]));
  // Screen takes ownership of the terminal; this borrowed pointer is for reading the byte count
  // while `drawn` lives.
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
  // Each B1h goes out as a three-byte UTF-8 character, so resending the bar would take 123 bytes
  // for its glyphs alone. A cursor move such as ESC [18;45H is 8 bytes.
  EXPECT_LT(step, 32u) << "one new cell should cost a cursor move and a glyph, not the whole bar";
  close(fds[0]);
  close(fds[1]);
}

// Everything a terminal with `profile` is sent for what `draw` puts on the screen.
std::string bytes_sent(const TerminalProfile& profile, void (*draw)(Screen&)) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  {
    // Nothing reads the pipe until drawing is over, so all the output must fit in its buffer or
    // the write would block. The inner scope destroys the screen while the descriptor is still
    // open.
    Screen screen(std::make_unique<Terminal>(written_to(fds[1]), profile));
    draw(screen);
    screen.release_terminal();
  }
  // The write end must be closed before the loop below: read reports the end, 0, only once no
  // writer is left.
  close(fds[1]);
  std::string bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  return bytes;
}

// Covers the kinds of glyph a codeset may lack: code page letters and shades, characters outside
// the code page (the dash and the euro sign), and 1Bh, which has to appear as an arrow and not
// reach the terminal as an escape. The blink test also relies on the banner's colour 30.
void draw_glyphs(Screen& screen) {
  screen.set_colours(30, 5);
  screen.move_cursor(6, 13);
  screen.print_line(" \xAE\xAE\xAE frame! \xAF\xAF\xAF ");
  screen.set_colours(15, 3);
  screen.move_cursor(18, 5);
  screen.print_line("\xB1\xB1\xB1");
  screen.move_cursor(15, 1);
  screen.print_line(shown_glyphs("caf\u00E9 \u2014 \u20AC \x1b"));
}

TEST(Terminal, EachCodesetGetsOnlyItsOwnCharacters) {
  struct Case {
    const char* codeset;
    std::vector<std::string> sent;
    // For ISO-8859-1 these are bytes that UTF-8 would have sent: E2h begins the dash, C2h the
    // guillemets.
    std::vector<std::string> not_sent;
  } cases[] = {
      {"UTF-8", {"\u00AB\u00AB\u00AB frame! \u00BB\u00BB\u00BB", "\u2592\u2592\u2592", "caf\u00E9 \u2014 \u20AC \u2190"}, {}},
      {"ISO-8859-1", {"\xAB\xAB\xAB frame! \xBB\xBB\xBB", "###", "caf\xE9 "}, {"\xE2", "\xC2"}},
      {"ANSI_X3.4-1968", {"<<<<<< frame! >>>>>>", "###", "cafe ", "EUR", "<"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codeset);
    std::string bytes = bytes_sent({.colour = true, .codeset = c.codeset}, draw_glyphs);
    for (const std::string& text : c.sent) EXPECT_NE(bytes.find(text), std::string::npos) << text << "\n" << bytes;
    for (const std::string& text : c.not_sent) EXPECT_EQ(bytes.find(text), std::string::npos) << text << "\n" << bytes;
    if (std::string(c.codeset) == "ANSI_X3.4-1968") {
      // Read as unsigned, because a plain char above 7Fh may be negative and would pass the
      // comparison.
      for (unsigned char b : bytes) ASSERT_LT(b, 0x80) << bytes;
    }
    // The only escape bytes are the program's own sequences: ESC [.
    for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1))
      ASSERT_EQ(bytes[at + 1], '[') << bytes.substr(at, 8);
  }
}

TEST(Terminal, WithoutColourOnlyBlinkIsSent) {
  std::string bytes = bytes_sent({.colour = false, .codeset = "UTF-8"}, draw_glyphs);
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t end = bytes.find_first_not_of("0123456789;?", at + 2);
    // The byte after the parameters tells what the sequence does, and only 'm' sets attributes.
    // The '?' in the skipped set carries the search over ESC [?25l to its 'l'.
    if (bytes[end] != 'm') continue;
    std::string sgr = bytes.substr(at + 2, end - at - 2);
    EXPECT_TRUE(sgr == "0" || sgr == "0;5") << sgr;
  }
  EXPECT_NE(bytes.find("\x1b[0;5m"), std::string::npos) << "the banner still blinks";
  EXPECT_NE(bytes.find("\u2592\u2592\u2592"), std::string::npos);
}

TEST(Terminal, Row25IsNeverDrawn) {
  std::string bytes = bytes_sent({}, [](Screen& screen) {
    screen.flush();
    screen.move_cursor(25, 1);
    screen.write_teletype("row 25");  // no line end: the screen does not scroll
    screen.flush();
  });
  EXPECT_EQ(bytes.find("row 25"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\x1b[25;"), std::string::npos) << "the cursor stays on row 24: " << bytes;
  // Six characters from column 1 leave the screen's cursor at row 25, column 7; draw moves the row
  // up to 24 and keeps the column.
  EXPECT_NE(bytes.find("\x1b[24;7H"), std::string::npos) << bytes;
}

TEST(Terminal, PcColoursMapToAnsi) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  } cases[] = {
      {0x07, "\x1b[0;37;40m"}, {0x1F, "\x1b[0;97;44m"}, {0x33, "\x1b[0;36;46m"},
      {0xDE, "\x1b[0;5;93;45m"}, {0x0B, "\x1b[0;96;40m"}, {0x46, "\x1b[0;33;41m"},
  };
  // 46h traced: foreground 6 maps to 3 and gives 33, background 4 maps to 1 and gives 41. The
  // attribute is cast to int so that a failure prints a number, not a character.
  for (const auto& c : cases) EXPECT_EQ(Terminal::attribute_sequence(c.attr), c.sgr) << int(c.attr);
}

}  // namespace
}  // namespace kestrel
