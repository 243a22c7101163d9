// Tests of the file listing: what it draws, and that a screen keeping only
// its layout ends each listing where a drawn one ends it, without the disk
// being asked for its free space.
#include "pc/listing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "host/failure.h"
#include "support/fake_file_system.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using Fake = test::FakeFileSystem;

TEST(ListFiles, DrawsTheFolderTheNamesAndTheFreeSpace) {
  test::ScratchDir c;
  c.write("A.TXT", "a");
  c.write("B.TXT", "b");
  Fake files;
  files.say_free_bytes(1234567);
  Drives drives("C=" + c.path(), c.path(), files);
  Screen screen;
  FileListing listing;
  list_files(screen, drives, "*.TXT", listing);
  EXPECT_EQ(screen.row_text(1), " Directory of C:\\");
  EXPECT_EQ(screen.row_text(2), "A.TXT");
  EXPECT_EQ(screen.row_text(3), "B.TXT");
  EXPECT_EQ(screen.row_text(4), "1,234,567 bytes free");
  EXPECT_EQ(screen.cursor_row(), 5);
  EXPECT_EQ(screen.cursor_column(), 1);
  EXPECT_EQ(files.count(Fake::kFreeBytes), 1);
}

// Listings from a cursor at the start of a row, in the middle of one and at
// its last column (a wrap pending), near the foot of the screen so that
// they scroll, with the largest free space there can be: the layout-only
// screen's cursor, pending wrap and colours follow the drawn screen's after
// every listing, and the disk is asked only for the drawn one.
TEST(ListFiles, AScreenKeepingOnlyItsLayoutEndsEachListingAsADrawnOneAndAsksNoFreeSpace) {
  test::ScratchDir c;
  c.write("SLIDE.TXT", "a");
  struct Case {
    const char* what;
    int row, column;
    const char* before;
    uint64_t free;
  } cases[] = {
      {"a row's start", 3, 1, "", std::numeric_limits<uint64_t>::max()},
      {"the middle of a row", 24, 30, "x", 0},
      {"a wrap pending", 25, 79, "xy", std::numeric_limits<uint64_t>::max()},
      {"the foot of the screen", 25, 1, "", 999},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Fake drawn_files, layout_files;
    drawn_files.say_free_bytes(k.free);
    layout_files.say_free_bytes(k.free);
    Drives drawn_drives("C=" + c.path(), c.path(), drawn_files);
    Drives layout_drives("C=" + c.path(), c.path(), layout_files);
    Screen drawn, layout;
    layout.keep_layout_only();
    ASSERT_FALSE(layout.keeps_cells());
    FileListing drawn_listing, layout_listing;
    for (Screen* s : {&drawn, &layout}) {
      s->set_colours(3, 3);
      s->move_cursor(k.row, k.column);
      s->print(k.before);
    }
    for (int round = 0; round < 3; ++round) {
      list_files(drawn, drawn_drives, "SLIDE.TXT", drawn_listing);
      list_files(layout, layout_drives, "SLIDE.TXT", layout_listing);
      EXPECT_EQ(layout.cursor_row(), drawn.cursor_row()) << "round " << round;
      EXPECT_EQ(layout.cursor_column(), drawn.cursor_column()) << "round " << round;
      EXPECT_EQ(layout.attribute(), drawn.attribute()) << "round " << round;
      // A wrap pending shows as where the next glyph goes.
      for (Screen* s : {&drawn, &layout}) s->print("z");
      EXPECT_EQ(layout.cursor_row(), drawn.cursor_row()) << "round " << round;
      EXPECT_EQ(layout.cursor_column(), drawn.cursor_column()) << "round " << round;
    }
    EXPECT_EQ(drawn_files.count(Fake::kFreeBytes), 3);
    EXPECT_EQ(layout_files.count(Fake::kFreeBytes), 0);
  }
}

// A listing of nothing fails after its first line on either screen.
TEST(ListFiles, NothingMatchingFailsAfterTheFirstLine) {
  test::ScratchDir c;
  Fake files;
  Drives drives("C=" + c.path(), c.path(), files);
  for (bool layout_only : {false, true}) {
    Screen screen;
    if (layout_only) screen.keep_layout_only();
    FileListing listing;
    EXPECT_THROW(list_files(screen, drives, "NONE.TXT", listing), Failure);
    EXPECT_EQ(screen.cursor_row(), 2);
    EXPECT_EQ(screen.cursor_column(), 1);
  }
  EXPECT_EQ(files.count(Fake::kFreeBytes), 0);
}

}  // namespace
}  // namespace kestrel
