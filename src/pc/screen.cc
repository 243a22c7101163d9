/*
 * Turns text, glyphs and a child process's output into cells and cursor moves. print_cells()
 * writes bytes in runs of up to a row, put() writes one glyph, and advance() only counts, for a
 * screen whose cells are not kept; all three must move the cursor alike. They share pending_wrap_,
 * which holds back the step to the next row until another glyph comes. Changes reach the terminal
 * through flush(), which wait() and release_terminal() call too.
 */
#include "pc/screen.h"

#include <algorithm>

#include "host/failure.h"
#include "pc/number_text.h"
#include "pc/terminal.h"

namespace kestrel {

Screen::Screen() : clock_(&host_clock()) {}
Screen::Screen(std::unique_ptr<Terminal> terminal, Clock& clock) : clock_(&clock), terminal_(std::move(terminal)) {}
// Defined here because the header only declares Terminal, and unique_ptr needs the whole type to
// delete it.
Screen::~Screen() = default;

void Screen::set_colours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 7)
    fail("colour out of range: " + std::to_string(foreground) + " on " + std::to_string(background));
  // For 30 on 5: 30 & 0x0F is 0x0E, 5 << 4 is 0x50, and blinking adds 0x80, together 0xDE.
  attr_ = static_cast<uint8_t>((foreground & 0x0F) | (background << 4) | (foreground >= 16 ? 0x80 : 0));
}

void Screen::clear_screen() {
  if (cells_kept_) cells_.fill(Cell{' ', attr_});
  row_ = col_ = 1;
  pending_wrap_ = false;
  if (terminal_) terminal_->note_clear(attr_);
}

void Screen::move_cursor(int row, int column) {
  if (row < 1 || row > kRows || column < 1 || column > kCols)
    fail("cursor position off the screen: " + std::to_string(row) + "," + std::to_string(column));
  row_ = row;
  col_ = column;
  pending_wrap_ = false;
}

void Screen::line_feed() {
  pending_wrap_ = false;
  col_ = 1;
  if (row_ < kRows) {
    ++row_;
    return;
  }
  if (!cells_kept_) return;
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), Cell{' ', attr_});
}

void Screen::put(Glyph glyph) {
  if (pending_wrap_) line_feed();
  if (cells_kept_) cells_[(row_ - 1) * kCols + (col_ - 1)] = Cell{glyph.ch, attr_, glyph.wide};
  // After column 80 the cursor stays there with the wrap pending, so 80 characters and a line end
  // take one row, not two.
  if (col_ < kCols)
    ++col_;
  else
    pending_wrap_ = true;
}

void Screen::advance(size_t count) {
  while (count > 0) {
    if (pending_wrap_) line_feed();
    size_t room = static_cast<size_t>(kCols - col_ + 1);
    // Strictly less, as text that just fills the row must leave the wrap pending. From column 75,
    // 10 cells use the 6 left, then 4 on the next row, ending at column 5.
    if (count < room) {
      col_ += static_cast<int>(count);
      return;
    }
    count -= room;
    col_ = kCols;
    pending_wrap_ = true;
  }
}

void Screen::print_cells(std::string_view text) {
  if (!cells_kept_) return advance(text.size());
  // As put() byte by byte, a row's worth at a time.
  while (!text.empty()) {
    if (pending_wrap_) line_feed();
    size_t room = static_cast<size_t>(kCols - col_ + 1);
    size_t n = std::min(room, text.size());
    Cell* cell = &cells_[(row_ - 1) * kCols + (col_ - 1)];
    const char* bytes = text.data();
    uint8_t attr = attr_;  // held apart, or each cell written would load it anew
    for (size_t i = 0; i < n; ++i) cell[i] = Cell{static_cast<uint8_t>(bytes[i]), attr};
    text.remove_prefix(n);
    if (n < room) {
      col_ += static_cast<int>(n);
    } else {
      col_ = kCols;
      pending_wrap_ = true;
    }
  }
}

void Screen::print(const Glyphs& text) {
  if (!cells_kept_) return advance(text.size());
  for (Glyph glyph : text) put(glyph);
}

void Screen::print_line(std::string_view text) {
  print(text);
  line_feed();
}

void Screen::print_line(const Glyphs& text) {
  print(text);
  line_feed();
}

namespace {

// The column that leaves as many columns left of `width` as right of it.
int centred_column(size_t width) { return round_half_even((Screen::kCols - static_cast<double>(width)) / 2.0); }

}  // namespace

// Width 78 gives column 1; width 79 gives 0.5, rounded to 0, which move_cursor() refuses.
void Screen::centre_cursor(int row, size_t width) { move_cursor(row, centred_column(width)); }

void Screen::print_centred_line(int row, std::string_view text) {
  centre_cursor(row, text.size());
  print_line(text);
}

void Screen::print_centred_line(int row, const Glyphs& text) {
  centre_cursor(row, text.size());
  print_line(text);
}

namespace {

bool moves_the_cursor(char c) { return c == '\r' || c == '\n' || c == '\b' || c == '\t' || c == '\a'; }

}  // namespace

void Screen::write_teletype(std::string_view bytes) {
  while (!bytes.empty()) {
    // A run of glyphs is printed as print() prints it, a row's worth at a time.
    size_t glyphs = 0;
    while (glyphs < bytes.size() && !moves_the_cursor(bytes[glyphs])) ++glyphs;
    print(bytes.substr(0, glyphs));
    bytes.remove_prefix(glyphs);
    if (bytes.empty()) return;
    char c = bytes.front();
    bytes.remove_prefix(1);
    switch (c) {
      case '\r':
        col_ = 1;
        pending_wrap_ = false;
        break;
      case '\n':
        line_feed();
        break;
      case '\b':
        // With a wrap pending the cursor still stands on the last cell written, column 80, so only
        // the wrap is dropped.
        if (col_ > 1 && !pending_wrap_) --col_;
        pending_wrap_ = false;
        break;
      case '\t':
        // Writes at least one blank, then goes on to column 9, 17 and so on: from column 12, five
        // blanks. Past column 73 no stop is left, and the pending wrap ends the loop.
        do put(Glyph{' '});
        while (!pending_wrap_ && (col_ - 1) % 8 != 0);
        break;
      default:  // BEL
        break;
    }
  }
}

void Screen::flush() {
  if (terminal_) terminal_->draw(cells_, row_, col_);
}

void Screen::wait(std::chrono::milliseconds duration) {
  if (!terminal_) return;
  flush();
  clock_->sleep(duration);
}

void Screen::release_terminal() {
  if (!terminal_) return;
  flush();
  terminal_->restore();
}

std::string Screen::row_text(int row) const {
  std::string out;
  for (int col = 1; col <= kCols; ++col) out += static_cast<char>(cell(row, col).ch);
  // In a blank row nothing is found: npos + 1 wraps to 0, and the whole string is erased.
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

}  // namespace kestrel
