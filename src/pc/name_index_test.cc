#include "pc/name_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kestrel {
namespace {

NameIndex index_of(const std::vector<std::string>& names) {
  NameIndex index;
  index.reset(names.size());
  for (const auto& name : names) index.add(name);
  return index;
}

TEST(NameIndex, FindsTheExactNameAndTheFirstCaseBlindMatch) {
  // Not in name order, as a folder gives its names. Names of 12 bytes and
  // fewer are kept in the slots, longer ones apart: both kinds are here,
  // and names a byte either side of the slot's room.
  std::vector<std::string> names = {"b.gif",        "Mixed.Txt",     "ABC.GIF",          "abc.gif",
                                    "\xc3\xa9t\xc3\xa9", "Eleven.Char", "TWELVE.CHARS", "thirteen.char",
                                    "THIRTEEN.CHAR", "Sixteen Letters.", "sixteen letters."};
  NameIndex index = index_of(names);
  struct Case {
    std::string_view name;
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
      {"abc.gif.", nullptr, false},
      {"", nullptr, false},
      // Only a to z fold.
      {"\xc3\xa9T\xc3\xa9", "\xc3\xa9t\xc3\xa9", false},
      {"\xc3\x89t\xc3\x89", nullptr, false},
      {"Eleven.Char", "Eleven.Char", true},
      {"ELEVEN.CHA", nullptr, false},
      {"twelve.chars", "TWELVE.CHARS", false},
      {"TWELVE.CHARS", "TWELVE.CHARS", true},
      {"TWELVE.CHAR", nullptr, false},
      {"thirteen.char", "THIRTEEN.CHAR", true},
      {"Thirteen.Char", "THIRTEEN.CHAR", false},
      {"sixteen letters.", "Sixteen Letters.", true},
      {"SIXTEEN LETTERS.", "Sixteen Letters.", false},
      {"Sixteen Letters", nullptr, false},
      // No name holds a NUL: a name that does is none of them.
      {std::string_view("b.gif\0", 6), nullptr, false},
  };
  for (const auto& c : cases) {
    std::string_view name = c.name;
    NameIndex::Found found = index.find(name);
    if (c.first) {
      ASSERT_TRUE(found.first) << c.name;
      EXPECT_EQ(*found.first, c.first) << c.name;
    } else {
      EXPECT_FALSE(found.first) << c.name;
    }
    EXPECT_EQ(found.exact, c.exact) << c.name;
    EXPECT_EQ(index.has(name), c.exact) << c.name;
  }
  std::vector<std::string> all = index.names();
  std::sort(all.begin(), all.end());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(all, names);
}

// The names are hashed several bytes at a time: a to z fold at every place
// of a name, short or long, and the bytes beside them (@ [ ` { and those
// above 7Fh) never do.
TEST(NameIndex, OnlyAToZFoldAtEveryPlace) {
  for (size_t size : {1, 7, 8, 9, 12, 13, 16, 17, 24}) {
    for (size_t at = 0; at < size; ++at) {
      std::string name(size, '1');
      NameIndex index;
      for (std::string_view letters : {"aA", "zZ", "mM"}) {
        name[at] = letters[0];
        index.reset();
        index.add(name);
        std::string other = name;
        other[at] = letters[1];
        EXPECT_EQ(index.find(other).first, name) << size << " " << at << " " << letters;
        EXPECT_FALSE(index.has(other)) << size << " " << at;
      }
      for (std::string_view apart : {"@`", "[{", "\xc1\xe1", "\xfa\xda", "\x41\xc1"}) {
        name[at] = apart[0];
        index.reset();
        index.add(name);
        std::string other = name;
        other[at] = apart[1];
        EXPECT_FALSE(index.find(other).first) << size << " " << at << " " << apart;
        EXPECT_TRUE(index.has(name));
      }
    }
  }
}

// Names expected ahead change no answer: every lookup, expected or not,
// after names that share its length and its first or last eight bytes,
// answers as one in an index never told what comes.
TEST(NameIndex, ANameExpectedAheadIsAnsweredAsAnyOther) {
  std::vector<std::string> names = {"ABCDEFGHIJKL.GIF", "ABCDEFGHIJKL.GIG", "XBCDEFGHIJKL.GIF", "ABCDEFGHIJKLM.GIF",
                                    "ABCDEFGH",         "ABCDEFGHI",        "AB",               "A.GIF",
                                    "a.gif",            "B.GIF"};
  std::vector<std::string> asked = {"ABCDEFGHIJKL.GIF", "ABCDEFGHIJKL.GIG", "ABCDEFGHIJKL.GIH", "XBCDEFGHIJKL.GIF",
                                    "abcdefghijkl.gif", "ABCDEFGHIJKLM.GIF", "ABCDEFGHIJKLN.GIF", "ABCDEFGH",
                                    "ABCDEFGHI",        "ABCDEFGHJ",        "AB",               std::string("AB\0", 3),
                                    "A.GIF",            "A.GIG",            "a.gif",            "A.Gif",
                                    "",                 "B.GIF",            "B.GIF"};
  NameIndex told = index_of(names), untold = index_of(names);
  for (size_t ahead : {1, 2, 3}) {
    for (size_t i = 0; i < asked.size(); ++i) {
      if (i + ahead < asked.size()) told.expect(asked[i + ahead]);
      if (i % 4 == 0) told.expect(asked[i]);
      NameIndex::Found found = told.find(asked[i]), truth = untold.find(asked[i]);
      EXPECT_EQ(found.first, truth.first) << asked[i] << " " << ahead;
      EXPECT_EQ(found.exact, truth.exact) << asked[i] << " " << ahead;
      EXPECT_EQ(told.has(asked[i]), truth.exact) << asked[i] << " " << ahead;
    }
  }
}

TEST(NameIndex, GrowsPastWhatItWasMadeForAndStartsAgainEmpty) {
  NameIndex empty;
  EXPECT_FALSE(empty.find("X").first);
  EXPECT_FALSE(empty.has("X"));
  EXPECT_TRUE(empty.names().empty());
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("SLIDE" + std::to_string(i) + (i % 3 ? ".GIF" : "-LONGER.GIF"));
  for (size_t made_for : {size_t{0}, size_t{10}, names.size()}) {
    NameIndex index;
    index.reset(made_for);
    for (const auto& name : names) index.add(name);
    EXPECT_EQ(index.size(), names.size());
    for (int i = 0; i < 5000; i += 7) {
      std::string lower = names[i];
      std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
      NameIndex::Found found = index.find(lower);
      ASSERT_TRUE(found.first) << lower;
      EXPECT_EQ(*found.first, names[i]);
      EXPECT_FALSE(found.exact);
      EXPECT_TRUE(index.find(names[i]).exact);
      EXPECT_TRUE(index.has(names[i]));
    }
    EXPECT_FALSE(index.find("SLIDE5000.GIF").first);
    EXPECT_EQ(index.names().size(), names.size());
    index.reset();
    EXPECT_FALSE(index.has(names[0]));
    EXPECT_EQ(index.size(), 0u);
    index.add("A");
    EXPECT_TRUE(index.has("A"));
    // A name with a NUL (which no host name has) is kept whole all the same.
    for (std::string odd : {std::string("B\0C", 3), std::string("DEFGHIJ\0K", 10)}) {
      index.add(odd);
      EXPECT_TRUE(index.has(odd));
      EXPECT_FALSE(index.has(odd.substr(0, odd.find('\0'))));
    }
    std::vector<std::string> all = index.names();
    EXPECT_EQ(std::count(all.begin(), all.end(), std::string("DEFGHIJ\0K", 10)), 1);
  }
}

}  // namespace
}  // namespace kestrel
