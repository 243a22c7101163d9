#include "pc/wildcard.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(Wildcard, Table) {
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

// However many stars a pattern holds, the matcher keeps one point to go back
// to: its steps grow with the lengths of pattern and name, not with their
// product, nor with the ways of sharing the name among the stars.
TEST(Wildcard, ManyStarsStayFast) {
  const std::string stars(200, '*');
  const std::string name(5000, 'a');
  struct Case {
    std::string pattern;
    bool matches;
  } cases[] = {{stars + "X", false}, {stars + "A", true}, {stars + "?", true}, {stars + "a" + stars + "X", false}};
  for (const auto& c : cases) {
    size_t budget = 3 * (c.pattern.size() + name.size());
    std::optional<bool> within = matches_pattern_within(c.pattern, name, budget);
    EXPECT_EQ(within, std::optional<bool>(c.matches))
        << "more than " << budget << " steps for " << c.pattern.size() << " pattern characters";
    if (within) {
      EXPECT_EQ(matches_pattern(c.pattern, name), c.matches) << "the same without a budget";
    }
  }
}

}  // namespace
}  // namespace kestrel
