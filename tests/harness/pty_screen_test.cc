// Tests of the pty harness itself, driven by /bin/sh printing known escape
// sequences, so that screen tests of kestrel can trust what it reports.
#include "pty_screen.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrel::test {
namespace {

// Each test gives shell a script, or print a byte string, and compares the PtyRun that run_on_pty
// returns with literal values. Every run starts afresh, so a size, input or environment that a
// test needs goes in through PtyOptions. shell takes the options by value and sets argv itself:
// the caller's other fields are kept, while an argv set by the caller is overwritten. Rows and
// columns count from 1, and a run that sets no size gets 25 by 80.
PtyRun shell(const std::string& script, PtyOptions options = {}) {
  options.argv = {"/bin/sh", "-c", script};
  return run_on_pty(options);
}

// Prints the bytes exactly, with no shell escape processing.
PtyRun print(const std::string& bytes) {
  // The word sh fills $0, so the bytes arrive as $1; as the argument of %s rather than the format,
  // their % signs and backslashes stay as they are.
  return run_on_pty({.argv = {"/bin/sh", "-c", "printf '%s' \"$1\"", "sh", bytes}});
}

std::string screen_dump(const Screen& screen) {
  std::string dump;
  for (int row = 1; row <= screen.rows; ++row) dump += screen.row_text(row) + "\n";
  return dump;
}

TEST(PtyScreenText, RowsReadBackWhereTheyWereWritten) {
  struct Case {
    std::string bytes;
    int row;
    std::string text;
  } cases[] = {
      {"\033[5;10Hhello", 5, "         hello"},
      {"one\ntwo", 2, "two"},  // the pty turns \n into \r\n
      {"\033[25;78Hend", 25,
       "                                                                             end"},
      {"abc  \033[1;10H ", 1, "abc"},  // trailing blanks are trimmed
  };
  // The first case puts the h in column 10, so nine blanks must come before it; the third fills
  // columns 78 to 80 of the last row, which must not scroll the screen.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    PtyRun run = print(c.bytes);
    EXPECT_EQ(run.row_text(c.row), c.text) << screen_dump(run);
  }
}

TEST(PtyScreenText, OnlyWrittenRowsHaveText) {
  PtyRun run = print("\033[5;10Hhello");
  EXPECT_EQ(run.rows, 25);
  EXPECT_EQ(run.cols, 80);
  for (int row = 1; row <= 25; ++row)
    if (row != 5) {
      EXPECT_EQ(run.row_text(row), "") << "row " << row;
    }
  EXPECT_EQ(run.cell(5, 10).chars, U"h");
  EXPECT_EQ(run.cell(5, 9).chars, U"") << "untouched cells are empty, not spaces";
}

TEST(PtyScreenText, GlyphsAreDecodedFromUtf8) {
  struct Case {
    std::string bytes;
    int col;
    std::u32string chars;
  } cases[] = {
      {"«▒", 1, U"«"},
      {"«▒", 2, U"▒"},
      {"a b", 2, U" "},
      {"e\u0301x", 1, U"e\u0301"},  // a combining mark shares its base's cell
      {"e\u0301x", 2, U"x"},
      {"中x", 2, U""},  // covered by the double-width glyph before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(print(c.bytes).cell(1, c.col).chars, c.chars);
  }
  EXPECT_EQ(print("«▒").row_text(1), "«▒");
  // The second cell of 中 is empty but adds no space, unlike a cell that nothing was written to.
  EXPECT_EQ(print("中x").row_text(1), "中x");
  // Read cell by cell: "Café —" is six cells from column 3.
  EXPECT_EQ(print("  Caf\u00E9 \u2014 x").cells_text(1, 3, 6), "Caf\u00E9 \u2014");
  // cells_text does not trim: columns 3 and 4 were never written and still read as two spaces.
  EXPECT_EQ(print("ab").cells_text(1, 1, 4), "ab  ");
}

TEST(PtyScreenText, CellsOutsideTheScreenAreRejected) {
  PtyRun run = print("x");
  EXPECT_THROW(run.cell(0, 1), std::out_of_range);
  EXPECT_THROW(run.cell(1, 81), std::out_of_range);
  EXPECT_THROW(run.cell(26, 1), std::out_of_range);
  EXPECT_THROW(run.row_text(26), std::out_of_range);
  EXPECT_NO_THROW(run.cell(25, 80));
}

// The SGR numbers follow ANSI order, red 1 and blue 4, while fg and bg use PC order, blue 1 and
// red 4: 34;41 must come back as fg 1, bg 4, and 93 as 14. 37;40 and a plain reset both give 7 on
// 0, so the two default flags alone tell them apart.
TEST(PtyScreenColour, SgrMapsToPcColoursAndAttributes) {
  struct Case {
    std::string sgr;
    int fg, bg;
    bool blink, bold;
    bool default_fg, default_bg;
  } cases[] = {
      {"0;5;93;45", 14, 5, true, false, false, false},
      {"0;97;44", 15, 1, false, false, false, false},
      {"0;34;41", 1, 4, false, false, false, false},
      {"0;36;43", 3, 6, false, false, false, false},
      {"0;32;1", 2, 0, false, true, false, true},
      {"0;90;47", 8, 7, false, false, false, false},
      {"0;37;40", 7, 0, false, false, false, false},
      {"0", 7, 0, false, false, true, true},
      {"0;101", 7, 12, false, false, true, false},
      {"0;38;2;1;2;3", -1, 0, false, false, false, true},
  };
  // One case per row, so a single run covers the table.
  std::string bytes;
  int row = 1;
  // Every sgr starts with 0, which clears what the case before it set; the ten cases fit in the 25
  // rows.
  for (const Case& c : cases) bytes += "\033[" + std::to_string(row++) + ";1H\033[" + c.sgr + "mX";
  PtyRun run = print(bytes + "\033[0m");

  row = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE("SGR " + c.sgr + "\n" + describe_row(run, row));
    // row moves on here and no earlier, since the trace above describes the current row.
    ScreenCell cell = run.cell(row++, 1);
    EXPECT_EQ(cell.chars, U"X");
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.blink, c.blink);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.ansi_fg.is_default, c.default_fg);
    EXPECT_EQ(cell.ansi_bg.is_default, c.default_bg);
  }
}

TEST(PtyScreenColour, DescribeRowListsAttributeRuns) {
  // Columns 1-2 and 5-80 look alike but are listed apart, as a run covers neighbouring cells only.
  PtyRun run = print("\033[2;3H\033[0;5;93;45mhi\033[0m");
  EXPECT_EQ(describe_row(run, 2),
            "row 2: \"  hi\"\n"
            "  cols 1-2: fg default bg default\n"
            "  cols 3-4: fg 14 bg 5 blink\n"
            "  cols 5-80: fg default bg default\n");
  EXPECT_EQ(describe_cell(run.cell(2, 3)), "\"h\" fg 14 bg 5 blink");
}

TEST(PtyScreenCursor, PositionAndVisibility) {
  struct Case {
    std::string bytes;
    int row, col;
    bool visible;
  } cases[] = {
      {"", 1, 1, true},
      {"abc", 1, 4, true},
      {"\033[10;20H", 10, 20, true},
      {"\033[25;80HX", 25, 80, true},  // writing the last column does not wrap yet
      {"\033[?25l", 1, 1, false},
      {"\033[?25l\033[?25h", 1, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    PtyRun run = print(c.bytes);
    EXPECT_EQ(run.cursor_row, c.row);
    EXPECT_EQ(run.cursor_col, c.col);
    EXPECT_EQ(run.cursor_visible, c.visible);
  }
}

TEST(PtyScreenTerminal, WindowSizeReachesTheProgram) {
  struct Case {
    int rows, cols;
  } cases[] = {{25, 80}, {30, 100}, {10, 40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols));
    PtyRun run = shell("stty size", {.rows = c.rows, .cols = c.cols});
    // stty size prints the rows first, then the columns.
    EXPECT_EQ(run.row_text(1), std::to_string(c.rows) + " " + std::to_string(c.cols));
    EXPECT_EQ(run.rows, c.rows);
    EXPECT_EQ(run.cols, c.cols);
    EXPECT_NO_THROW(run.cell(c.rows, c.cols));
  }
}

// The half-second pause gives a reply time to arrive and be echoed before the shell exits; without
// it, one could come too late to be seen.
TEST(PtyScreenTerminal, StatusQueriesGetNoReply) {
  // A reply would be echoed by the pty and show up before "ok".
  PtyRun run = shell("printf '\\033[6n'; sleep 0.5; printf ok");
  EXPECT_EQ(run.row_text(1), "ok") << screen_dump(run);
  EXPECT_EQ(run.exit_status, 0);
}

TEST(PtyScreenTerminal, AlternateScreenIsLeftOnExit) {
  // read holds the program on the alternate screen until the \r is typed, which happens once it
  // has settled; so settled catches the drawing, while the final screen is the main one, where
  // nothing was drawn.
  PtyRun run = shell("printf '\\033[?1049h\\033[2J\\033[Hdrawn'; read x; printf '\\033[?1049l'",
                     {.input = "\r"});
  EXPECT_EQ(run.settled.row_text(1), "drawn");
  EXPECT_EQ(run.row_text(1), "");
}

TEST(PtyScreenTerminal, ScrolledOutputIsReadToTheEnd) {
  PtyRun run = shell("i=0; while [ $i -lt 2000 ]; do echo line $i; i=$((i+1)); done");
  EXPECT_EQ(run.row_text(1), "line 1976");
  EXPECT_EQ(run.row_text(24), "line 1999");
  EXPECT_EQ(run.cursor_row, 25);
}

TEST(PtyScreenInput, TypedAfterTheProgramSettles) {
  // Typed any earlier, the input would be echoed before echo is switched off.
  PtyRun run = shell("sleep 0.1; stty -echo; printf ready; read line; printf '|%s' \"$line\"",
                     {.settle_seconds = 0.5, .input = "abc\r"});
  EXPECT_EQ(run.row_text(1), "ready|abc") << screen_dump(run);
  EXPECT_EQ(run.settled.row_text(1), "ready");
}

TEST(PtyScreenInput, EchoedLikeAUserTypedIt) {
  PtyRun run = shell("read line; printf 'got:%s' \"$line\"", {.input = "abc\r"});
  EXPECT_EQ(run.row_text(1), "abc");
  EXPECT_EQ(run.row_text(2), "got:abc");
}

TEST(PtyScreenInput, LongInputDoesNotStall) {
  // 20,000 letters and a newline make the 20,001 bytes that head waits for. Raw mode matters: in
  // line mode the terminal caps the length of one line well below that, and the count would not be
  // reached.
  std::string input(20000, 'x');
  input += "\n";
  PtyRun run = shell("stty raw -echo; printf go; head -c 20001 | wc -c", {.input = input});
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.row_text(1), "go20001");
}

// The script prints ready after setting its trap, so a signal sent once that text has settled
// finds the handler in place. Status 5 shows that the handler ran; death by the signal would give
// 128 + 15 = 143. The sleeps are short because the shell runs a trap between commands, not during
// one.
TEST(PtyScreenInput, WhileRunningGetsTheLiveProcess) {
  int calls = 0;
  PtyRun run =
      shell("trap 'printf caught; exit 5' TERM; printf ready; while :; do sleep 0.05; done",
            {.while_running = [&](pid_t pid) {
              ++calls;
              kill(pid, SIGTERM);
            }});
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(run.exit_status, 5);
  EXPECT_EQ(run.row_text(1), "readycaught");
}

TEST(PtyScreenProcess, ExitStatusIsPassedOn) {
  struct Case {
    std::string script;
    int status;
  } cases[] = {
      {"exit 0", 0},
      {"exit 3", 3},
      {"kill -TERM $$", 128 + SIGTERM},
      {"kill -KILL $$", 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    PtyRun run = shell(c.script);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_FALSE(run.timed_out);
  }
}

// A non-empty env replaces the whole environment, so HOME must be missing and ${HOME-unset} prints
// its fallback.
TEST(PtyScreenProcess, EnvironmentAndDirectoryAreTheCallers) {
  PtyRun run = shell("printf '%s|%s|%s' \"$KESTREL_PROBE\" \"${HOME-unset}\" \"$(pwd)\"",
                     {.env = {"KESTREL_PROBE=hello"}, .cwd = "/tmp"});
  EXPECT_EQ(run.row_text(1), "hello|unset|/tmp");
}

// A program that cannot start still gives a PtyRun: the message is part of the terminal output and
// the status is 127, the one shells use for a command not found.
TEST(PtyScreenProcess, FailureToStartIsReported) {
  struct Case {
    PtyOptions options;
    std::string message;
  } cases[] = {
      {{.argv = {"/nonexistent/program"}}, "cannot run /nonexistent/program"},
      {{.argv = {"/bin/true"}, .cwd = "/nonexistent"}, "cannot chdir to /nonexistent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    PtyRun run = run_on_pty(c.options);
    EXPECT_EQ(run.exit_status, 127);
    EXPECT_NE(run.raw_output.find(c.message), std::string::npos) << run.raw_output;
  }
}

// The clock catches a run that reports a timeout yet waits for the sleep to end: the 20-second
// bound lies between the 0.5-second limit and the 30-second sleep.
TEST(PtyScreenProcess, TimeoutKillsTheProgram) {
  auto start = std::chrono::steady_clock::now();
  PtyRun run = shell("printf waiting; sleep 30", {.timeout_seconds = 0.5});
  EXPECT_TRUE(run.timed_out);
  EXPECT_EQ(run.exit_status, 128 + SIGKILL);
  EXPECT_EQ(run.row_text(1), "waiting");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the 30-second sleep held it up";
}

// The background sleep inherits the terminal. A run that waited for it, rather than for the shell,
// would reach the default 20-second timeout.
TEST(PtyScreenProcess, LeftoverDescendantsDoNotHoldUpTheRun) {
  auto start = std::chrono::steady_clock::now();
  PtyRun run = shell("sleep 30 & echo done");
  EXPECT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.row_text(1), "done");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the 30-second sleep held it up";
}

}  // namespace
}  // namespace kestrel::test
