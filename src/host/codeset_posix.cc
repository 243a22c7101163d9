#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cwchar>

#include "host/codeset.h"
#include "host/utf8.h"

namespace kestrel {

std::string locale_codeset() {
  // Only the character type: numbers and messages stay as the program
  // writes them.
  setlocale(LC_CTYPE, "");
  return nl_langinfo(CODESET);
}

bool is_utf8_codeset(std::string_view codeset) {
  std::string name;
  for (char c : codeset)
    if (c != '-' && c != '_') name += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return name == "UTF8";
}

namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

std::optional<std::string> convert(iconv_t cd, char32_t code_point) {
  if (cd == kNone) return std::nullopt;
  std::string in = utf8(code_point);
  char out[32];
  char* in_at = in.data();
  char* out_at = out;
  size_t in_left = in.size(), out_left = sizeof out;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  if (iconv(cd, &in_at, &in_left, &out_at, &out_left) == static_cast<size_t>(-1) ||
      iconv(cd, nullptr, nullptr, &out_at, &out_left) == static_cast<size_t>(-1))
    return std::nullopt;
  // glibc counts a character it could only transliterate as irreversible
  // and writes "?" for one it could not: both are left to the caller.
  std::string bytes(out, static_cast<size_t>(out_at - out));
  if (bytes.empty() || (bytes == "?" && code_point != '?')) return std::nullopt;
  return bytes;
}

}  // namespace

struct CharacterEncoder::Converters {
  iconv_t exact = kNone;
  iconv_t approximate = kNone;
  ~Converters() {
    if (exact != kNone) iconv_close(exact);
    if (approximate != kNone) iconv_close(approximate);
  }
};

CharacterEncoder::CharacterEncoder(const std::string& codeset) : converters_(std::make_unique<Converters>()) {
  converters_->exact = iconv_open(codeset.c_str(), "UTF-8");
  converters_->approximate = iconv_open((codeset + "//TRANSLIT").c_str(), "UTF-8");
}

CharacterEncoder::~CharacterEncoder() = default;

std::optional<std::string> CharacterEncoder::encode(char32_t code_point) const {
  return convert(converters_->exact, code_point);
}

std::optional<std::string> CharacterEncoder::approximate(char32_t code_point) const {
  return convert(converters_->approximate, code_point);
}

int terminal_columns(char32_t code_point) {
  // Widths as a UTF-8 terminal gives them, whatever the program's own locale.
  static const locale_t kUtf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (kUtf8 == static_cast<locale_t>(nullptr)) return code_point < 0x7F && code_point >= 0x20 ? 1 : -1;
  locale_t was = uselocale(kUtf8);
  int columns = wcwidth(static_cast<wchar_t>(code_point));
  uselocale(was);
  return columns;
}

}  // namespace kestrel
