/*
 * Turns a grid of screen cells into terminal escape sequences, sending just the differences. draw
 * compares the wanted cells with drawn_, its record of what the terminal shows, and gathers the
 * output into one string for a single write. attr_ and at_ track the terminal's colours and cursor
 * so that needless sequences are left out; they must change together with what is sent.
 */
#include "platform/terminal.h"

#include "platform/code_page.h"
#include "platform/tty.h"
#include "platform/write_all.h"

namespace kestrel {

namespace {

// PC colours hold blue in bit 0 and red in bit 2, ANSI the reverse: PC 1 becomes 4, PC 6 becomes
// 3.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string cursor_to(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

}  // namespace

Terminal::Terminal(int fd) : fd_(fd) {}

std::string Terminal::attribute_sequence(uint8_t attr) {
  // For DEh, fg is 14 and bg 5 with blink set, which gives "0;5;93;45".
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  s += std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
  s += ";";
  s += std::to_string(40 + kAnsiOfPc[bg]);
  s += "m";
  return s;
}

void Terminal::note_clear(uint8_t attr) {
  // Nothing is sent yet: several clears before a draw cost one erase, in the last colour given.
  clear_pending_ = true;
  clear_attr_ = attr;
}

void Terminal::draw(const Screen::Cells& cells, int cursor_row, int cursor_col) {
  std::string out;
  if (!cursor_hidden_) {
    out += "\x1b[?25l";
    cursor_hidden_ = true;
  }
  // What the terminal showed before is unknown: erasing it costs a few bytes
  // where painting every blank would cost two thousand.
  if (!known_ && !clear_pending_) note_clear(Cell{}.attr);
  if (clear_pending_) {
    out += attribute_sequence(clear_attr_);
    out += "\x1b[2J";
    attr_ = clear_attr_;
    drawn_.fill(Cell{' ', clear_attr_});
    known_ = true;
    clear_pending_ = false;
  }
  for (int i = 0; i < Screen::kRows * Screen::kCols; ++i) {
    const Cell& c = cells[i];
    if (drawn_[i] == c) continue;
    if (at_ != i) out += cursor_to(i / Screen::kCols + 1, i % Screen::kCols + 1);
    if (attr_ != c.attr) {
      out += attribute_sequence(c.attr);
      attr_ = c.attr;
    }
    out += utf8(cp437_code_point(c.ch));
    drawn_[i] = c;
    // After the last column a terminal may hold its cursor there until the next glyph, so the
    // position counts as unknown and the next cell gets an explicit move.
    at_ = (i % Screen::kCols == Screen::kCols - 1) ? -1 : i + 1;
  }
  int cursor = (cursor_row - 1) * Screen::kCols + (cursor_col - 1);
  if (at_ != cursor) out += cursor_to(cursor_row, cursor_col);
  at_ = cursor;
  if (!out.empty()) write_all(out);
  remember_restore(cursor_row, cursor_col);
}

void Terminal::restore() {
  write_all("\x1b[0m\x1b[?25h");
  // The reset above changed the terminal's colours; -1 equals no attribute, so the next changed
  // cell sends its own.
  attr_ = -1;
  cursor_hidden_ = false;
  forget_for_signals();
}

void Terminal::remember_restore(int row, int col) {
  remember_for_signals(fd_, cursor_to(row, col) + "\x1b[0m\x1b[?25h");
}

void Terminal::write_all(const std::string& bytes) {
  // A vanished terminal is not the run's failure.
  if (kestrel::write_all(fd_, bytes) == 0) bytes_written_ += bytes.size();
}

}  // namespace kestrel
