// Code page 437, the PC's character set: the glyph each byte shows on the
// screen, its UTF-8 form for a terminal that takes UTF-8, and the ASCII
// stand-in for a terminal whose character set lacks it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/utf8.h"

namespace kestrel {

// The Unicode code point that code page 437 byte `b` shows on a PC screen.
char32_t cp437_code_point(uint8_t b);
// The byte whose glyph is `code_point`, if code page 437 has it (a blank is 20h).
std::optional<uint8_t> cp437_byte(char32_t code_point);
// A close ASCII text for the glyph of byte `b`: "<<" for «, "#" for ▒, "+",
// "-" and "|" for the box drawing characters. Printable ASCII stands for itself.
std::string_view cp437_stand_in(uint8_t b);

}  // namespace kestrel
