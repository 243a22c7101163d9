// Numbers as the screen and the listings show them.
#pragma once

#include <cstdint>
#include <string>

namespace kestrel {

// Rounds to the nearest integer; a value exactly halfway goes to the even one.
int round_half_even(double value);

// A count as shown on the screen: one blank (or a minus sign), then the digits.
std::string count_text(int value);

// 1234567 as "1,234,567".
std::string grouped_number(uint64_t value);

}  // namespace kestrel
