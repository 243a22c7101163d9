/*
 * Checks round_half_even and count_text against fixed values.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// 15.5 must go up and 14.5 down, so neither truncating nor always rounding halves up passes.
TEST(NumberText, RoundingGoesToEvenOnHalves) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {{16.5, 16}, {15.5, 16}, {14.5, 14}, {1.5, 2}, {0.5, 0}, {-0.5, 0}, {39.5, 40}, {13.49, 13}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

TEST(NumberText, CountsPrintWithALeadingBlank) {
  EXPECT_EQ(count_text(1), " 1");
  EXPECT_EQ(count_text(32767), " 32767");
  EXPECT_EQ(count_text(-3), "-3");
}

}  // namespace
}  // namespace kestrel
