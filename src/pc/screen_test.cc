#include "pc/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/failure.h"

namespace kestrel {
namespace {

TEST(Screen, ColoursMakePcAttributes) {
  Screen screen;
  struct Case {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {11, 0, 0x0B}, {3, 3, 0x33}, {30, 5, 0xDE}, {15, 1, 0x1F}, {15, 3, 0x3F}, {16, 7, 0xF0}};
  for (const auto& c : cases) {
    screen.set_colours(c.fg, c.bg);
    EXPECT_EQ(screen.attribute(), c.attr) << c.fg << " on " << c.bg;
  }
  EXPECT_THROW(screen.set_colours(32, 0), Failure);
  EXPECT_THROW(screen.set_colours(7, 8), Failure);
  EXPECT_THROW(screen.set_colours(-1, 0), Failure);
}

TEST(Screen, PrintLineWritesAtTheCursorAndMovesToTheNextRow) {
  Screen screen;
  screen.set_colours(15, 1);
  screen.clear_screen();
  EXPECT_EQ(screen.cell(25, 80).attr, 0x1F);
  screen.move_cursor(12, 16);
  screen.print_line("HELLO");
  EXPECT_EQ(screen.row_text(12), std::string(15, ' ') + "HELLO");
  EXPECT_EQ(screen.cursor_row(), 13);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(screen.cell(12, 16).ch, 'H');
  EXPECT_EQ(screen.cell(12, 16).attr, 0x1F);
}

TEST(Screen, OffScreenPositionsFail) {
  Screen screen;
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {26, 1}, {1, 81}, {-3, 5}}) EXPECT_THROW(screen.move_cursor(r, c), Failure);
  screen.move_cursor(25, 80);
}

TEST(Screen, LongOutputWrapsAndTheBottomRowScrolls) {
  Screen screen;
  screen.move_cursor(1, 75);
  screen.print_line("0123456789");
  EXPECT_EQ(screen.row_text(1), std::string(74, ' ') + "012345");
  EXPECT_EQ(screen.row_text(2), "6789");
  EXPECT_EQ(screen.cursor_row(), 3);
  // Exactly 80 characters take one row, and the line end one more step.
  screen.move_cursor(5, 1);
  screen.print_line(std::string(80, 'x'));
  EXPECT_EQ(screen.cursor_row(), 6);
  screen.move_cursor(25, 1);
  screen.print_line("LAST");
  EXPECT_EQ(screen.row_text(24), "LAST");
  EXPECT_EQ(screen.row_text(25), "");
  EXPECT_EQ(screen.cursor_row(), 25);
  EXPECT_EQ(screen.row_text(1), "6789");
}

TEST(Screen, TeletypeOutputOfChildPrograms) {
  Screen screen;
  screen.move_cursor(3, 10);
  screen.write_teletype("ab\bC\tD\r\nnext\nline\x07!");
  EXPECT_EQ(screen.row_text(3), std::string(9, ' ') + "aC     D");
  EXPECT_EQ(screen.row_text(4), "next");
  EXPECT_EQ(screen.row_text(5), "line!");
  screen.write_teletype("\x1b[31m");  // escape sequences are shown, not obeyed
  EXPECT_EQ(screen.cell(5, 6).ch, 0x1B);
}

// Runs of glyphs are printed a row's worth at a time: they must end where
// the same bytes written one at a time end, over a row's end, a tab stop and
// the bottom row.
TEST(Screen, TeletypeRunsWriteAsByteByByte) {
  const std::string text = std::string(78, 'r') + "\tX\b\bYZ" + std::string(85, 's') + "\r\n\x82\xB1\x1b\a" +
                           std::string(30, 'w') + "\n\t\t" + std::string(2000, 'm') + "\b";
  for (int start_row : {1, 24, 25}) {
    SCOPED_TRACE("from row " + std::to_string(start_row));
    Screen runs, bytes;
    for (Screen* s : {&runs, &bytes}) {
      s->set_colours(14, 1);
      s->move_cursor(start_row, 3);
    }
    runs.write_teletype(text);
    for (char c : text) bytes.write_teletype(std::string_view(&c, 1));
    for (int row = 1; row <= Screen::kRows; ++row)
      for (int column = 1; column <= Screen::kCols; ++column)
        ASSERT_EQ(runs.cell(row, column), bytes.cell(row, column)) << row << "," << column;
    EXPECT_EQ(runs.cursor_row(), bytes.cursor_row());
    EXPECT_EQ(runs.cursor_column(), bytes.cursor_column());
  }
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// A screen that keeps only its layout makes every decision a drawn one
// makes: the same cursor and colours after each step, and the same failures.
TEST(LayoutOnly, MovesAndFailsAsADrawnScreenDoes) {
  Screen drawn;
  Screen layout;
  layout.keep_layout_only();
  const std::string long_line(79, 'x');
  std::vector<std::function<void(Screen&)>> steps = {
      [](Screen& s) { s.set_colours(14, 1); },
      [](Screen& s) { s.clear_screen(); },
      [](Screen& s) { s.print(std::string(130, 'a')); },
      [](Screen& s) { s.print_line("a line"); },
      [](Screen& s) { s.print_centred_line(10, "centred"); },
      [&](Screen& s) { s.print_centred_line(11, long_line); },  // no column left for it: a failure
      [](Screen& s) { s.print_centred_line(12, ""); },
      [](Screen& s) { s.move_cursor(25, 70); },
      [](Screen& s) { s.write_teletype("tab\there\r\nand a line past the last row\n\b\a"); },
      [](Screen& s) { s.print_line(shown_glyphs("Caf\xc3\xa9 au lait " + std::string(80, 'z'))); },
      [](Screen& s) { s.print(std::string(2100, 'b')); },  // more than a screen, past the bottom row
      [](Screen& s) { s.move_cursor(3, 71); },
      [](Screen& s) { s.print(shown_glyphs("\u00E9" + std::string(9, 'e'))); },  // up to the last column
      [](Screen& s) { s.print(shown_glyphs("\u00E9")); },                        // and wrapped
      [](Screen& s) { s.set_colours(23, 4); },
      [](Screen& s) { s.move_cursor(26, 1); },
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    bool drawn_failed = false, layout_failed = false;
    try {
      steps[i](drawn);
    } catch (const Failure&) {
      drawn_failed = true;
    }
    try {
      steps[i](layout);
    } catch (const Failure&) {
      layout_failed = true;
    }
    EXPECT_EQ(layout_failed, drawn_failed);
    EXPECT_EQ(layout.cursor_row(), drawn.cursor_row());
    EXPECT_EQ(layout.cursor_column(), drawn.cursor_column());
    EXPECT_EQ(layout.attribute(), drawn.attribute());
  }
  EXPECT_EQ(layout.row_text(12), "") << "its cells are left as they were";
}

}  // namespace
}  // namespace kestrel
