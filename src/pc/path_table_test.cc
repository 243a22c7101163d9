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

}  // namespace
}  // namespace kestrel
