// Drawing a slide position. The draw is taken to single precision, rounding
// toward zero so that a value just below 1 never becomes 1; a single-precision
// value times a 16-bit count is exact in a double, so the floor is exact too.
#include "rotation/random_draw.h"

#include <cmath>
#include <random>

#include "host/clock.h"

namespace kestrel {

double draw_from_seed(uint32_t seed) {
  std::mt19937 generator(seed);
  // The top 24 bits of one output, as a fraction: exactly a float below 1.
  uint32_t bits = static_cast<uint32_t>(generator()) >> 8;
  return std::ldexp(static_cast<double>(bits), -24);
}

double draw_from_time_of_day() { return draw_from_seed(hundredths_since_midnight()); }

int16_t slide_position(double r, int16_t count) {
  float single = static_cast<float>(r);
  if (static_cast<double>(single) > r) single = std::nextafter(single, 0.0f);
  double offset = std::floor(static_cast<double>(single) * count);
  return static_cast<int16_t>(offset + 1);
}

}  // namespace kestrel
