// Draws the text screen on an ANSI/VT terminal, from its top-left corner.
// Only the cells that changed since the last draw are sent, batched into one
// write; the attributes and the cursor position the terminal already has are
// not sent again. After the terminal changes size, the next draw sends the
// whole screen again, or nothing while the terminal is smaller than 80x24. Rows 1 to 24 are drawn, never row 25: every row kestrel
// itself writes lies within them, and a terminal of the usual 80x24 must not
// scroll. The sequences used:
//   ESC [ row ; col H        move the cursor
//   ESC [ 0 ; [5 ;] fg ; bg m  attributes: 5 blink, 30-37/90-97 foreground,
//                              40-47 background (PC colour numbers mapped to ANSI);
//                              without colour only ESC [ 0 [; 5] m
//   ESC [ 2 J                erase the display in the current background
//   ESC [ ? 25 l / h         hide / show the cursor
//   ESC [ 0 m                reset the attributes
// Glyphs are sent in the terminal's character set: UTF-8, or another codeset
// where each glyph it lacks is an ASCII stand-in, which may take more than
// one column ("<<" for «); the rest of its row then moves right by as many.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/codeset.h"
#include "host/standard_stream.h"
#include "pc/screen.h"
#include "pc/terminal_choice.h"

namespace kestrel {

class Terminal {
 public:
  static constexpr int kDrawnRows = kLeastRows;

  // Draws on `stream`, which a signal's handler restores too.
  explicit Terminal(StandardStream stream, TerminalProfile profile = {});
  // Draws into `sink`, for measuring what a screen sends; no signal's
  // handler writes there, and the terminal always has room.
  using Sink = std::function<void(std::string_view)>;
  explicit Terminal(Sink sink, TerminalProfile profile = {});

  void note_clear(uint8_t attr);
  void draw(const Screen::Cells& cells, int cursor_row, int cursor_col);
  void restore();
  // Bytes written so far, for measuring how much a screen costs.
  size_t bytes_written() const { return bytes_written_; }

  // The SGR sequence for a PC attribute.
  static std::string attribute_sequence(uint8_t attr);

 private:
  // What one column of the terminal shows: part `part` of the glyph `key`
  // (a code page byte, or 100h + a character the code page lacks).
  struct Column {
    uint32_t key = ' ';
    uint8_t part = 0;
    uint8_t attr = 0x07;
    bool operator==(const Column&) const = default;
  };
  using Row = std::array<Column, Screen::kCols>;

  const std::vector<std::string>& columns_of(uint32_t key);
  std::vector<std::string> columns_of_character(char32_t code_point) const;
  // Lays out one row of the screen; `at` receives each cell's first column.
  Row lay_out(const Screen::Cells& cells, int row, std::array<int, Screen::kCols>* at);
  std::string sgr(uint8_t attr) const;
  uint8_t shown_attribute(uint8_t attr) const { return colour_ ? attr : attr & 0x80; }
  void write_all(const std::string& bytes);
  void remember_restore(int row, int col);

  std::optional<StandardStream> stream_;
  Sink sink_;
  bool colour_;
  bool utf8_;
  std::unique_ptr<CharacterEncoder> encoder_;  // when the codeset is not UTF-8
  std::array<std::vector<std::string>, 256> code_page_;
  std::unordered_map<char32_t, std::vector<std::string>> characters_;
  std::array<Column, kDrawnRows * Screen::kCols> drawn_;
  bool known_ = false;  // drawn_ matches the terminal
  int attr_ = -1;       // the terminal's attributes, when known
  int at_ = -1;         // the terminal cursor's column index, when known
  bool clear_pending_ = false;
  uint8_t clear_attr_ = 0x07;
  bool cursor_hidden_ = false;
  size_t bytes_written_ = 0;
  unsigned long size_changes_;  // as terminal_size_changes() counted them at the last draw
  bool fits_ = true;            // the terminal is large enough to show the screen
};

}  // namespace kestrel
