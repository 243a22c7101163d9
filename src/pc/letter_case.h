// Letter case as DOS has it: only a to z change, to A to Z; every other
// byte, those above 7Fh included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

std::string upper_case(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Inline, as names are compared and hashed a byte at a time through it.
inline char upper_case(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace kestrel
