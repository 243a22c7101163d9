// The character set of the user's terminal, as the locale names it, and the
// conversion of single characters into it, for drawing the screen there.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The codeset of the locale the environment asks for (LC_ALL, LC_CTYPE,
// LANG), taken into effect for the character type only: "UTF-8",
// "ISO-8859-1", "ANSI_X3.4-1968" for the C locale.
std::string locale_codeset();
bool is_utf8_codeset(std::string_view codeset);

// Converts characters into one codeset.
class CharacterEncoder {
 public:
  explicit CharacterEncoder(const std::string& codeset);
  ~CharacterEncoder();
  CharacterEncoder(const CharacterEncoder&) = delete;
  CharacterEncoder& operator=(const CharacterEncoder&) = delete;

  // The bytes of `code_point` in the codeset; nothing when it has none.
  std::optional<std::string> encode(char32_t code_point) const;
  // The host's own approximation in the codeset ("EUR" for €), if any.
  std::optional<std::string> approximate(char32_t code_point) const;

 private:
  struct Converters;
  std::unique_ptr<Converters> converters_;
};

// How many columns a terminal gives the character: 1 for most, 2 for a
// double-width letter, 0 for a combining accent, -1 for a control code.
int terminal_columns(char32_t code_point);

}  // namespace kestrel
