// Letter case as DOS has it: only a to z change, to A to Z; every other
// byte, those above 7Fh included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace kestrel {

std::string upper_case(std::string_view text);
char upper_case(char c);
bool equal_ignoring_case(std::string_view a, std::string_view b);

}  // namespace kestrel
