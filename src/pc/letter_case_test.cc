#include "pc/letter_case.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(LetterCase, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upper_case("c:\\trays\\morning.try"), "C:\\TRAYS\\MORNING.TRY");
  EXPECT_EQ(upper_case("\x84\x94\x81{}~`@[z"), "\x84\x94\x81{}~`@[Z");  // ä ö ü stay
  EXPECT_TRUE(equal_ignoring_case("Pic1.GIF", "pic1.gif"));
  EXPECT_FALSE(equal_ignoring_case("\x84", "\x8e"));  // ä and Ä are different bytes
}

}  // namespace
}  // namespace kestrel
