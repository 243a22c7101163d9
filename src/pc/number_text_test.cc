/*
 * Checks rounding, digit grouping and count text against fixed expected values, among them the
 * edges where a result changes form.
 */
#include "pc/number_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kestrel {
namespace {

// For -0.5 nearbyint gives negative zero, which the cast to int makes a plain 0.
TEST(NumberText, RoundingGoesToEvenOnHalves) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {{16.5, 16}, {15.5, 16}, {14.5, 14}, {1.5, 2}, {0.5, 0}, {-0.5, 0}, {39.5, 40}, {13.49, 13}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

// UINT64_MAX gives 20 digits and 6 commas, which fill the 26 bytes of grouped_number's buffer
// exactly.
TEST(NumberText, GroupsOfThreeDigitsAreSetApartByCommas) {
  struct Case {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {84715618304, "84,715,618,304"},
               {1234567, "1,234,567"},
               {UINT64_MAX, "18,446,744,073,709,551,615"}};
  for (const auto& c : cases) EXPECT_EQ(grouped_number(c.value), c.text) << c.value;
}

TEST(NumberText, CountsPrintWithALeadingBlank) {
  EXPECT_EQ(count_text(1), " 1");
  EXPECT_EQ(count_text(32767), " 32767");
  EXPECT_EQ(count_text(-3), "-3");
}

}  // namespace
}  // namespace kestrel
