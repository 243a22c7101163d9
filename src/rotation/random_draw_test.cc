// Tests of the random draw: positions at the edges of [0, 1), equal chances
// over seeds a hundredth of a second apart.
#include "rotation/random_draw.h"

#include <cmath>
#include <limits>
#include <map>

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(SlidePosition, CoversOneToTheCountAndNeverOneMore) {
  const double just_below_1 = std::nextafter(1.0, 0.0);
  const double largest_float_below_1 = 1.0 - std::ldexp(1.0, -24);
  struct Case {
    double r;
    int16_t count;
    int16_t position;
  } cases[] = {
      {0.0, 2, 1},
      {0.0, 32767, 1},
      {0.4999, 2, 1},
      {0.5, 2, 2},
      {0.5, 3, 2},
      {1.0 / 3.0, 3, 1},  // just below a third: rounding it to single precision would give 2
      {2.0 / 3.0, 3, 2},
      {just_below_1, 2, 2},
      {just_below_1, 3, 3},
      {just_below_1, 32767, 32767},
      {largest_float_below_1, 32767, 32767},
      {largest_float_below_1, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slide_position(c.r, c.count), c.position) << "r = " << c.r << ", count " << c.count;
  }
}

TEST(DrawFromSeed, GivesSingleValuesBelowOneTheSameForTheSameSeed) {
  for (uint32_t seed : {0u, 1u, 4'319'999u, 8'639'999u}) {
    double r = draw_from_seed(seed);
    EXPECT_GE(r, 0.0) << seed;
    EXPECT_LT(r, 1.0) << seed;
    EXPECT_EQ(static_cast<double>(static_cast<float>(r)), r) << seed;
    EXPECT_EQ(draw_from_seed(seed), r) << seed;
  }
}

// Seeds a hundredth of a second apart, as runs at different moments of the day
// would have them.
TEST(DrawFromSeed, SlidesComeUpAboutEquallyOften) {
  constexpr uint32_t kDraws = 100'000;
  for (int16_t count : {2, 3, 7}) {
    std::map<int, int> tally;
    for (uint32_t seed = 3'000'000; seed < 3'000'000 + kDraws; ++seed) ++tally[slide_position(draw_from_seed(seed), count)];
    ASSERT_EQ(tally.size(), static_cast<size_t>(count)) << "count " << count;
    for (const auto& [position, times] : tally) {
      double share = static_cast<double>(times) / kDraws;
      EXPECT_NEAR(share, 1.0 / count, 0.01) << "position " << position << " of " << count;
    }
  }
  int same_in_a_row = 0;
  for (uint32_t seed = 0; seed < kDraws; ++seed)
    same_in_a_row += slide_position(draw_from_seed(seed), 2) == slide_position(draw_from_seed(seed + 1), 2);
  EXPECT_NEAR(static_cast<double>(same_in_a_row) / kDraws, 0.5, 0.01) << "two slides, the same twice in a row";
}

}  // namespace
}  // namespace kestrel
