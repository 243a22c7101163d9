#include "pc/code_page.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(CodePage, GlyphsOfTheScreen) {
  EXPECT_EQ(utf8(cp437_code_point(0xAE)), "\u00AB");  // «
  EXPECT_EQ(utf8(cp437_code_point(0xAF)), "\u00BB");  // »
  EXPECT_EQ(utf8(cp437_code_point(0xB1)), "\u2592");  // ▒
  EXPECT_EQ(utf8(cp437_code_point(0x9E)), "\u20A7");  // ₧
  EXPECT_EQ(utf8(cp437_code_point('A')), "A");
  EXPECT_EQ(utf8(cp437_code_point(0x00)), " ");
  EXPECT_EQ(utf8(cp437_code_point(0x1B)), "\u2190");  // ESC is drawn, never sent
}

TEST(CodePage, EveryGlyphHasAnAsciiStandIn) {
  for (int b = 0; b < 256; ++b) {
    std::string_view stand_in = cp437_stand_in(static_cast<uint8_t>(b));
    ASSERT_FALSE(stand_in.empty()) << b;
    // A byte from 80h up fails here whether char is signed (negative) or not (above 7Eh).
    for (char c : stand_in) ASSERT_TRUE(c >= 0x20 && c < 0x7F) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(stand_in, std::string(1, static_cast<char>(b)));
    }
  }
  struct Case {
    uint8_t b;
    const char* stand_in;
  } cases[] = {
      {0xAE, "<<"}, {0xAF, ">>"}, {0xB1, "#"}, {0xB0, "#"}, {0xDB, "#"},  // « » ▒ ░ █
      {0xB3, "|"},  {0xBA, "|"},  {0xC4, "-"}, {0xCD, "-"}, {0xC9, "+"},  // │ ║ ─ ═ ╔
      {0xDA, "+"},  {0xC5, "+"},  {0x82, "e"}, {0x9E, "Pt"}, {0xE1, "ss"}, // ┌ ┼ é ₧ ß
      {0x1B, "<"},  {0x00, " "},  {0xFF, " "},                            // ← NUL, no-break space
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_stand_in(c.b), c.stand_in) << int(c.b);
}

TEST(CodePage, EachGlyphLeadsBackToItsByte) {
  // Starts at 1: bytes 00h and 20h both show a blank, which can lead back to one byte alone.
  for (int b = 1; b < 256; ++b)
    EXPECT_EQ(cp437_byte(cp437_code_point(static_cast<uint8_t>(b))), std::optional<uint8_t>(b)) << b;
  EXPECT_EQ(cp437_byte(U' '), std::optional<uint8_t>(0x20)) << "a blank is the blank, not NUL";
  EXPECT_EQ(cp437_byte(U'\u2014'), std::nullopt);
  EXPECT_EQ(cp437_byte(U'\u20AC'), std::nullopt);
}

}  // namespace
}  // namespace kestrel
