#include "platform/write_all.h"
#include "platform/terminal.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/text.h"

namespace kestrel {

namespace {

constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What a signal handler writes: kept up to date at every draw, so the
// handler only has to write it.
char g_restore[64];
volatile sig_atomic_t g_restore_len = 0;
volatile sig_atomic_t g_restore_fd = -1;

void on_signal(int sig) {
  if (g_restore_fd >= 0 && g_restore_len > 0) {
    ssize_t ignored = ::write(g_restore_fd, g_restore, static_cast<size_t>(g_restore_len));
    (void)ignored;
  }
  _exit(128 + sig);
}

std::string cursor_to(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

}  // namespace

Terminal::Terminal(int fd) : fd_(fd) {}

std::string Terminal::attribute_sequence(uint8_t attr) {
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
  attr_ = -1;
  cursor_hidden_ = false;
  g_restore_fd = -1;
}

void Terminal::remember_restore(int row, int col) {
  std::string s = cursor_to(row, col) + "\x1b[0m\x1b[?25h";
  g_restore_len = 0;
  std::memcpy(g_restore, s.data(), s.size());
  g_restore_len = static_cast<sig_atomic_t>(s.size());
  g_restore_fd = fd_;
}

void Terminal::write_all(const std::string& bytes) {
  // A vanished terminal is not the run's failure.
  if (kestrel::write_all(fd_, bytes) == 0) bytes_written_ += bytes.size();
}

void restore_terminal_on_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
}

}  // namespace kestrel
