/*
 * Upper-cases and compares whole strings, both through the header's one-byte overload.
 */
#include "pc/letter_case.h"

namespace kestrel {

std::string upper_case(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_case(c);
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Folding never changes a length, so unequal sizes settle it.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper_case(a[i]) != upper_case(b[i])) return false;
  return true;
}

}  // namespace kestrel
