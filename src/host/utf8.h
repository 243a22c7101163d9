// The UTF-8 form of a Unicode code point: what a UTF-8 terminal takes and
// what the host's character conversions start from.
#pragma once

#include <string>

namespace kestrel {

std::string utf8(char32_t code_point);

}  // namespace kestrel
