/*
 * Checks how text is told apart as UTF-8 or code page 437, and what cells each reading gives.
 * Tables of named cases cover the decision, the glyphs, pieces of a text and the first character's
 * length, while one test moves a non-ASCII byte through many offsets to exercise the eight-byte
 * scan. The expected cells are written out by hand, and shown_length is also held against the size
 * of what shown_glyphs returns.
 */
#include "pc/shown_text.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

// The refused rows stop at different checks of decode_utf8. The cut-off C3h runs past the end, C0h
// is no lead byte, CDh after C9h is no continuation, EDh A0h 80h decodes to the surrogate D800h
// and F4h 90h 80h 80h to 110000h.
TEST(ShownText, OnlyValidUtf8BeyondAsciiIsReadAsUtf8) {
  struct Case {
    const char* name;
    std::string text;
    bool utf8;
  } cases[] = {
      {"ASCII", "Sunrise over the bay", false},
      {"empty", "", false},
      {"two-byte", "Caf\u00E9", true},
      {"three-byte", "\u2014", true},
      {"four-byte", "\U0001F600", true},
      {"with a NUL", std::string("\u00E9\0x", 4), true},
      {"code page 437", "caf\x82", false},
      {"code page 437 banner", "\xAE\xAE\xAE", false},
      {"code page 437 frame, lead bytes with no continuation", "\xC9\xCD\xCD\xBB", false},
      {"code page 437 letter before ASCII", "Stra\xE1" "en", false},
      {"truncated", "caf\xC3", false},
      {"overlong", "\xC0\xAF", false},
      {"overlong three-byte", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"beyond 10FFFFh", "\xF4\x90\x80\x80", false},
      {"UTF-8 then a stray byte", "\u00E9\xFF", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_utf8_text(c.text), c.utf8) << c.name;
}

// ASCII is skipped eight bytes at a time: a byte above 7Fh is found at every
// place, across the boundaries of those eight and in the bytes left after them.
TEST(ShownText, AByteAbove7FhCountsWhereverItStands) {
  // Up to 17 bytes in front put the character in the first, second or third group of eight, or
  // across the edge between two.
  for (size_t before = 0; before <= 17; ++before) {
    for (size_t after = 0; after <= 9; ++after) {
      SCOPED_TRACE(std::to_string(before) + " bytes before, " + std::to_string(after) + " after");
      std::string a(before, 'a'), z(after, 'z');
      EXPECT_TRUE(is_utf8_text(a + "\u00E9" + z));
      EXPECT_FALSE(is_utf8_text(a + "\x82" + z));
      // One truncated sequence at the very end turns the whole text back into code page text,
      // however valid the start.
      EXPECT_FALSE(is_utf8_text(a + "\u00E9" + z + "\xC3"));
      EXPECT_FALSE(is_utf8_text(a + z));
      // The dash is three bytes but one cell: 17 before and 9 after make 29 bytes and 27 glyphs.
      EXPECT_EQ(shown_length(a + "\u2014" + z), before + 1 + after);
    }
  }
}

TEST(ShownText, EachCharacterTakesOneCell) {
  struct Case {
    const char* name;
    std::string text;
    Glyphs glyphs;
  } cases[] = {
      {"code page bytes stay", "a\x82\xB1", {{'a'}, {0x82}, {0xB1}}},
      {"so does a code page frame", "\xC9\xCD\xCD\xBB", {{0xC9}, {0xCD}, {0xCD}, {0xBB}}},
      {"a character of the code page becomes its byte", "\u00E9\u2592\u263A", {{0x82}, {0xB1}, {0x01}}},
      {"one it lacks is kept", "x\u2014\u20AC", {{'x'}, {'?', U'\u2014'}, {'?', U'\u20AC'}}},
      {"a combining accent is no cell of its own", "e\u0301", {{'e'}, {'?'}}},
      {"nor a double-width letter", "\u65E5", {{'?'}}},
      {"nor a control code", "\u0085", {{'?'}}},
      {"a no-break space", "\u00A0", {{0xFF}}},
  };
  for (const auto& c : cases) EXPECT_EQ(shown_glyphs(c.text), c.glyphs) << c.name;
}

// The two ends of a long text, read as the whole text is read: a code page
// text stays one glyph a byte even where a piece of it would be valid UTF-8.
TEST(ShownText, APieceIsShownAsTheWholeTextReadsIt) {
  struct Case {
    const char* name;
    std::string text;
    // Both count characters of the text as it is read, so for code page text they count bytes.
    size_t first, count;
    size_t length;
    Glyphs glyphs;
  } cases[] = {
      {"ASCII", "ABCDEF", 2, 3, 6, {{'C'}, {'D'}, {'E'}}},
      {"UTF-8 counts characters", "\u00E9\u2014x\u00E9", 1, 2, 4, {{'?', U'\u2014'}, {'x'}}},
      {"code page text with a piece that is valid UTF-8", "\x82\xC3\xA9", 1, 2, 3, {{0xC3}, {0xA9}}},
      {"past the end", "AB", 1, 5, 2, {{'B'}}},
      {"from past the end", "AB", 4, 1, 2, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shown_length(c.text), c.length) << c.name;
    EXPECT_EQ(shown_length(c.text), shown_glyphs(c.text).size()) << c.name;
    EXPECT_EQ(shown_glyphs(c.text, c.first, c.count), c.glyphs) << c.name;
  }
}

TEST(ShownText, TheFirstCharacterIsAWholeOne) {
  EXPECT_EQ(first_character_length("\u00E9t\u00E9"), 2u);
  EXPECT_EQ(first_character_length("\u2014 x"), 3u);
  EXPECT_EQ(first_character_length("\x82t\x82"), 1u);  // code page text
  EXPECT_EQ(first_character_length(" x"), 1u);
  EXPECT_EQ(first_character_length(""), 0u);
}

}  // namespace
}  // namespace kestrel
