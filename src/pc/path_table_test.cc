#include "pc/path_table.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrel {
namespace {

// Entries cleared or erased are gone, and one made again in their room
// starts empty, whatever the entry before it held there.
TEST(PathTable, AnEntryMadeInTheRoomOfAnotherStartsEmpty) {
  PathTable<std::optional<std::string>> table;
  const std::string long_path = "/srv/show/a folder with a long name/NOW.GIF";
  EXPECT_TRUE(table.try_emplace(long_path).second);
  table.insert_or_assign("/srv/A.GIF", std::string("A.GIF"));
  table.insert_or_assign(long_path, std::string("NOW.GIF"));
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(*table.find(long_path), "NOW.GIF");
  EXPECT_FALSE(table.try_emplace("/srv/A.GIF").second);
  table.clear();
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.find(long_path), nullptr);
  EXPECT_EQ(table.find("/srv/A.GIF"), nullptr);
  for (const char* path : {"/srv/B.GIF", "/srv/C.GIF", "/srv/D.GIF"}) {
    auto [entry, made] = table.try_emplace(path);
    EXPECT_TRUE(made) << path;
    EXPECT_EQ(*entry, std::nullopt) << path;
    *entry = path;
  }
  EXPECT_EQ(*table.find("/srv/C.GIF"), "/srv/C.GIF");
  table.erase("/srv/C.GIF");
  table.erase("/srv/MISSING.GIF");
  EXPECT_EQ(table.find("/srv/C.GIF"), nullptr);
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(*table.find("/srv/B.GIF"), "/srv/B.GIF");
  EXPECT_EQ(*table.find("/srv/D.GIF"), "/srv/D.GIF");
  EXPECT_EQ(*table.try_emplace(long_path).first, std::nullopt);
}

// A table of many entries keeps them all, hashed, and finds them as a small
// one does, through erasing and clearing, and then holds few again.
TEST(PathTable, ATableOfManyPathsFindsThemAll) {
  PathTable<int> table;
  auto path = [](int i) { return "/srv/show/slide number " + std::to_string(i) + ".GIF"; };
  for (int round = 1; round <= 2; ++round) {
    for (int i = 0; i < 100; ++i) {
      EXPECT_TRUE(table.try_emplace(path(i)).second) << i;
      table.insert_or_assign(path(i), i * round);
      for (int j = 0; j <= i; j += 7) ASSERT_NE(table.find(path(j)), nullptr) << j << " of " << i;
      EXPECT_EQ(table.find(path(i + 1)), nullptr) << i;
    }
    EXPECT_EQ(table.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(*table.find(path(i)), i * round) << i;
    for (int i = 0; i < 100; i += 2) table.erase(path(i));
    EXPECT_EQ(table.size(), 50u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(table.find(path(i)) != nullptr, i % 2 == 1) << i;
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.find(path(1)), nullptr);
  }
  // Erased from a small table, the last entry takes the place of the one erased.
  for (int i = 0; i < 5; ++i) table.insert_or_assign(path(i), i);
  table.erase(path(1));
  table.erase(path(4));
  EXPECT_EQ(table.size(), 3u);
  for (int i : {0, 2, 3}) EXPECT_EQ(*table.find(path(i)), i);
  EXPECT_EQ(*table.try_emplace(path(1)).first, 0);
}

}  // namespace
}  // namespace kestrel
