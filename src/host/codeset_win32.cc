// The console takes UTF-8 once the screen has switched its output code page
// (see tty_win32.cc), so the screen's codeset is UTF-8 whatever the
// system's code pages are.
#include "host/codeset.h"
#include "host/utf8.h"

namespace kestrel {

std::string locale_codeset() { return "UTF-8"; }

// Dashes and underscores are dropped and ASCII letters raised before comparing, so "utf-8" and
// "UTF_8" both match; "UTF-16" becomes "UTF16" and does not.
bool is_utf8_codeset(std::string_view codeset) {
  std::string name;
  for (char c : codeset)
    if (c != '-' && c != '_') name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return name == "UTF8";
}

// Needs no conversion handle: the flag, set once by the constructor, chooses between UTF-8 and
// plain ASCII.
struct CharacterEncoder::Converters {
  bool utf8 = false;
};

CharacterEncoder::CharacterEncoder(const std::string& codeset) : converters_(std::make_unique<Converters>()) {
  converters_->utf8 = is_utf8_codeset(codeset);
}

CharacterEncoder::~CharacterEncoder() = default;

std::optional<std::string> CharacterEncoder::encode(char32_t code_point) const {
  if (converters_->utf8) return utf8(code_point);
  // Any codeset but UTF-8 is given ASCII alone, so U+00E9 yields nothing even for "ISO-8859-1".
  if (code_point < 0x80) return std::string(1, static_cast<char>(code_point));
  return std::nullopt;
}

// This host offers no substitutes, so a caller refused by encode gets none here either.
std::optional<std::string> CharacterEncoder::approximate(char32_t) const { return std::nullopt; }

int terminal_columns(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return -1;
  // Marks drawn over the character before them, such as U+0301, and the zero-width space and
  // joiners take no column.
  bool combining = (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
                   (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) ||
                   cp == 0x200B || cp == 0x200C || cp == 0x200D;
  if (combining) return 0;
  // U+4E2D lies in 0x2E80 to 0xA4CF and gets 2 columns; U+303F lies there too but is narrow, so it
  // is left out.
  bool wide = (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF && cp != 0x303F) ||
              (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
              (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
              (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD);
  return wide ? 2 : 1;
}

}  // namespace kestrel
