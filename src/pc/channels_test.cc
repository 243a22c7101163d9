#include "pc/channels.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/failure.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace kestrel {
namespace {

using test::ScratchDir;

std::string printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      snprintf(hex, sizeof hex, "<%02X>", c);
      out += hex;
    }
  }
  return out;
}

struct ChannelsTest : ::testing::Test {
  ScratchDir dir;
  Drives drives{"C=" + dir.path(), dir.path()};
  Channels channels{drives};

  // Every line the file gives, read until the end-of-file test says stop,
  // and the same read until no line is left.
  std::vector<std::string> lines_of(const std::string& bytes) {
    dir.write("T.TXT", bytes);
    channels.open_for_reading(1, "T.TXT");
    std::vector<std::string> lines;
    while (!channels.at_end(1)) lines.push_back(channels.read_line(1));
    EXPECT_THROW(channels.read_line(1), Failure) << "reading past the end of " << printable(bytes);
    channels.close(1);
    // Read as a search reads, until no line is left: the same lines.
    channels.open_for_reading(1, "T.TXT");
    std::vector<std::string> searched;
    std::string line;
    while (channels.read_line_if_any(1, line)) searched.push_back(line);
    EXPECT_FALSE(channels.read_line_if_any(1, line)) << "after the end of " << printable(bytes);
    channels.close(1);
    EXPECT_EQ(searched, lines) << printable(bytes);
    return lines;
  }
};

TEST_F(ChannelsTest, LineReadingTable) {
  using L = std::vector<std::string>;
  struct Case {
    std::string bytes;
    L lines;
  } cases[] = {
      {"", {}},
      {"\x1a", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},                // last line without a line end
      {"A\rB\r", {"A", "B"}},                // CR alone ends a line
      {"A\nB\n", {"A", "B"}},                // so does a lone LF, as Unix editors write
      {"A\n\rB", {"A", "", "B"}},            // LF then CR: two line ends
      {"A\r\n\r\n", {"A", ""}},              // two line ends in a row: an empty line
      {"A\r\n\r\nB", {"A", "", "B"}},
      {"\r\n", {""}},
      {std::string("A\0B\0\r\n", 6), {"AB"}},  // NUL bytes are dropped
      {"A\r\nB\x1a" "C\r\nD", {"A", "B"}},   // 1Ah ends the data mid-line
      {"A\r\n\x1a\r\nB", {"A"}},             // 1Ah after the last line adds none
      {"tab\there \x84\r\n", {"tab\there \x84"}},
      // A UTF-8 byte-order mark at the very start is no part of the text;
      // anywhere else, or a part of one, it is.
      {"\xEF\xBB\xBFLINEAR\r\n", {"LINEAR"}},
      {"\xEF\xBB\xBF", {}},
      {"\xEF\xBB\xBF\r\n", {""}},
      {"\xEF\xBB\xBF\xEF\xBB\xBF" "A", {"\xEF\xBB\xBF" "A"}},
      {"A\r\n\xEF\xBB\xBF" "B", {"A", "\xEF\xBB\xBF" "B"}},
      {"\xEF\xBB" "A", {"\xEF\xBB" "A"}},
  };
  for (const auto& c : cases) EXPECT_EQ(lines_of(c.bytes), c.lines) << printable(c.bytes);
}

TEST_F(ChannelsTest, LongLinesCrossTheReadBuffer) {
  std::string big(200000, 'x');
  EXPECT_EQ(lines_of(big + "\r\n" + big), (std::vector<std::string>{big, big}));
  // A CR at the end of one buffer and its LF at the start of the next.
  std::string edge(65535, 'y');
  EXPECT_EQ(lines_of(edge + "\r\nZ"), (std::vector<std::string>{edge, "Z"}));
}

// A skipped line is read as any line and kept nowhere; a line read into kept
// storage after a long one gives that storage back.
TEST_F(ChannelsTest, SkippedLinesAndTheStorageOfLongOnes) {
  std::string big(1 << 20, 'x');
  dir.write("T.TXT", big + "\r\nA\r\n" + big + "\r\nB");
  channels.open_for_reading(1, "T.TXT");
  std::string line;
  channels.read_line(1, line);
  EXPECT_EQ(line, big);
  EXPECT_LE(line.capacity(), big.size() + big.size() / 4 + 65536) << "no doubled storage is kept";
  channels.read_line(1, line);
  EXPECT_EQ(line, "A");
  EXPECT_LT(line.capacity(), 65536u) << "a short line after a long one keeps no megabyte";
  channels.skip_line(1);
  channels.read_line(1, line);
  EXPECT_EQ(line, "B");
  EXPECT_THROW(channels.skip_line(1), Failure) << "skipping past the end";
  channels.close(1);
}

// A missing file is free when it may be made, and is not made: a run that
// fails or is killed after the probe leaves no empty file behind.
TEST_F(ChannelsTest, ProbeKeepsTheContentAndCreatesNothing) {
  dir.write("DEST.GIF", "old");
  EXPECT_TRUE(channels.open_for_probe(4, "DEST.GIF"));
  EXPECT_TRUE(channels.is_open(4));
  channels.close(4);
  EXPECT_EQ(dir.read("DEST.GIF"), "old");
  EXPECT_FALSE(channels.open_for_probe(4, "NEW.GIF"));
  EXPECT_FALSE(channels.is_open(4));
  EXPECT_FALSE(dir.exists("NEW.GIF"));
  ASSERT_EQ(symlink("LATER.GIF", (dir / "LINK.GIF").c_str()), 0);
  EXPECT_FALSE(channels.open_for_probe(4, "LINK.GIF")) << "a link to a file not made yet";
  EXPECT_FALSE(dir.exists("LATER.GIF"));
  EXPECT_THROW(channels.open_for_probe(4, "NOWHERE\\NEW.GIF"), Failure) << "no folder to make it in";
  ASSERT_EQ(symlink("NOWHERE/LATER.GIF", (dir / "LOST.GIF").c_str()), 0);
  EXPECT_THROW(channels.open_for_probe(4, "LOST.GIF"), Failure) << "a link into no folder";
}

// A file without any write bit is read-only for root as well; with some
// write bit, the host decides for the user. The probe changes no file,
// refused or not. The file belongs to the user running the test: root, or an
// ordinary user who may write it exactly when its owner write bit is set.
TEST_F(ChannelsTest, ReadOnlyFilesAreRefusedToEveryUser) {
  struct Case {
    mode_t mode;
    bool root_may, nobody_may;
  } cases[] = {{0444, false, false}, {0400, false, false}, {0000, false, false},
               {0644, true, false},  {0666, true, true},   {0602, true, true}};
  for (const auto& k : cases) {
    for (bool self : {true, false}) {
      if (!self && !test::running_as_root()) continue;
      SCOPED_TRACE("mode " + std::to_string(k.mode) + (self ? " as the owner" : " as nobody"));
      bool may = !self ? k.nobody_may : test::running_as_root() ? k.root_may : (k.mode & 0200) != 0;
      dir.write("RO.DAT", "old\r\n");
      chmod((dir / "RO.DAT").c_str(), k.mode);
      auto open = [&] {
        try {
          channels.open_for_probe(4, "RO.DAT");
          channels.close(4);
          return 0;
        } catch (const Failure&) {
          return 1;
        }
      };
      int refused = self ? open() : test::run_unprivileged(open);
      EXPECT_EQ(refused == 0, may);
      chmod((dir / "RO.DAT").c_str(), 0644);  // so that an ordinary user may read it back
      EXPECT_EQ(dir.read("RO.DAT"), "old\r\n");
    }
  }
}

TEST_F(ChannelsTest, FailuresAndClosing) {
  EXPECT_THROW(channels.open_for_reading(1, "MISSING.CFG"), Failure);
  dir.mkdir("FOLDER");
  EXPECT_THROW(channels.open_for_reading(1, "FOLDER"), Failure);
  EXPECT_THROW(channels.open_for_probe(1, "NOWHERE\\X.DAT"), Failure);
  EXPECT_FALSE(channels.is_open(1));
  channels.close(2);  // not open: nothing
  dir.write("A", "a");
  channels.open_for_reading(1, "A");
  EXPECT_THROW(channels.open_for_reading(1, "A"), Failure);
  EXPECT_THROW(channels.open_for_probe(1, "A"), Failure);
  EXPECT_THROW(channels.read_line(2), Failure) << "not open";
  dir.write("B", "kept\r\n");
  EXPECT_TRUE(channels.open_for_probe(2, "B"));
  EXPECT_THROW(channels.read_line(2), Failure) << "open for the probe only";
  channels.close_all();
  EXPECT_FALSE(channels.is_open(1));
  EXPECT_FALSE(channels.is_open(2));
  EXPECT_EQ(dir.read("B"), "kept\r\n");
}

TEST_F(ChannelsTest, ANamedPipeIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0644), 0);
  EXPECT_THROW(channels.open_for_reading(1, "PIPE"), Failure);
  EXPECT_THROW(channels.open_for_probe(4, "PIPE"), Failure);  // no reader on the other end
}

}  // namespace
}  // namespace kestrel
