// Text from the operator's files as the screen shows it, one cell per
// character. Text that is valid UTF-8 and holds a byte above 7Fh, as today's
// editors write it, is read as UTF-8; any other text is code page 437, a byte
// a character, as the PC read it. Only what is shown changes: the files and
// the names stay byte for byte as they are.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrel {

// One cell's character: a code page 437 byte, or, in `wide`, a character the
// code page lacks (`ch` is then '?', what a PC could show at best).
struct Glyph {
  uint8_t ch = ' ';
  char32_t wide = 0;
  bool operator==(const Glyph&) const = default;
};
using Glyphs = std::vector<Glyph>;

// Valid UTF-8 holding at least one byte above 7Fh.
bool is_utf8_text(std::string_view text);

// Every byte as its code page 437 glyph.
Glyphs code_page_glyphs(std::string_view bytes);
// As UTF-8 when `is_utf8_text`, as code page 437 otherwise. A character the
// code page holds becomes its byte; a character that does not take exactly
// one column on a terminal (a combining accent, a double-width letter, a
// control code) becomes '?', so the screen and the terminal stay in step.
Glyphs shown_glyphs(std::string_view text);
// The number of glyphs shown_glyphs makes of `text`, without making them.
size_t shown_length(std::string_view text);
// The glyphs of `count` characters of `text` from character `first` on (as
// many as there are), read as shown_glyphs reads the whole text: for the two
// ends of a long text, whose middle is never shown.
Glyphs shown_glyphs(std::string_view text, size_t first, size_t count);
// The bytes of the first character of `text` as shown_glyphs reads it.
size_t first_character_length(std::string_view text);
// Decodes the UTF-8 sequence at text[i] into `cp` and moves `i` past it;
// false, leaving `i`, when it is not valid UTF-8 (truncated, overlong, a
// surrogate or above 10FFFFh).
bool decode_utf8(std::string_view text, size_t& i, char32_t& cp);

}  // namespace kestrel
