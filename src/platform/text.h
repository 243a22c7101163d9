// Small text helpers shared by every subsystem: DOS upper-casing, rounding of
// screen columns, decimal counts as BASIC prints them, and the code page 437
// glyph table used to draw the screen on a UTF-8 terminal.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrel {

// Only a to z change, to A to Z; every other byte stays as it is.
std::string upper_case(std::string_view text);
char upper_case(char c);
bool equal_ignoring_case(std::string_view a, std::string_view b);

// Rounds to the nearest integer; a value exactly halfway goes to the even one.
int round_half_even(double value);

// A count as shown on the screen: one blank (or a minus sign), then the digits.
std::string count_text(int value);

// The Unicode code point that code page 437 byte `b` shows on a PC screen.
char32_t cp437_code_point(uint8_t b);
std::string utf8(char32_t code_point);

}  // namespace kestrel
