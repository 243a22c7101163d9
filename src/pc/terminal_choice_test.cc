/*
 * Feeds made-up terminal facts to choose_terminal and checks whether a profile comes back and what
 * it holds, so no real terminal or environment is involved. One table covers the decision to draw,
 * the other the colour.
 */
#include "pc/terminal_choice.h"

#include <gtest/gtest.h>

namespace kestrel {
namespace {

TEST(TerminalChoice, OnlyATerminalThatCanShowTheScreenGetsIt) {
  // The numbers are rows, then columns. Most cases below change one fact of this set, so a refusal
  // points at that fact.
  TerminalFacts usual{true, "xterm", std::nullopt, 24, 80, "UTF-8"};
  struct Case {
    const char* name;
    TerminalFacts facts;
    bool drawn;
  } cases[] = {
      {"80x24", usual, true},
      {"larger", {true, "xterm-256color", std::nullopt, 50, 200, "UTF-8"}, true},
      {"size not told", {true, "vt100", std::nullopt, 0, 0, "UTF-8"}, true},
      {"not a terminal", {false, "xterm", std::nullopt, 24, 80, "UTF-8"}, false},
      {"TERM unset", {true, std::nullopt, std::nullopt, 24, 80, "UTF-8"}, false},
      {"TERM empty", {true, "", std::nullopt, 24, 80, "UTF-8"}, false},
      {"TERM=dumb", {true, "dumb", std::nullopt, 24, 80, "UTF-8"}, false},
      {"79 columns", {true, "xterm", std::nullopt, 24, 79, "UTF-8"}, false},
      {"23 rows", {true, "xterm", std::nullopt, 23, 200, "UTF-8"}, false},
      {"40x12", {true, "xterm", std::nullopt, 12, 40, "UTF-8"}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(choose_terminal(c.facts).has_value(), c.drawn) << c.name;
}

// Only emptiness matters, not the value: "0" switches colour off just as "1" does.
TEST(TerminalChoice, NoColorSetAndNotEmptyTakesTheColourAway) {
  struct Case {
    std::optional<std::string> no_color;
    bool colour;
  } cases[] = {{std::nullopt, true}, {"", true}, {"1", false}, {"0", false}, {"yes", false}};
  for (const auto& c : cases) {
    // A codeset other than the profile's default shows that it is taken from the facts.
    auto profile = choose_terminal({true, "xterm", c.no_color, 24, 80, "ISO-8859-1"});
    ASSERT_TRUE(profile);
    EXPECT_EQ(profile->colour, c.colour) << c.no_color.value_or("(unset)");
    EXPECT_EQ(profile->codeset, "ISO-8859-1");
  }
}

}  // namespace
}  // namespace kestrel
