/*
 * Turns text into screen cells by settling one question first: is_utf8_text checks the whole text,
 * and the answer picks the reading for all of it. On false each byte is a glyph; on true
 * decode_utf8 walks the text and glyph_of turns each character beyond ASCII into a code page byte,
 * a kept wide character or '?'. The later decode_utf8 calls ignore its result because the same
 * text has already passed it from the first byte above 7Fh.
 */
#include "pc/shown_text.h"

#include <algorithm>
#include <cstring>

#include "host/codeset.h"
#include "pc/code_page.h"

namespace kestrel {

namespace {

// The length of the UTF-8 sequence that starts with `lead`, 0 for a byte no
// sequence starts with (a continuation byte, C0h, C1h, F5h and above).
size_t sequence_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool decode_utf8(std::string_view text, size_t& i, char32_t& cp) {
  auto lead = static_cast<uint8_t>(text[i]);
  size_t length = sequence_length(lead);
  if (length == 0 || i + length > text.size()) return false;
  // The shifted mask keeps the lead's payload bits: 1Fh, 0Fh or 07h for lengths 2, 3 and 4. C3h
  // A9h gives 03h, then 03h << 6 | 29h = E9h.
  cp = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return false;
    cp = (cp << 6) | (next & 0x3F);
  }
  // Indexed by length, the smallest value that needs so many bytes: E0h 80h AFh decodes to 2Fh,
  // below 800h, and is refused as overlong.
  constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += length;
  return true;
}

namespace {

Glyph glyph_of(char32_t cp) {
  if (auto byte = cp437_byte(cp)) return Glyph{*byte};
  if (terminal_columns(cp) != 1) return Glyph{'?'};
  return Glyph{'?', cp};
}

}  // namespace

namespace {

// The bytes before the first one above 7Fh, eight at a time: most text is
// ASCII through and through.
size_t ascii_prefix(std::string_view text) {
  size_t i = 0;
  for (uint64_t word; i + sizeof word <= text.size(); i += sizeof word) {
    std::memcpy(&word, text.data() + i, sizeof word);
    // Tests the top bits of all eight bytes at once, whatever the byte order; the loop below finds
    // the exact place.
    if (word & 0x8080808080808080u) break;
  }
  while (i < text.size() && static_cast<uint8_t>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

bool is_utf8_text(std::string_view text) {
  size_t i = ascii_prefix(text);
  if (i == text.size()) return false;
  char32_t cp;
  while (i < text.size())
    if (!decode_utf8(text, i, cp)) return false;
  return true;
}

Glyphs code_page_glyphs(std::string_view bytes) {
  Glyphs glyphs;
  glyphs.reserve(bytes.size());
  for (char c : bytes) glyphs.push_back(Glyph{static_cast<uint8_t>(c)});
  return glyphs;
}

Glyphs shown_glyphs(std::string_view text) { return shown_glyphs(text, 0, text.size()); }

size_t shown_length(std::string_view text) {
  if (!is_utf8_text(text)) return text.size();
  size_t length = 0;
  for (char c : text) length += (static_cast<uint8_t>(c) & 0xC0) != 0x80;  // every byte but continuations
  return length;
}

Glyphs shown_glyphs(std::string_view text, size_t first, size_t count) {
  // substr throws when its start lies beyond the end, so `first` is clamped; a `count` that is too
  // large just stops at the end.
  if (!is_utf8_text(text)) return code_page_glyphs(text.substr(std::min(first, text.size()), count));
  Glyphs glyphs;
  glyphs.reserve(std::min(count, text.size()));
  char32_t cp = 0;
  size_t i = 0;
  for (size_t skipped = 0; skipped < first && i < text.size(); ++skipped) decode_utf8(text, i, cp);
  while (glyphs.size() < count && i < text.size()) {
    decode_utf8(text, i, cp);
    glyphs.push_back(cp < 0x80 ? Glyph{static_cast<uint8_t>(cp)} : glyph_of(cp));
  }
  return glyphs;
}

size_t first_character_length(std::string_view text) {
  if (text.empty()) return 0;
  return is_utf8_text(text) ? sequence_length(static_cast<uint8_t>(text[0])) : 1;
}

}  // namespace kestrel
