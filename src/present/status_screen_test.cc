// The status screen read back from the screen model cell by cell.
#include "present/status_screen.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/messages.h"
#include "host/failure.h"
#include "pc/terminal.h"
#include "support/cpu_time.h"
#include "support/fake_run.h"

namespace kestrel {
namespace {

// What a terminal draws, written to the descriptor `fd`.
Terminal::Sink written_to(int fd) {
  // The descriptor is captured by value and stays the caller's to close. A short write counts as a
  // failure; ASSERT_EQ can be used here because the function returns nothing.
  return [fd](std::string_view bytes) {
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  };
}

using test::FakeRun;

// A clock whose sleeps are only handed to `slept`.
class CountingClock : public Clock {
 public:
  explicit CountingClock(std::function<void(std::chrono::milliseconds)> slept) : slept_(std::move(slept)) {}
  // Time itself stays real and does not move on by the pauses, which return at once.
  int64_t now_ns() override { return host_clock().now_ns(); }
  void sleep(std::chrono::milliseconds pause) override { slept_(pause); }

 private:
  std::function<void(std::chrono::milliseconds)> slept_;
};

constexpr uint8_t kBannerColours = 0xDE;  // 30 on 5: blinking yellow on magenta
// The background is the high half of the byte and the colour the low half: 3 and 15 give 3Fh.
constexpr uint8_t kInfoColours = 0x3F;    // 15 on 3
constexpr uint8_t kSlideColours = 0x1F;   // 15 on 1
constexpr uint8_t kPlain = 0x07;

// Repeats the text in status_screen.cc, so a change there fails the tests until this follows. It
// takes 52 cells, columns 13 to 64, the outer blanks coloured too.
const std::string kBanner = " \xAE\xAE\xAE Kestrel projector advancing to next frame! \xAF\xAF\xAF ";

// Keeps trailing blanks, which row_text drops, so the blanks that belong to a coloured line can be
// checked. Rows and columns count from 1. Code page bytes are read here; a character the code page
// lacks has to be looked for in the cell's `wide`.
std::string text_at(const Screen& screen, int row, int column, size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(screen.cell(row, column + static_cast<int>(i)).ch);
  return text;
}

// `text` stands at `column` in `attr`, and the rest of the row is blank.
void expect_row(const Screen& screen, int row, int column, const std::string& text, uint8_t attr) {
  SCOPED_TRACE("row " + std::to_string(row));
  EXPECT_EQ(text_at(screen, row, column, text.size()), text) << "at column " << column;
  // Goes over the full width, so text left over on either side is found. Outside the text only the
  // character is checked, not the colour.
  for (int c = 1; c <= Screen::kCols; ++c) {
    bool inside = c >= column && c < column + static_cast<int>(text.size());
    if (inside) {
      EXPECT_EQ(screen.cell(row, c).attr, attr) << "column " << c;
    } else {
      EXPECT_EQ(screen.cell(row, c).ch, ' ') << "column " << c;
    }
  }
}

void fill_typical(RunState& s) {
  s.tray_count = 1;
  s.tray_path = "C:\\TRAYS\\MORNING.TRY";
  s.destination = "C:\\SHOW\\NOW.TXT";
  s.slide_count = 12;
  s.state_file_path = "C:\\TRAYS\\MORNING.DAT";
  // Starts with a blank because showing the screen drops the first character of the description.
  s.slide_description = " Sunrise over the bay";
  s.error_message = messages::kDefault;
}

TEST(StatusScreen, DrawsTheWholeDisplayOverTheOutsideProgramsOutput) {
  FakeRun run;
  run.screen.print_line("left over from before");
  fill_typical(run.state);
  bool ran = false;
  // Runs after the screen is cleared and before the banner is drawn, the one moment when an empty
  // row 6 and the cursor at the top left can be checked.
  run.commands.on_run = [&](const std::string& line) {
    ran = true;
    EXPECT_EQ(line, "\x9E-GUARD.COM");
    EXPECT_EQ(run.screen.row_text(1), "") << "the screen is cleared first";
    EXPECT_EQ(run.screen.row_text(6), "") << "nothing drawn yet";
    EXPECT_EQ(run.screen.cursor_row(), 1);
    EXPECT_EQ(run.screen.cursor_column(), 1);
    EXPECT_EQ(run.state.error_message, messages::kScreen);
    // Printed in row 1 and expected there again at the end: the display is drawn around the
    // program's output without clearing the screen a second time.
    run.screen.write_teletype("Bad command or file name\r\n");
    return 1;  // not examined
  };

  show_status_screen(run.state);

  ASSERT_TRUE(ran);
  ASSERT_EQ(run.commands.lines.size(), 1u);
  const Screen& screen = run.screen;
  expect_row(screen, 1, 1, "Bad command or file name", kPlain);
  expect_row(screen, 6, 13, kBanner, kBannerColours);
  // A line starts at half of what its length leaves of 80 columns: 24 characters leave 56, so
  // column 28.
  expect_row(screen, 8, 28, "Number Of Slide Trays: 1", kInfoColours);
  expect_row(screen, 9, 20, "Current Slide Tray: C:\\TRAYS\\MORNING.TRY", kInfoColours);
  expect_row(screen, 10, 21, "Destination For Slide: C:\\SHOW\\NOW.TXT", kInfoColours);
  expect_row(screen, 11, 20, "Total Number Of Slides In Slide Tray: 12", kInfoColours);
  expect_row(screen, 12, 21, "Current DAT File: C:\\TRAYS\\MORNING.DAT", kInfoColours);
  expect_row(screen, 15, 24, " NEW SLIDE: Sunrise over the bay ", kSlideColours);
  // The last of the 73 steps draws 72 cells, columns 5 to 76.
  expect_row(screen, 18, 5, std::string(72, '\xB1'), kInfoColours);
  for (int row : {2, 3, 4, 5, 7, 13, 14, 16, 17, 19, 20, 25}) EXPECT_EQ(screen.row_text(row), "") << "row " << row;

  // Showing the screen changes the run's own record: the first character is gone and a blank is
  // added at the end. Showing the same record twice would cut the text again.
  EXPECT_EQ(run.state.slide_description, "Sunrise over the bay ");
  EXPECT_EQ(screen.attribute(), kPlain);
  // The bar is printed in row 18 as a line, which leaves the cursor at the start of the next one.
  EXPECT_EQ(screen.cursor_row(), 19);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(run.state.error_message, messages::kDefault);
}

TEST(StatusScreen, CountLinesAreCentred) {
  struct Case {
    int16_t trays, slides;
    int tray_column, slide_column;
  } cases[] = {
      {1, 1, 28, 20},     // 24 and 39 characters; 20.5 goes to 20
      {12, 12, 28, 20},   // 25 (27.5 goes to 28) and 40
      {1, 300, 28, 20},   // 41 characters: 19.5 goes to 20
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.trays) + " trays, " + std::to_string(c.slides) + " slides");
    FakeRun run;
    fill_typical(run.state);
    run.state.tray_count = c.trays;
    run.state.slide_count = c.slides;
    show_status_screen(run.state);
    // The blank before the digits comes from count_text; the label passed to print_centered_line
    // ends at the colon.
    expect_row(run.screen, 8, c.tray_column, "Number Of Slide Trays: " + std::to_string(c.trays), kInfoColours);
    expect_row(run.screen, 11, c.slide_column, "Total Number Of Slides In Slide Tray: " + std::to_string(c.slides),
               kInfoColours);
  }
}

TEST(StatusScreen, DescriptionRow) {
  // Two blanks stand in the middle, the last of the label and the first of the replacement text.
  // The 12 and 39 characters make 51, which start at column 14.
  const std::string too_long = " NEW SLIDE:  SLIDE DESCRIPTION TO LONG TO DISPLAY! ";
  // The limit is 78 characters with the label's 12 and the added blank: 65 letters fill it
  // exactly, 66 are replaced. The first character goes even when it is no blank, so "X" leaves
  // nothing but the added blank and "Xmas" shows as "mas".
  struct Case {
    std::string description, line;
    int column;
  } cases[] = {
      {"X", " NEW SLIDE:  ", 34},
      {"", " NEW SLIDE:  ", 34},
      {"Xmas", " NEW SLIDE: mas ", 32},
      {" " + std::string(65, 'd'), " NEW SLIDE: " + std::string(65, 'd') + " ", 1},
      {" " + std::string(66, 'd'), too_long, 14},
      {" " + std::string(69, 'd'), too_long, 14},
      {" " + std::string(79, 'd'), too_long, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("description of " + std::to_string(c.description.size()) + " characters");
    FakeRun run;
    fill_typical(run.state);
    run.state.slide_description = c.description;
    show_status_screen(run.state);
    expect_row(run.screen, 15, c.column, c.line, kSlideColours);
    // Past the label's 12 characters the line is the display form, and the run keeps the
    // replacement text too when the description was too long.
    EXPECT_EQ(run.state.slide_description, c.line.substr(12));
    EXPECT_EQ(run.screen.row_text(18), "    " + std::string(72, '\xB1')) << "the run went on";
  }
}

TEST(StatusScreen, LongPathsAreShortenedInTheMiddle) {
  struct Case {
    int row;
    std::string label;
    std::string RunState::*field;
  } cases[] = {
      {9, "Current Slide Tray: ", &RunState::tray_path},
      {10, "Destination For Slide: ", &RunState::destination},
      {12, "Current DAT File: ", &RunState::state_file_path},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // For the tray line, with a label of 20, this is 58: a path of that length fills the line from
    // column 1 and is not shortened.
    size_t fits = 78 - c.label.size();
    std::string exact = "C:\\" + std::string(fits - 3, 'E');
    std::string head = "C:\\FIRST\\";
    std::string tail = "\\LAST.TRY";
    std::string long_path = head + std::string(200, 'M') + tail;

    FakeRun run;
    fill_typical(run.state);
    run.state.*c.field = exact;
    show_status_screen(run.state);
    expect_row(run.screen, c.row, 1, c.label + exact, kInfoColours);

    FakeRun longer;
    fill_typical(longer.state);
    longer.state.*c.field = long_path;
    show_status_screen(longer.state);
    std::string line = text_at(longer.screen, c.row, 1, 78);
    // The text was read from this same row, so this call checks the colours and that columns 79
    // and 80 are blank; the expectations after it check the text.
    expect_row(longer.screen, c.row, 1, line, kInfoColours);
    // With the label of 20, the 78 columns leave 55 beside the dots: 27 characters of the start
    // and 28 of the end. Both the folder at the front and the name at the back fit within their
    // share.
    EXPECT_EQ(line.substr(0, c.label.size() + head.size()), c.label + head) << line;
    EXPECT_EQ(line.substr(78 - tail.size()), tail) << line;
    // Both cuts fall within the long run of M, so the dots have an M on either side.
    EXPECT_NE(line.find("M...M"), std::string::npos) << line;
    EXPECT_EQ(longer.state.*c.field, long_path) << "only the display is shortened";
    EXPECT_EQ(longer.screen.row_text(18), "    " + std::string(72, '\xB1'));
  }
}

// UTF-8 text is measured in characters for the row-15 limit, the centring
// and the shortening of long paths; é and É are shown as the code page's
// glyphs 82h and 90h, a character the code page lacks as itself.
TEST(StatusScreen, UTF8TextIsMeasuredInCharacters) {
  std::string e_acute = "\u00E9";
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  const std::string too_long = " NEW SLIDE:  SLIDE DESCRIPTION TO LONG TO DISPLAY! ";
  // 65 accented letters take 130 bytes and still fit, as 12, 65 and the added blank make 78
  // characters. In the third case the first letter goes whole, both of its bytes.
  struct Case {
    std::string description;
    std::string line;  // as code page bytes
    int column;
    std::string form;  // the display form kept in the run
  } cases[] = {
      {" " + times(e_acute, 65), " NEW SLIDE: " + std::string(65, '\x82') + " ", 1, times(e_acute, 65) + " "},
      {" " + times(e_acute, 66), too_long, 14, too_long.substr(12)},
      {e_acute + "tat", " NEW SLIDE: tat ", 32, "tat "},
      {" caf" + e_acute, " NEW SLIDE: caf\x82 ", 32, "caf" + e_acute + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    FakeRun run;
    fill_typical(run.state);
    run.state.slide_description = c.description;
    show_status_screen(run.state);
    expect_row(run.screen, 15, c.column, c.line, kSlideColours);
    EXPECT_EQ(run.state.slide_description, c.form);
  }

  FakeRun dash;
  fill_typical(dash.state);
  dash.state.slide_description = " \u2014 x";
  show_status_screen(dash.state);
  // The label fills columns 32 to 43, so the dash is at 44, a blank at 45 and the x at 46.
  EXPECT_EQ(dash.screen.cell(15, 44).wide, U'\u2014') << "\" NEW SLIDE: \u2014 x \" starts at column 32";
  EXPECT_EQ(dash.screen.cell(15, 43).ch, ' ');
  EXPECT_EQ(dash.screen.cell(15, 46).ch, 'x');

  FakeRun path;
  fill_typical(path.state);
  std::string tail = "\\" + times("\u00C9", 8) + ".TRY";
  path.state.tray_path = "C:\\" + times("\u00C9", 100) + tail;
  show_status_screen(path.state);
  std::string line = text_at(path.screen, 9, 1, 78);
  expect_row(path.screen, 9, 1, line, kInfoColours);
  // The name at the end is 13 characters but 21 bytes. It lies within the 28 characters kept of
  // the end, and each letter comes out as a single cell.
  EXPECT_EQ(line.substr(line.size() - 13), "\\" + std::string(8, '\x90') + ".TRY") << "cut by characters";
  EXPECT_NE(line.find("\x90...\x90"), std::string::npos) << line;
}

TEST(PrintCenteredLine, ColumnRoundsHalvesToEven) {
  // Half of the free columns, a half going to the even neighbour: 51 leaves 14.5 and goes down to
  // 14, while 53 leaves 13.5 and goes up to 14.
  struct Case {
    size_t length;
    int column;
  } cases[] = {{51, 14}, {53, 14}, {55, 12}, {77, 2}, {78, 1}, {1, 40}, {24, 28}};
  for (const auto& c : cases) {
    FakeRun run;
    run.screen.set_colours(15, 3);
    std::string line = "L" + std::string(c.length - 1, '-');
    // Splits the line between label and value to show that the sum of the two is centred. A length
    // of 1 gives an empty label.
    print_centered_line(run.state, 9, line.substr(0, c.length / 2), line.substr(c.length / 2));
    expect_row(run.screen, 9, c.column, line, kInfoColours);
    EXPECT_EQ(run.screen.cursor_row(), 10) << "length " << c.length;
    EXPECT_EQ(run.screen.cursor_column(), 1) << "length " << c.length;
  }
}

// 7 and 72 characters make 79. The cursor is placed before anything is printed, and that step
// fails, so the row stays blank; paths avoid this by being shortened first.
TEST(PrintCenteredLine, ALineWiderThan78FailsAndPrintsNothing) {
  FakeRun run;
  EXPECT_THROW(print_centered_line(run.state, 9, "Label: ", std::string(72, 'x')), Failure);
  EXPECT_EQ(run.screen.row_text(9), "");
}

// Where the cursor and the colours are after a step, and whether it failed.
struct Layout {
  bool failed;
  int row, column;
  uint8_t attr;
  bool operator==(const Layout&) const = default;
};

Layout layout_after(Screen& screen, const std::function<void()>& step) {
  bool failed = false;
  // A Failure is an expected outcome here and becomes part of the result; other exceptions pass
  // through and fail the test. The cursor and colours are read afterwards, so a failed step is
  // compared by where it left them.
  try {
    step();
  } catch (const Failure&) {
    failed = true;
  }
  return {failed, screen.cursor_row(), screen.cursor_column(), screen.attribute()};
}

// The screen's cells, the whole of them.
std::vector<Cell> cells_of(const Screen& screen) {
  std::vector<Cell> cells;
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kCols; ++column) cells.push_back(screen.cell(row, column));
  return cells;
}

// The glyphs of a line made one by one: the label a glyph a byte, then the
// value as shown_glyphs reads it, shortened in the middle when asked to.
Glyphs glyph_by_glyph(std::string_view label, std::string_view value, bool fitted) {
  Glyphs line = code_page_glyphs(label);
  size_t length = shown_length(value);
  // Without shortening, the line may come out longer than 78. That is wanted: printing it must
  // then fail just as the code under test does.
  if (!fitted || label.size() + length <= 78) {
    Glyphs all = shown_glyphs(value);
    line.insert(line.end(), all.begin(), all.end());
    return line;
  }
  // The same split as in print_fitted_line, where an odd character goes to the end: a label of 20
  // leaves 55, so 27 and 28.
  size_t room = 78 - label.size() - 3, head = room / 2, tail = room - head;
  Glyphs first = shown_glyphs(value, 0, head), last = shown_glyphs(value, length - tail, tail);
  line.insert(line.end(), first.begin(), first.end());
  line.insert(line.end(), 3, Glyph{'.'});
  line.insert(line.end(), last.begin(), last.end());
  return line;
}

std::string times(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Code page text is printed straight from its bytes and, on a screen that
// keeps only its layout, only counted; UTF-8 text goes through glyphs. Both
// must give the cells, the cursor and the failures that printing the line
// glyph by glyph gives. Control bytes are a cell each, not moves.
struct TextCase {
  const char* name;
  std::string text;
};
// The lengths are set for the 7 characters of "Label: ": 71 more fill the 78 columns and 72 are
// one too many. The NUL case gives its length, as the text would otherwise stop at the NUL. A lone
// C3h makes the whole text invalid, so the 35 letters after it count as 70 bytes.
const TextCase kValues[] = {
    {"empty", ""},
    {"ASCII that fills the line", std::string(71, 'a')},
    {"ASCII a character too long", std::string(72, 'a')},
    {"control bytes that fill the line", "\t\x1b[31m\r\n\b\a" + std::string(61, 'c')},
    {"control bytes a character too long", "\t\x1b[31m\r\n\b\a" + std::string(62, 'c')},
    {"a NUL", std::string("a\0b", 3)},
    {"code page bytes that fill the line", "\x82\xB1\xC9\xCD" + std::string(67, 'p')},
    {"code page bytes a character too long", "\x82\xB1\xC9\xCD" + std::string(68, 'p')},
    {"UTF-8 that fills the line in characters", times("\u00E9", 71)},
    {"UTF-8 a character too long", times("\u00E9", 72)},
    {"UTF-8 the code page lacks", times("\u2014", 35) + "\x1b" + times("\u65E5", 35)},
    {"UTF-8 after 70 ASCII", std::string(70, 'a') + "\u00E9"},
    {"invalid UTF-8 is code page, a byte a character", "\xC3" + times("\u00E9", 35)},
    {"invalid UTF-8 a byte too long", "\xC3" + times("\u00E9", 35) + "x"},
};

TEST(PrintCenteredLine, BytesAndGlyphsLayTheSameLine) {
  const std::string label = "Label: ";
  for (const auto& c : kValues) {
    SCOPED_TRACE(c.name);
    FakeRun drawn;
    drawn.screen.set_colours(15, 3);
    Layout got = layout_after(drawn.screen, [&] { print_centered_line(drawn.state, 9, label, c.text); });

    Screen reference;
    reference.set_colours(15, 3);
    Glyphs line = glyph_by_glyph(label, c.text, false);
    EXPECT_EQ(got, layout_after(reference, [&] { reference.print_centred_line(9, line); }));
    // Compared after a failure as well: a line that is too long must leave all cells as they were.
    EXPECT_EQ(cells_of(drawn.screen), cells_of(reference));

    // This screen keeps no cells worth comparing, so only its cursor, colours and failure are held
    // against those of the drawn one.
    Screen layout;
    layout.keep_layout_only();
    layout.set_colours(15, 3);
    RunState state(drawn.drives, drawn.channels, layout, drawn.commands);
    EXPECT_EQ(layout_after(layout, [&] { print_centered_line(state, 9, label, c.text); }), got);
  }
}

// The status screen shown from a typical record changed by `set`, on the
// screen of `drawn` and on one that keeps only its layout, which must end
// alike; `check` is given the layout-only record after it is shown.
Layout show_drawn_and_laid_out(FakeRun& drawn, const std::function<void(RunState&)>& set,
                               const std::function<void(const RunState&)>& check = {}) {
  fill_typical(drawn.state);
  set(drawn.state);
  Layout got = layout_after(drawn.screen, [&] { show_status_screen(drawn.state); });
  Screen layout;
  layout.keep_layout_only();
  RunState state(drawn.drives, drawn.channels, layout, drawn.commands);
  // Filled anew and not copied from the drawn record, whose description is already in its display
  // form; showing that again would cut off another character.
  fill_typical(state);
  set(state);
  EXPECT_EQ(layout_after(layout, [&] { show_status_screen(state); }), got);
  // The check may be left out, and calling an empty function would throw.
  if (check) check(state);
  return got;
}

// The same for the paths, shortened in the middle, and for descriptions,
// through the whole status screen.
TEST(StatusScreen, BytesAndGlyphsLayTheSameScreen) {
  std::vector<TextCase> paths(std::begin(kValues), std::end(kValues));
  // Four copies and a backslash: 71 characters become 285, so these paths are cut in the middle,
  // while the short ones, such as the 13 characters made from the NUL case, still fit. The lone
  // byte keeps its path invalid as UTF-8.
  for (const auto& c : kValues) paths.push_back({c.name, c.text + c.text + c.text + "\\" + c.text});
  for (const auto& c : paths) {
    SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.text.size()) + " bytes");
    FakeRun drawn;
    Layout got = show_drawn_and_laid_out(drawn, [&](RunState& state) { state.tray_path = c.text; });
    // The text that makes print_centered_line fail does not fail here, since a path is shortened
    // to fit.
    EXPECT_FALSE(got.failed);

    Screen reference;
    reference.set_colours(15, 3);
    reference.print_centred_line(9, glyph_by_glyph("Current Slide Tray: ", c.text, true));
    for (int column = 1; column <= Screen::kCols; ++column)
      EXPECT_EQ(drawn.screen.cell(9, column), reference.cell(9, column)) << "column " << column;
  }
  for (const auto& c : kValues) {
    SCOPED_TRACE(std::string("description: ") + c.name);
    FakeRun drawn;
    show_drawn_and_laid_out(
        drawn, [&](RunState& state) { state.slide_description = c.text; },
        [&](const RunState& state) { EXPECT_EQ(state.slide_description, drawn.state.slide_description); });

    Screen reference;
    reference.set_colours(15, 1);
    // Made from the description as the run keeps it after showing, already cut or replaced, so it
    // fits without shortening.
    reference.print_centred_line(15, glyph_by_glyph(" NEW SLIDE: ", drawn.state.slide_description, false));
    for (int column = 1; column <= Screen::kCols; ++column)
      EXPECT_EQ(drawn.screen.cell(15, column), reference.cell(15, column)) << "column " << column;
  }
}

TEST(StatusScreen, AnInterpreterThatCannotStartFailsTheStep) {
  FakeRun run;
  fill_typical(run.state);
  // The result type has to be written out because the function has no return statement; fail
  // leaves it by throwing.
  run.commands.on_run = [](const std::string&) -> int { fail("cannot start the interpreter"); };
  EXPECT_THROW(show_status_screen(run.state), Failure);
  // The default message comes back at the end of show_status_screen, which is not reached, so the
  // screen message stays for the failure to be reported with.
  EXPECT_EQ(run.state.error_message, messages::kScreen);
}

using test::cpu_seconds;

// On a terminal the bar pauses after each of its 73 steps, 20 ms each, with
// the step already drawn; the pauses are counted, not timed.
TEST(StatusScreen, TheBarPausesAfterEachStepOnATerminal) {
  FakeRun run;
  int sink = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(sink, 0);
  std::vector<std::chrono::milliseconds> pauses;
  std::vector<std::string> bar_at_pause;
  // The screen needs the clock when it is made, and the clock's function needs the screen. The
  // pointer breaks the circle; it must be set before the first pause, as that is when it is
  // followed.
  Screen* drawn = nullptr;
  CountingClock clock([&](std::chrono::milliseconds pause) {
    pauses.push_back(pause);
    bar_at_pause.push_back(drawn->row_text(18));
  });
  Screen screen(std::make_unique<Terminal>(written_to(sink)), clock);
  drawn = &screen;
  RunState state(run.drives, run.channels, screen, run.commands);
  fill_typical(state);

  show_status_screen(state);
  ::close(sink);

  ASSERT_EQ(pauses.size(), 73u);
  // 1500 ms divided by 73 in whole milliseconds is 20, so the whole bar takes 1460 ms and not
  // 1500.
  for (auto pause : pauses) EXPECT_EQ(pause, std::chrono::milliseconds(20));
  // The first step draws no cell and pauses all the same; the second draws one at column 5.
  EXPECT_EQ(bar_at_pause.front(), "");
  EXPECT_EQ(bar_at_pause[1], "    \xB1");
  EXPECT_EQ(bar_at_pause.back(), "    " + std::string(72, '\xB1'));
}

// The real sleep: the bar takes its 1.46 s asleep, not spinning. Only a
// lower bound on the time, so a slow machine cannot fail it.
TEST(StatusScreen, TheBarSleepsOnATerminal) {
  FakeRun run;
  int sink = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(sink, 0);
  // No clock is passed, unlike in the test above, so the pauses really take their time.
  Screen screen(std::make_unique<Terminal>(written_to(sink)));
  RunState state(run.drives, run.channels, screen, run.commands);
  fill_typical(state);

  auto start = std::chrono::steady_clock::now();
  double cpu_start = cpu_seconds();
  show_status_screen(state);
  double cpu = cpu_seconds() - cpu_start;
  double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ::close(sink);

  EXPECT_GT(elapsed, 1.3);
  // A wait that spun would use close to the full 1.46 s of processor time.
  EXPECT_LT(cpu, 0.2) << "the wait sleeps";
  RecordProperty("bar_seconds", std::to_string(elapsed));
  RecordProperty("bar_cpu_seconds", std::to_string(cpu));
}

TEST(StatusScreen, WithoutATerminalThereIsNoWait) {
  FakeRun run;
  int pauses = 0;
  CountingClock clock([&](std::chrono::milliseconds) { ++pauses; });
  // A null terminal makes the bar draw its last step alone. That step still asks the screen to
  // wait once, so a count of 0 also shows that such a screen does not hand the pause to its clock.
  Screen screen(nullptr, clock);
  RunState state(run.drives, run.channels, screen, run.commands);
  fill_typical(state);
  show_status_screen(state);
  EXPECT_EQ(pauses, 0) << "the bar alone would take 1.5 s";
}

}  // namespace
}  // namespace kestrel
