/*
 * Rounds doubles to int and formats integers as decimal text.
 */
#include "platform/number_text.h"

#include <cmath>

namespace kestrel {

// nearbyint follows the current rounding mode; the default sends ties to even, so 14.5 gives 14.
int round_half_even(double value) { return static_cast<int>(std::nearbyint(value)); }

std::string count_text(int value) {
  return value < 0 ? std::to_string(value) : " " + std::to_string(value);
}

std::string grouped_number(uint64_t value) {
  std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

}  // namespace kestrel
