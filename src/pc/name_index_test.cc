#include "pc/name_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrel {
namespace {

TEST(NameIndex, FindsTheExactNameAndTheFirstCaseBlindMatch) {
  // Not in name order, as a folder gives its names.
  // Names of 15 bytes and fewer are kept in the table, longer ones only in
  // the list: both kinds are here.
  std::vector<std::string> names = {"b.gif", "Mixed.Txt", "ABC.GIF", "abc.gif", "\xc3\xa9t\xc3\xa9",
                                    "Fifteen.Letters", "Sixteen Letters.", "sixteen letters."};
  NameIndex index;
  index.build(names);
  struct Case {
    const char* name;
    const char* first;  // nullptr: no match
    bool exact;
  } cases[] = {
      {"abc.gif", "ABC.GIF", true},
      {"ABC.GIF", "ABC.GIF", true},
      {"Abc.Gif", "ABC.GIF", false},
      {"MIXED.TXT", "Mixed.Txt", false},
      {"B.GIF", "b.gif", false},
      {"b.gif", "b.gif", true},
      {"abc.gi", nullptr, false},
      {"", nullptr, false},
      // Only a to z fold.
      {"\xc3\xa9T\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
      {"\xc3\x89t\xc3\x89", nullptr, false},
      {"Fifteen.Letters", "Fifteen.Letters", true},
      {"FIFTEEN.LETTERS", "Fifteen.Letters", false},
      {"sixteen letters.", "Sixteen Letters.", true},
      {"SIXTEEN LETTERS.", "Sixteen Letters.", false},
      {"Sixteen Letters", nullptr, false},
  };
  for (const auto& c : cases) {
    NameIndex::Found found = index.find(names, c.name);
    if (c.first) {
      ASSERT_NE(found.first, nullptr) << c.name;
      EXPECT_EQ(*found.first, c.first) << c.name;
    } else {
      EXPECT_EQ(found.first, nullptr) << c.name;
    }
    EXPECT_EQ(found.exact, c.exact) << c.name;
    EXPECT_EQ(index.has(names, c.name), c.exact) << c.name;
  }
}

TEST(NameIndex, ManyNamesAndAnEmptyIndex) {
  NameIndex empty;
  EXPECT_EQ(empty.find({}, "X").first, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("SLIDE" + std::to_string(i) + ".GIF");
  NameIndex index;
  index.build(names);
  for (int i = 0; i < 5000; i += 7) {
    std::string lower = "slide" + std::to_string(i) + ".gif";
    NameIndex::Found found = index.find(names, lower);
    ASSERT_NE(found.first, nullptr) << lower;
    EXPECT_EQ(*found.first, names[i]);
    EXPECT_TRUE(index.find(names, names[i]).exact);
  }
  EXPECT_EQ(index.find(names, "SLIDE5000.GIF").first, nullptr);
  index.clear();
  EXPECT_EQ(index.find(names, names[0]).first, nullptr);
}

}  // namespace
}  // namespace kestrel
