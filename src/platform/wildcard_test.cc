/*
 * Checks matches_pattern with a table of patterns and names, then with a pattern built to be
 * costly for naive backtracking.
 */
#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Wildcard, Table) {
  // The last two rows test an empty name: "?" needs one character and fails, while leftover stars
  // match nothing and succeed.
  struct Case {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"", "ANYTHING.TXT", true},
      {"*.*", "NODOT", true},
      {"*.*", "A.B.C", true},
      {"*", "A.B", true},
      {"*.", "README", true},
      {"*.", "README.TXT", false},
      {"*.", "~DIR", true},
      {"READ*.", "README", true},
      {"PIC?.GIF", "pic1.gif", true},
      {"PIC?.GIF", "PIC10.GIF", false},
      {"PIC?.GIF", "PIC.GIF", false},
      {"*.GIF", "a.gif", true},
      {"*.GIF", "a.gif.bak", false},
      {"*GIF*", "xxgifyy", true},
      {"A*B*C", "AxxBxxC", true},
      {"A*B*C", "AxxBxxD", false},
      {"PIC1.GIF", "PIC1.GIF", true},
      {"PIC1.GIF", "PIC1.GIFX", false},
      {"?", "", false},
      {"**", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(matches_pattern(c.pattern, c.name), c.matches) << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

TEST(Wildcard, ManyStarsStayFast) {
  // The name holds no X, so the match must fail after trying each position. Retrying all 200 stars
  // against 5000 characters would not finish in reasonable time.
  std::string pattern(200, '*');
  pattern += "X";
  std::string name(5000, 'a');
  EXPECT_FALSE(matches_pattern(pattern, name));
}

}  // namespace
}  // namespace kestrel
