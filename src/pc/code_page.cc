/*
 * Translates between single bytes of code page 437 and Unicode, and gives a short ASCII text for
 * terminals that lack a glyph. Both lookups from a byte split its range the same way: control
 * codes, printable ASCII, 7Fh by itself, and the upper half from 80h. The way back searches a
 * sorted table built from the forward lookup, so a change to the glyph tables carries over to it.
 */
#include "pc/code_page.h"

#include <algorithm>
#include <array>

namespace kestrel {

namespace {

constexpr char kPrintableAscii[] =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";

// Glyphs of bytes 00h-1Fh (the PC shows control codes as symbols) and 7Fh-FFh.
constexpr char16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Entry 0 is byte 80h; 7Fh has no entry here and is answered in the lookups themselves.
constexpr char16_t kHigh[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

// What a terminal that lacks a glyph shows for it: a close ASCII text, for
// the same bytes as the two tables above (00h-1Fh, then 7Fh-FFh).
constexpr std::string_view kLowStandIn[32] = {
    " ", "o", "o", "*", "*", "*", "*", "*", "#", "o", "#", "o", "o", "*", "*", "*",
    ">", "<", "|", "!!", "P", "S", "-", "|", "^", "v", ">", "<", "L", "-", "^", "v"};
constexpr std::string_view kHighStandIn[128] = {
    "C", "u", "e", "a", "a", "a", "a", "c", "e", "e", "e", "i", "i", "i", "A", "A",      // 80h
    "E", "ae", "AE", "o", "o", "o", "u", "u", "y", "O", "U", "c", "L", "Y", "Pt", "f",  // 90h
    "a", "i", "o", "u", "n", "N", "a", "o", "?", "-", "-", "1/2", "1/4", "!", "<<", ">>",
    "#", "#", "#", "|", "+", "+", "+", "+", "+", "+", "|", "+", "+", "+", "+", "+",      // B0h
    "+", "+", "+", "+", "-", "+", "+", "+", "+", "+", "+", "+", "+", "-", "+", "+",      // C0h
    "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "+", "#", "#", "#", "#", "#",      // D0h
    "a", "ss", "G", "p", "S", "s", "u", "t", "F", "O", "O", "d", "oo", "f", "e", "n",   // E0h
    "=", "+-", ">=", "<=", "|", "|", "/", "~", "o", ".", ".", "v", "n", "2", "#", " "}; // F0h

}  // namespace

// The view points into static storage and stays valid, but a printable character's view is one
// character inside a longer string, so its data() must not be read as a C string.
std::string_view cp437_stand_in(uint8_t b) {
  if (b < 0x20) return kLowStandIn[b];
  if (b == 0x7F) return "^";
  // The string starts at the space, so 41h takes offset 33, the "A".
  if (b < 0x80) return std::string_view(kPrintableAscii + (b - 0x20), 1);
  return kHighStandIn[b - 0x80];
}

char32_t cp437_code_point(uint8_t b) {
  if (b < 0x20) return kLow[b];
  if (b == 0x7F) return 0x2302;
  if (b < 0x80) return b;
  return kHigh[b - 0x80];
}

// Gives no value for a character outside the code page, including U+007F and control characters
// such as U+000A, since those bytes map to symbols.
std::optional<uint8_t> cp437_byte(char32_t cp) {
  // This also settles the space, which bytes 00h and 20h both show: the answer is 20h, where the
  // search would find 00h first.
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  // Built once: 256 entries, searched only for characters beyond ASCII.
  static const auto kBytes = [] {
    std::array<std::pair<char32_t, uint8_t>, 256> bytes{};
    // The counter is an int because a uint8_t would wrap before reaching 256 and never end the
    // loop.
    for (int b = 0; b < 256; ++b) bytes[b] = {cp437_code_point(static_cast<uint8_t>(b)), static_cast<uint8_t>(b)};
    std::sort(bytes.begin(), bytes.end());
    return bytes;
  }();
  // Pairs sort by code point, then byte, so a key with byte 0 lands on the first entry for cp if
  // there is one: U+00E9 finds 82h.
  auto found = std::lower_bound(kBytes.begin(), kBytes.end(), std::pair<char32_t, uint8_t>{cp, 0});
  if (found == kBytes.end() || found->first != cp) return std::nullopt;
  return found->second;
}

}  // namespace kestrel
