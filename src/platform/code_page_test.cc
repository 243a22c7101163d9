/*
 * Checks the glyph mapping and the UTF-8 encoder together, with results of one, two and three
 * bytes: 'A' stays one byte, 0xAE takes two, 0xB1 three.
 */
#include "platform/code_page.h"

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

}  // namespace
}  // namespace kestrel
