// Code page 437, the PC's character set: the glyph each byte shows on the
// screen, and its UTF-8 form for a terminal that takes UTF-8.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// The Unicode code point that code page 437 byte `b` shows on a PC screen.
char32_t cp437_code_point(uint8_t b);
std::string utf8(char32_t code_point);

}  // namespace kestrel
