/*
 * Keeps a copy of what the terminal shows and sends only the differences. draw lays out each row
 * into terminal columns, compares them with drawn_, and gathers cursor moves, attributes and
 * glyphs in one string before writing it. The glyph strings come from code_page_, filled by the
 * constructor, or from characters_, filled as characters turn up. attr_ and at_ follow the
 * terminal's own state, with -1 for unknown, which forces the next sequence to be sent.
 */
#include "pc/terminal.h"

#include <algorithm>

#include "pc/code_page.h"
#include "host/terminal_facts.h"
#include "host/tty.h"
#include "host/write_all.h"

namespace kestrel {

namespace {

// PC colours have blue in bit 0 and red in bit 2, ANSI the reverse, so 1 and 4 change places, as
// do 3 and 6.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string cursor_to(int row, int col) { return "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H"; }

}  // namespace

// The sink stays empty here: write_all looks at stream_ first and calls the sink only without one.
Terminal::Terminal(StandardStream stream, TerminalProfile profile) : Terminal(Sink(), profile) { stream_ = stream; }

Terminal::Terminal(Sink sink, TerminalProfile profile)
    : sink_(std::move(sink)),
      colour_(profile.colour),
      utf8_(is_utf8_codeset(profile.codeset)),
      size_changes_(terminal_size_changes()) {
  if (!utf8_) encoder_ = std::make_unique<CharacterEncoder>(profile.codeset);
  for (int b = 0; b < 256; ++b) {
    auto byte = static_cast<uint8_t>(b);
    char32_t cp = cp437_code_point(byte);
    if (utf8_) {
      code_page_[b] = {utf8(cp)};
    } else if (auto bytes = encoder_->encode(cp)) {
      code_page_[b] = {*bytes};
    } else {
      for (char c : cp437_stand_in(byte)) code_page_[b].push_back(std::string(1, c));
    }
  }
}

std::string Terminal::attribute_sequence(uint8_t attr) {
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  // The leading 0 drops a blink or colour left from before. DEh, for example, is blink, foreground
  // 14 and background 5: "0;5;93;45".
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  s += std::to_string((fg >= 8 ? 90 : 30) + kAnsiOfPc[fg & 7]);
  s += ";";
  s += std::to_string(40 + kAnsiOfPc[bg]);
  s += "m";
  return s;
}

std::string Terminal::sgr(uint8_t attr) const {
  if (colour_) return attribute_sequence(attr);
  return (attr & 0x80) ? "\x1b[0;5m" : "\x1b[0m";
}

std::vector<std::string> Terminal::columns_of_character(char32_t cp) const {
  if (utf8_) return {utf8(cp)};
  if (auto bytes = encoder_->encode(cp)) return {*bytes};
  auto near = encoder_->approximate(cp);
  if (!near) return {"?"};
  // An ASCII approximation is cut into one column per character, "EUR" into three; anything else
  // stays whole in one column, since its bytes may belong together.
  bool ascii = std::all_of(near->begin(), near->end(), [](char c) { return c >= 0x20 && c < 0x7F; });
  if (!ascii) return {*near};
  std::vector<std::string> columns;
  for (char c : *near) columns.push_back(std::string(1, c));
  return columns;
}

const std::vector<std::string>& Terminal::columns_of(uint32_t key) {
  if (key < 0x100) return code_page_[key];
  auto found = characters_.find(key - 0x100);
  if (found == characters_.end())
    found = characters_.emplace(key - 0x100, columns_of_character(key - 0x100)).first;
  return found->second;
}

Terminal::Row Terminal::lay_out(const Screen::Cells& cells, int row, std::array<int, Screen::kCols>* at) {
  Row shown;
  int column = 0;
  for (int c = 0; c < Screen::kCols; ++c) {
    const Cell& cell = cells[row * Screen::kCols + c];
    uint32_t key = cell.wide ? 0x100 + cell.wide : cell.ch;
    if (at) (*at)[c] = std::min(column, Screen::kCols - 1);
    const auto& parts = columns_of(key);
    for (size_t part = 0; part < parts.size() && column < Screen::kCols; ++part)
      shown[column++] = Column{key, static_cast<uint8_t>(part), shown_attribute(cell.attr)};
  }
  return shown;
}

void Terminal::note_clear(uint8_t attr) {
  clear_pending_ = true;
  clear_attr_ = attr;
}

void Terminal::draw(const Screen::Cells& cells, int cursor_row, int cursor_col) {
  // A terminal that changed size has lost what was drawn on it: the screen
  // is drawn again whole while the terminal can show it, and not at all
  // while it is too small.
  if (unsigned long changes = terminal_size_changes(); changes != size_changes_) {
    size_changes_ = changes;
    int rows = 0;
    int columns = 0;
    // A sink has no size to ask for, and a stream whose terminal_size returns false counts as
    // large enough.
    fits_ = !stream_ || !terminal_size(*stream_, &rows, &columns) || (rows >= kLeastRows && columns >= kLeastColumns);
    known_ = false;
    attr_ = -1;
    at_ = -1;
  }
  if (!fits_) return;
  std::string out;
  if (!cursor_hidden_) {
    out += "\x1b[?25l";
    cursor_hidden_ = true;
  }
  // What the terminal showed before is unknown: erasing it costs a few bytes
  // where painting every blank would cost two thousand.
  if (!known_ && !clear_pending_) note_clear(Cell{}.attr);
  if (clear_pending_) {
    // The attributes go first because the erase fills with the current background. drawn_ then
    // holds blanks in that attribute, so matching blank cells cost nothing below.
    out += sgr(clear_attr_);
    out += "\x1b[2J";
    attr_ = shown_attribute(clear_attr_);
    drawn_.fill(Column{' ', 0, shown_attribute(clear_attr_)});
    known_ = true;
    clear_pending_ = false;
  }
  // The cursor of a screen scrolled by an outside program's output may stand
  // on row 25, which is not drawn: the terminal's stays on row 24.
  int cursor_on = std::min(cursor_row, kDrawnRows) - 1;
  std::array<int, Screen::kCols> at_column{};
  for (int row = 0; row < kDrawnRows; ++row) {
    Row shown = lay_out(cells, row, row == cursor_on ? &at_column : nullptr);
    for (int col = 0; col < Screen::kCols; ++col) {
      int i = row * Screen::kCols + col;
      const Column& c = shown[col];
      if (drawn_[i] == c) continue;
      if (at_ != i) out += cursor_to(row + 1, col + 1);
      if (attr_ != c.attr) {
        out += sgr(c.attr);
        attr_ = c.attr;
      }
      out += columns_of(c.key)[c.part];
      drawn_[i] = c;
      // After the last column terminals differ on where the cursor stands, so its place counts as
      // unknown and the next output starts with a move.
      at_ = (col == Screen::kCols - 1) ? -1 : i + 1;
    }
  }
  int column = at_column[cursor_col - 1] + 1;
  int cursor = cursor_on * Screen::kCols + (column - 1);
  if (at_ != cursor) out += cursor_to(cursor_on + 1, column);
  at_ = cursor;
  if (!out.empty()) write_all(out);
  remember_restore(cursor_on + 1, column);
}

void Terminal::restore() {
  write_all("\x1b[0m\x1b[?25h");
  // The reset changed the attributes and showed the cursor, so a later draw must send both again;
  // the drawn cells are still there.
  attr_ = -1;
  cursor_hidden_ = false;
  if (stream_) forget_for_signals();
}

void Terminal::remember_restore(int row, int col) {
  if (stream_) remember_for_signals(*stream_, cursor_to(row, col) + "\x1b[0m\x1b[?25h");
}

void Terminal::write_all(const std::string& bytes) {
  // A vanished terminal is not the run's failure.
  if (!stream_) {
    sink_(bytes);
    bytes_written_ += bytes.size();
  } else if (kestrel::write_all(*stream_, bytes) == 0) {
    bytes_written_ += bytes.size();
  }
}

}  // namespace kestrel
