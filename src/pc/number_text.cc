#include "pc/number_text.h"

#include <cmath>

namespace kestrel {

int round_half_even(double value) { return static_cast<int>(std::nearbyint(value)); }

std::string count_text(int value) {
  // Appended rather than prefixed: " " + std::to_string(...) sets off gcc
  // 12's false -Wrestrict warning inside libstdc++ at -O3.
  std::string text = value < 0 ? "" : " ";
  text += std::to_string(value);
  return text;
}

std::string grouped_number(uint64_t value) {
  // Built from the right in a buffer, as the slide check prints the free
  // space for every slide: 20 digits and 6 commas at most.
  char text[26];
  char* start = text + sizeof text;
  int in_group = 0;
  do {
    if (in_group == 3) {
      *--start = ',';
      in_group = 0;
    }
    *--start = static_cast<char>('0' + value % 10);
    value /= 10;
    ++in_group;
  } while (value != 0);
  return std::string(start, text + sizeof text);
}

}  // namespace kestrel
