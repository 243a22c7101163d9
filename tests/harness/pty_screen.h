// Runs a program on a pseudo-terminal and reads back the screen it drew.
//
// The program's output is fed through libvterm, so tests see what a user
// would see on a real ANSI terminal: characters, PC colour numbers, blink,
// cursor position and visibility, rather than raw escape sequences.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrel::test {

// A colour as the terminal holds it: an ANSI palette index (0..255), the
// terminal default, or a direct RGB colour (index -1).
struct CellColour {
  bool is_default = true;
  int index = -1;
  bool operator==(const CellColour&) const = default;
};

struct ScreenCell {
  std::u32string chars{};  // U"" for a cell nothing was written to
  int width = 1;           // 2 for a double-width glyph, 0 for the cell it covers
  int fg = 7;              // PC colour 0..15; 7 for the default, -1 if not a palette 0..15 colour
  int bg = 0;              // PC colour 0..15; 0 for the default, -1 if not a palette 0..15 colour
  bool blink = false;
  bool bold = false;
  bool reverse = false;
  CellColour ansi_fg;  // fg and bg exactly as the terminal reports them
  CellColour ansi_bg;
  bool operator==(const ScreenCell&) const = default;
};

struct Screen {
  int rows = 0;
  int cols = 0;
  std::vector<ScreenCell> cells{};  // row-major
  int cursor_row = 1;               // 1-based
  int cursor_col = 1;
  bool cursor_visible = true;

  // 1-based; throws std::out_of_range outside the screen.
  ScreenCell cell(int row, int col) const;
  // UTF-8, empty cells read as spaces, trailing spaces trimmed.
  std::string row_text(int row) const;
  // The characters of `count` cells from row, col on, in UTF-8, one per
  // cell (empty cells read as spaces), so a text can be checked cell by cell.
  std::string cells_text(int row, int col, int count) const;
};

// The screen as it stood when the program finished, plus how it finished.
struct PtyRun : Screen {
  int exit_status = -1;  // exit code, or 128 + signal number
  bool timed_out = false;
  std::string raw_output{};  // every byte the program wrote to the terminal
  // The screen the first time the program went quiet (see PtyOptions), or the
  // final screen if it never did. Useful when the program clears on exit.
  Screen settled{};
  // How much of raw_output had been written when each resize was made.
  std::vector<size_t> output_at_resize{};
};

struct PtyOptions {
  std::vector<std::string> argv{};  // argv[0] is searched for in PATH if it has no '/'
  std::vector<std::string> env{};   // whole environment as "K=V"; empty inherits ours
  std::string cwd{};                // empty keeps ours
  int rows = 25;
  int cols = 80;
  double timeout_seconds = 20;
  // The program counts as settled once it has written nothing for this long,
  // counting from its start or its latest output. A program that never stops
  // writing never settles.
  // Input is typed and while_running is called at that moment, as a user
  // would act only after the screen has been drawn.
  double settle_seconds = 0.2;
  // When set, the program counts as settled only after it has written this
  // text: a prompt, say, rather than a pause that comes earlier.
  std::string settle_after{};
  std::string input{};                         // bytes typed once settled
  std::function<void(pid_t)> while_running{};  // called once, once settled
  // Size changes, each `after_seconds` from the start: the pseudo-terminal
  // and the emulated terminal take the new size, as a window resized by
  // its user does, and the program gets SIGWINCH.
  struct Resize {
    double after_seconds;
    int rows;
    int cols;
  };
  std::vector<Resize> resizes{};
};

// Starts the program, waits for it to exit (killing it with SIGKILL after the
// timeout) and returns the final screen. Queries such as Device Status Report
// get no answer.
PtyRun run_on_pty(const PtyOptions& options);

// One row's text and attribute runs, for failure messages.
std::string describe_row(const Screen& screen, int row);
std::string describe_cell(const ScreenCell& cell);

}  // namespace kestrel::test
