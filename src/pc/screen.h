// The PC colour text screen: 80 columns by 25 rows of cells, each a code page
// 437 byte (or a character the code page lacks, from UTF-8 text) and a PC
// attribute (foreground in bits 0-3, background in bits 4-6, blink in bit
// 7), with a cursor and the current colours. Rows and columns
// count from 1. Output passing column 80 wraps to the next row; output passing
// row 25 scrolls the screen up a row. When a terminal is attached, the changes
// are drawn on it at every flush; without one the screen is only a model,
// and where nobody reads that model its cells are not even written: only
// the cursor and the colours are kept, so every decision of the layout (a
// line too long to centre, a wrap, a scroll) is made as on a terminal.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "host/clock.h"
#include "pc/shown_text.h"

namespace kestrel {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  char32_t wide = 0;  // a character the code page lacks; ch is then a question mark
  bool operator==(const Cell&) const = default;
};

class Terminal;

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  using Cells = std::array<Cell, kRows * kCols>;

  Screen();
  // Its pauses are slept on `clock`.
  explicit Screen(std::unique_ptr<Terminal> terminal, Clock& clock = host_clock());
  ~Screen();

  // Foreground 0-15, or 16-31 for (number - 16) blinking; background 0-7.
  void set_colours(int foreground, int background);
  // Blanks in the current colours; the cursor goes to row 1, column 1.
  void clear_screen();
  // A position off the screen is a failure.
  void move_cursor(int row, int column);
  // The cursor goes to `row`, with as many columns left of `width` columns as
  // right of them; a half column goes to the even side. A width that leaves
  // no such column on the screen is a failure.
  void centre_cursor(int row, size_t width);
  // Every byte is shown as its glyph; the cursor stays after the text.
  void print(std::string_view text) {
    // Without cells, text that fits the row only moves the cursor: the slide
    // check prints five pieces for each slide, the status screen a dozen.
    if (!cells_kept_ && !pending_wrap_ && text.size() < static_cast<size_t>(kCols - col_ + 1))
      col_ += static_cast<int>(text.size());
    else
      print_cells(text);
  }
  // print(), then the cursor goes to column 1 of the next row.
  void print_line(std::string_view text);
  // print_line on `row`, with as many columns left of the text as right of
  // it; a half column goes to the even side.
  void print_centred_line(int row, std::string_view text);
  // The same for text already read into glyphs (see shown_text.h).
  void print(const Glyphs& text);
  void print_line(const Glyphs& text);
  void print_centred_line(int row, const Glyphs& text);
  // What a child process prints: CR, LF (which also returns the carriage),
  // BS and TAB move the cursor, BEL is ignored, every other byte is a glyph.
  void write_teletype(std::string_view bytes);

  // Draws the changes on the terminal, in one write.
  void flush();
  // Flushes, then sleeps; without a terminal nobody is watching, so no wait.
  void wait(std::chrono::milliseconds duration);
  // Leaves the terminal with its cursor where the screen's is, attributes
  // reset and the cursor visible. The display itself stays.
  void release_terminal();

  bool on_terminal() const { return terminal_ != nullptr; }
  // For a screen no terminal will show and nobody reads: from now on the
  // cells are left as they are, and the cursor and colours alone move.
  void keep_layout_only() { cells_kept_ = terminal_ != nullptr; }
  // Whether what is printed is kept in the cells, not only where it goes.
  bool keeps_cells() const { return cells_kept_; }
  const Cell& cell(int row, int column) const { return cells_[(row - 1) * kCols + (column - 1)]; }
  int cursor_row() const { return row_; }
  int cursor_column() const { return col_; }
  uint8_t attribute() const { return attr_; }
  // The bytes of one row, trailing blanks dropped.
  std::string row_text(int row) const;

 private:
  void print_cells(std::string_view text);
  void put(Glyph glyph);
  void line_feed();
  // The cursor moves as `count` cells printed move it; the cells stay.
  void advance(size_t count);

  Cells cells_;
  int row_ = 1;
  int col_ = 1;
  bool pending_wrap_ = false;
  bool cells_kept_ = true;
  uint8_t attr_ = 0x07;
  Clock* clock_;
  std::unique_ptr<Terminal> terminal_;
};

}  // namespace kestrel
