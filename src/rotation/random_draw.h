// The random draw of the random order: a generator seeded from the time of
// day, a number in [0, 1) built from its bits, and the slide position that
// number gives.
#pragma once

#include <cstdint>

namespace kestrel {

// One draw in [0, 1) from a generator freshly seeded with `seed`. The value
// is a single-precision number, at most 1 - 2^-24.
double draw_from_seed(uint32_t seed);

// One draw from a generator seeded from the time of day at this moment.
double draw_from_time_of_day();

// The position 1 to `count` that the draw `r` in [0, 1) gives: floor(r *
// count) + 1, every position with the same chance.
int16_t slide_position(double r, int16_t count);

}  // namespace kestrel
