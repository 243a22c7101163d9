/*
 * Checks the text helpers on fixed inputs: letter case, rounding, count text and code page 437
 * glyphs.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Text, UpperCaseChangesOnlyAsciiLetters) {
  EXPECT_EQ(upper_case("c:\\trays\\morning.try"), "C:\\TRAYS\\MORNING.TRY");
  // The characters @ [ ` { stand just outside A to Z and a to z, so a range that is one too wide
  // fails here.
  EXPECT_EQ(upper_case("\x84\x94\x81{}~`@[z"), "\x84\x94\x81{}~`@[Z");  // ä ö ü stay
  EXPECT_TRUE(equal_ignoring_case("Pic1.GIF", "pic1.gif"));
  EXPECT_FALSE(equal_ignoring_case("\x84", "\x8e"));  // ä and Ä are different bytes
}

// Halves on both sides of an even number are tried: 15.5 and 16.5 both give 16.
TEST(Text, RoundingGoesToEvenOnHalves) {
  struct Case {
    double value;
    int rounded;
  } cases[] = {{16.5, 16}, {15.5, 16}, {14.5, 14}, {1.5, 2}, {0.5, 0}, {-0.5, 0}, {39.5, 40}, {13.49, 13}};
  for (const auto& c : cases) EXPECT_EQ(round_half_even(c.value), c.rounded) << c.value;
}

TEST(Text, CountsPrintWithALeadingBlank) {
  EXPECT_EQ(count_text(1), " 1");
  EXPECT_EQ(count_text(32767), " 32767");
  EXPECT_EQ(count_text(-3), "-3");
}

TEST(Text, CodePage437GlyphsOfTheScreen) {
  EXPECT_EQ(utf8(cp437_code_point(0xAE)), "\u00AB");  // «
  EXPECT_EQ(utf8(cp437_code_point(0xAF)), "\u00BB");  // »
  EXPECT_EQ(utf8(cp437_code_point(0xB1)), "\u2592");  // ▒
  EXPECT_EQ(utf8(cp437_code_point(0x9E)), "\u20A7");  // ₧
  EXPECT_EQ(utf8(cp437_code_point('A')), "A");
  // Byte 0 must give a blank, since a NUL sent to the terminal would not fill its cell.
  EXPECT_EQ(utf8(cp437_code_point(0x00)), " ");
  EXPECT_EQ(utf8(cp437_code_point(0x1B)), "\u2190");  // ESC is drawn, never sent
}

}  // namespace
}  // namespace kestrel
