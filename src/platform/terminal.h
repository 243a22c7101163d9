// Draws the text screen on an ANSI/VT terminal, from its top-left corner.
// Only the cells that changed since the last draw are sent, batched into one
// write; the attributes and the cursor position the terminal already has are
// not sent again. The sequences used:
//   ESC [ row ; col H        move the cursor
//   ESC [ 0 ; [5 ;] fg ; bg m  attributes: 5 blink, 30-37/90-97 foreground,
//                              40-47 background (PC colour numbers mapped to ANSI)
//   ESC [ 2 J                erase the display in the current background
//   ESC [ ? 25 l / h         hide / show the cursor
//   ESC [ 0 m                reset the attributes
// Code page 437 glyphs are sent as their Unicode characters in UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/screen.h"

namespace kestrel {

class Terminal {
 public:
  explicit Terminal(int fd);

  void note_clear(uint8_t attr);
  void draw(const Screen::Cells& cells, int cursor_row, int cursor_col);
  void restore();
  // Bytes written so far, for measuring how much a screen costs.
  size_t bytes_written() const { return bytes_written_; }

  // The SGR sequence for a PC attribute.
  static std::string attribute_sequence(uint8_t attr);

 private:
  void write_all(const std::string& bytes);
  void remember_restore(int row, int col);

  int fd_;
  Screen::Cells drawn_;
  bool known_ = false;  // drawn_ matches the terminal
  int attr_ = -1;       // the terminal's attributes, when known
  int at_ = -1;         // the terminal cursor's cell index, when known
  bool clear_pending_ = false;
  uint8_t clear_attr_ = 0x07;
  bool cursor_hidden_ = false;
  size_t bytes_written_ = 0;
};

}  // namespace kestrel
