#include "core/text_line.h"

#include <algorithm>

#include "host/write_all.h"
#include "pc/shown_text.h"

namespace kestrel {

namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

void append_escape(std::string& out, char32_t c) {
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[(c >> 4) & 0xF];
  out += kHex[c & 0xF];
}

}  // namespace

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = 0;
    // A byte that starts no valid UTF-8 character stands for itself.
    if (!decode_utf8(text, i, c)) c = static_cast<unsigned char>(text[i++]);
    if (is_control(c))
      append_escape(out, c);
    else
      out.append(text, start, i - start);
  }
  return out;
}

std::string bounded_piece(std::string_view text) {
  if (text.size() <= kMostShownCharacters) return std::string(text);
  size_t i = 0;
  for (size_t shown = 0; shown < kMostShownCharacters && i < text.size(); ++shown) {
    char32_t c = 0;
    if (!decode_utf8(text, i, c)) ++i;
  }
  if (i == text.size()) return std::string(text);
  return std::string(text.substr(0, i)) + std::string(kCutMark);
}

std::string bounded_join(std::initializer_list<std::string_view> parts) {
  // No character takes more than four bytes, so this many bytes hold every
  // character shown and one more, which brings the mark.
  constexpr size_t kEnough = 4 * kMostShownCharacters + 4;
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string joined;
  joined.reserve(std::min(size, kEnough));
  for (std::string_view part : parts) {
    if (joined.size() >= kEnough) break;
    joined.append(part.substr(0, kEnough - joined.size()));
  }
  if (joined.size() <= kMostShownCharacters) return joined;  // as bounded_piece would give it
  return bounded_piece(joined);
}

int write_text_line(StandardStream stream, std::string_view line) {
  return write_all(stream, escape_controls(line) + "\n");
}

}  // namespace kestrel
