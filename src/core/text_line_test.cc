/*
 * Checks the text functions by tables of input and expected output: first the escaping of control
 * characters, then the cut at 200 characters, then the join, which is held against bounded_piece
 * of the whole text.
 */
#include "core/text_line.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(EscapeControls, ControlCharactersBecomeEscapesAndNothingElseChanges) {
  struct Case {
    const char* what;
    // The text with a NUL is given its length, as a plain literal would end there. Some literals
    // are split because a hex escape takes in every hex digit that follows: "\x9b2J" would read
    // 9b2 as one number.
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain text and DOS paths", "C:\\TRAYS\\A B.TXT, x", "C:\\TRAYS\\A B.TXT, x"},
      {"a title and a clear-screen sequence", "A\x1b]0;PWNED\x07\x1b[2J.TXT", "A\\x1b]0;PWNED\\x07\\x1b[2J.TXT"},
      {"CR, LF and a tab", "A\rB\nC\tD", "A\\x0dB\\x0aC\\x09D"},
      {"NUL and the last C0 code", std::string("A\0B\x1f", 4), "A\\x00B\\x1f"},
      {"DEL", "A\x7f", "A\\x7f"},
      {"C1 written in UTF-8: CSI, then the first and the last", "\xc2\x9b" "2J\xc2\x80\xc2\x9f",
       "\\x9b2J\\x80\\x9f"},
      {"a lone C1 byte, as code page 437 writes Pt", "\x9e-GUARD.COM", "\\x9e-GUARD.COM"},
      {"code page 437 text above 9Fh stays", "CAF\xa0\xe9", "CAF\xa0\xe9"},
      {"UTF-8 letters and symbols stay", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x90\xa6", "Caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x90\xa6"},
      {"a no-break space (C2h A0h) is no control", "A\xc2\xa0" "B", "A\xc2\xa0" "B"},
      {"a UTF-8 character holding byte 9Bh stays", "\xe2\x80\x9b", "\xe2\x80\x9b"},
      {"a UTF-8 character cut short: its lone bytes", "\xe2\x80X", "\xe2\\x80X"},
      {"an overlong ESC (C0h 9Bh) is two lone bytes", "\xc0\x9b", "\xc0\\x9b"},
      {"a backslash is no control", "\\x1b", "\\x1b"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_controls(c.text), c.shown) << c.what;
}

// The limit counts characters, not bytes: 200 two-byte characters fill 400 bytes and still get no
// mark.
TEST(BoundedPiece, ShowsTheFirst200CharactersAndMarksTheRest) {
  std::string a200(200, 'A');
  struct Case {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"short", "A.TXT", "A.TXT"},
      {"exactly 200", a200, a200},
      {"201", a200 + "B", a200 + "..."},
      {"10 MB", std::string(10'000'000, 'x'), std::string(200, 'x') + "..."},
      {"200 UTF-8 characters of two bytes each are not cut", [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\xc3\xa9";
         return s;
       }(), [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\xc3\xa9";
         return s;
       }()},
      {"a cut never splits a UTF-8 character", std::string(199, 'A') + "\xe2\x80\x94" + "B",
       std::string(199, 'A') + "\xe2\x80\x94" + "..."},
  };
  for (const auto& c : cases) EXPECT_EQ(bounded_piece(c.text), c.shown) << c.what;
}

TEST(BoundedJoin, IsTheBoundedPieceOfThePartsJoined) {
  const std::string big(10'000'000, 'x');
  const std::string utf8 = [] {
    std::string s;
    for (int i = 0; i < 300; ++i) s += "\xe2\x80\x94";
    return s;
  }();
  // bounded_join stops at 4 * 200 + 4 = 804 bytes. In the last case 799 and 3 bytes leave room for
  // 2 of the big part; in the one before, 900 bytes of three-byte characters are cut to 268 whole
  // ones.
  const std::vector<std::vector<std::string>> cases = {
      {"C:\\T\\A.TXT", " to ", "C:\\O.TXT"},
      {big, " to ", "C:\\O.TXT"},
      {"C:\\T\\A.TXT", " to ", big},
      {std::string(199, 'a'), " to ", "b"},
      {utf8, " to ", "b"},
      {std::string(799, 'a'), "\xe2\x80\x94", big},
  };
  for (const auto& parts : cases) {
    std::string joined = parts[0] + parts[1] + parts[2];
    // Only the first 40 bytes label a failure, as some cases run to 10 MB.
    EXPECT_EQ(bounded_join({parts[0], parts[1], parts[2]}), bounded_piece(joined)) << joined.substr(0, 40);
  }
}

}  // namespace
}  // namespace kestrel
