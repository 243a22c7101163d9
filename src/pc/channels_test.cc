#include "pc/channels.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "host/failure.h"
#include "support/fake_file_system.h"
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
    // Viewed line by line: the same lines.
    channels.open_for_reading(1, "T.TXT");
    std::vector<std::string> viewed;
    while (!channels.at_end(1)) viewed.emplace_back(channels.read_line_view(1, line));
    EXPECT_THROW(channels.read_line_view(1, line), Failure) << "viewing past the end of " << printable(bytes);
    channels.close(1);
    EXPECT_EQ(viewed, lines) << printable(bytes);
    // Looked at by read_lines_until, to no stop: the same lines, the last
    // one left in the storage.
    channels.open_for_reading(1, "T.TXT");
    std::vector<std::string> looked_at;
    int count = 0;
    EXPECT_FALSE(channels.read_lines_until(1, line = "before", count, [&](std::string_view text) {
      looked_at.emplace_back(text);
      return false;
    }));
    channels.close(1);
    EXPECT_EQ(looked_at, lines) << printable(bytes);
    EXPECT_EQ(count, static_cast<int>(lines.size())) << printable(bytes);
    EXPECT_EQ(line, lines.empty() ? "before" : lines.back()) << printable(bytes);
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

// A search stops at the line asked for wherever it lies against the read
// buffer's end (wholly inside, across it, its CR the buffer's last byte and
// its LF the next read's first), leaves it in the storage, and the next
// line is read from just after it.
TEST_F(ChannelsTest, ASearchStopsAtItsLineWhereverTheBufferEnds) {
  // The lines after "first" and the long one end about the buffer's end,
  // one shift after another.
  for (int shift = -14; shift <= 3; ++shift) {
    std::string head(65536 - 6 + shift, 'h');
    std::vector<std::string> lines = {"first", head, "A,x", std::string("B\0,y", 4), "C,z", "last"};
    std::string bytes;
    for (const auto& line : lines) bytes += line + "\r\n";
    dir.write("T.TXT", bytes);
    lines[3] = "B,y";  // its NUL is dropped
    for (size_t target = 0; target < lines.size(); ++target) {
      channels.open_for_reading(1, "T.TXT");
      std::string line;
      int count = 0;
      EXPECT_TRUE(channels.read_lines_until(1, line, count, [&](std::string_view text) { return text == lines[target]; }))
          << shift << " " << target;
      EXPECT_EQ(line, lines[target]) << shift << " " << target;
      EXPECT_EQ(count, static_cast<int>(target) + 1) << shift;
      if (target + 1 < lines.size()) {
        EXPECT_EQ(channels.read_line(1), lines[target + 1]) << shift << " " << target;
      }
      channels.close(1);
    }
  }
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

// Waits until what was just written is a clock tick old, as a file made
// before the run is.
void let_times_settle() { std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampTickNs + 10'000'000)); }

// A small file read whole on a channel is opened there again from what was
// read, with no open and no read of the file, for as long as the look at its
// name finds the same file with the same size and times; any change another
// program makes in between, to its content, its record or its name, is read
// anew, and a name gone fails as before.
TEST(ChannelsKept, ASmallFileReadWholeIsOpenedAgainWithoutReadingItWhileItIsUnchanged) {
  using Fake = test::FakeFileSystem;
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> change;  // what another program does between the openings
    std::vector<std::string> lines;                  // what the second opening reads; none: it fails
    int opens;                                       // of the file, both openings together
  } cases[] = {
      {"unchanged", [](const ScratchDir&) {}, {"A1", "B1"}, 1},
      {"rewritten in place, the same size", [](const ScratchDir& d) { d.write("T.TRY", "A2\r\nB2\r\n"); },
       {"A2", "B2"}, 2},
      {"replaced by another file of the same size",
       [](const ScratchDir& d) {
         d.write("NEW.TRY", "A3\r\nB3\r\n");
         std::filesystem::rename(d / "NEW.TRY", d / "T.TRY");
       },
       {"A3", "B3"}, 2},
      {"its permissions changed", [](const ScratchDir& d) { chmod((d / "T.TRY").c_str(), 0600); }, {"A1", "B1"}, 2},
      {"a symbolic link put in its place",
       [](const ScratchDir& d) {
         d.write("OTHER.TRY", "A4\r\nB4\r\n");
         std::filesystem::remove(d / "T.TRY");
         std::filesystem::create_symlink("OTHER.TRY", d / "T.TRY");
       },
       {"A4", "B4"}, 3},  // refused without following, then opened through the link
      {"removed", [](const ScratchDir& d) { std::filesystem::remove(d / "T.TRY"); }, {}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("T.TRY", "A1\r\nB1\r\n");
    let_times_settle();
    Fake files;
    Drives drives("C=" + dir.path(), dir.path(), files);
    Channels channels(drives);
    channels.open_for_reading(2, "C:\\T.TRY");
    EXPECT_EQ(channels.read_line(2), "A1");
    channels.close(2);
    c.change(dir);
    std::vector<std::string> lines;
    try {
      channels.open_for_reading(2, "C:\\T.TRY");
      std::string line;
      while (channels.read_line_if_any(2, line)) lines.push_back(line);
      EXPECT_TRUE(channels.at_end(2));
      channels.close(2);
    } catch (const Failure&) {
      EXPECT_TRUE(c.lines.empty()) << "the second opening failed";
      EXPECT_FALSE(channels.is_open(2));
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(files.count(Fake::kOpen, "/T.TRY") + files.count(Fake::kOpen, "/OTHER.TRY"), c.opens);
    if (c.opens == 1) {
      EXPECT_EQ(files.count(Fake::kRead), 1) << "reads";
    }
  }
}

// What cannot be kept is read again at every opening: a file read within a
// clock tick of its last change, which may change again without new times;
// a file larger than one read; a file not read whole. What is kept on one
// channel is not used on another.
TEST(ChannelsKept, FilesNotKeptAreReadAgain) {
  using Fake = test::FakeFileSystem;
  struct Case {
    const char* what;
    std::string bytes;
    bool settle;
    int opens;  // of three openings, the first reading a line, the others every line
  } cases[] = {
      {"read a tick after its last change", "A\r\nB\r\n", true, 1},
      {"read within a tick of its last change", "A\r\nB\r\n", false, 3},
      {"larger than one read", std::string(70000, 'x') + "\r\nB\r\n", true, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("T.TRY", c.bytes);
    if (c.settle) let_times_settle();
    Fake files;
    Drives drives("C=" + dir.path(), dir.path(), files);
    Channels channels(drives);
    channels.open_for_reading(2, "T.TRY");
    std::string first = channels.read_line(2);
    channels.close(2);
    for (int again = 0; again < 2; ++again) {
      channels.open_for_reading(2, "T.TRY");
      EXPECT_EQ(channels.read_line(2), first);
      EXPECT_EQ(channels.read_line(2), "B");
      EXPECT_TRUE(channels.at_end(2));
      channels.close(2);
    }
    EXPECT_EQ(files.count(Fake::kOpen, "/T.TRY"), c.opens);
  }
  ScratchDir dir;
  dir.write("T.TRY", "A\r\n");
  let_times_settle();
  Fake files;
  Drives drives("C=" + dir.path(), dir.path(), files);
  Channels channels(drives);
  channels.open_for_reading(2, "T.TRY");
  channels.close(2);  // nothing read: nothing kept
  channels.open_for_reading(2, "T.TRY");
  EXPECT_EQ(channels.read_line(2), "A");
  channels.close(2);
  channels.open_for_reading(3, "T.TRY");
  EXPECT_EQ(channels.read_line(3), "A");
  channels.close(3);
  EXPECT_EQ(files.count(Fake::kOpen, "/T.TRY"), 3);
}

// The open file a lock on a tray file was just taken on is read in place of
// an open of the file's own, where it is the file the open would give: the
// plain file the look at the name before the lock found. A file put in the
// name's place between that look and the lock, or a lock that had to wait
// for another holder, has the file opened anew.
TEST(ChannelsUnread, TheLocksOpenFileIsReadWhereItIsTheFileTheNameLeadsTo) {
  using Fake = test::FakeFileSystem;
  struct Case {
    const char* what;
    bool replaced;  // before the lock's open
    bool held;      // the lock is held at the first attempt
    int opens;
  } cases[] = {
      {"the name unchanged", false, false, 0},
      {"another file put in its place before the lock's open", true, false, 1},
      {"the lock held by another at first", false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("T.TRY", "A1\r\nB1\r\n");
    Fake files;
    Drives drives("C=" + dir.path(), dir.path(), files);
    Channels channels(drives);
    if (c.replaced) {
      files.before(Fake::kOpenToLock, "/T.TRY", [&] {
        dir.write("NEW.TRY", "A2\r\nB2\r\n");
        std::filesystem::rename(dir / "NEW.TRY", dir / "T.TRY");
      });
    }
    if (c.held) files.refuse(Fake::kLock, ErrorKind::kHeld, "/T.TRY", 1);
    Drives::TrayRecord record(drives);
    std::string host = drives.host_path("C:\\T.TRY");
    FileStatus own;
    ASSERT_TRUE(drives.path_status(host, &own).ok());
    FileLock lock(files);
    FileLock::Attempt attempt = lock.try_take(host, true);
    if (c.held) attempt = lock.try_take(host, true);
    ASSERT_EQ(attempt, FileLock::Attempt::kTaken);
    channels.open_for_reading(2, "C:\\T.TRY", lock.take_unread());
    std::vector<std::string> lines;
    std::string line;
    while (channels.read_line_if_any(2, line)) lines.push_back(line);
    channels.close(2);
    std::string first = c.replaced ? "A2" : "A1", second = c.replaced ? "B2" : "B1";
    EXPECT_EQ(lines, (std::vector<std::string>{first, second}));
    EXPECT_EQ(files.count(Fake::kOpen, "/T.TRY"), c.opens);
    EXPECT_FALSE(lock.take_unread()) << "given once";
    EXPECT_TRUE(lock.taken()) << "the channel's close leaves the lock's file open";
  }
}

// The opening right after the reading of the lock's open file takes the
// look at the name made just before the lock, a few microseconds old, for
// its own; the openings after it look at the name again, so a file another
// program rewrites after that first reopening is still read anew.
TEST(ChannelsUnread, TheOpeningAfterTheLocksReadingTakesTheLookBeforeTheLock) {
  using Fake = test::FakeFileSystem;
  for (bool rewritten : {false, true}) {
    SCOPED_TRACE(rewritten ? "rewritten before the third opening" : "unchanged");
    ScratchDir dir;
    dir.write("T.TRY", "A1\r\nB1\r\n");
    let_times_settle();
    Fake files;
    Drives drives("C=" + dir.path(), dir.path(), files);
    Channels channels(drives);
    Drives::TrayRecord record(drives);
    std::string host = drives.host_path("C:\\T.TRY");
    FileLock lock(files);
    ASSERT_EQ(lock.try_take(host, true), FileLock::Attempt::kTaken);
    auto read_all = [&](std::optional<FileLock::Unread> unread) {
      channels.open_for_reading(2, "C:\\T.TRY", std::move(unread));
      std::vector<std::string> lines;
      std::string line;
      while (channels.read_line_if_any(2, line)) lines.push_back(line);
      channels.close(2);
      return lines;
    };
    auto looks = [&] { return files.count(Fake::kLinkStatus, "/T.TRY") + files.count(Fake::kStatus, "/T.TRY"); };
    EXPECT_EQ(read_all(lock.take_unread()), (std::vector<std::string>{"A1", "B1"}));
    int before = looks();
    EXPECT_EQ(read_all(std::nullopt), (std::vector<std::string>{"A1", "B1"}));
    EXPECT_EQ(looks(), before) << "the look before the lock stands";
    if (rewritten) dir.write("T.TRY", "A2\r\nB2\r\n");
    EXPECT_EQ(read_all(std::nullopt), rewritten ? (std::vector<std::string>{"A2", "B2"})
                                                 : (std::vector<std::string>{"A1", "B1"}));
    EXPECT_EQ(looks(), before + 1);
    EXPECT_EQ(files.count(Fake::kOpen, "/T.TRY"), rewritten ? 1 : 0);
  }
}

// The lines of a kept file are the lines of the file, read from memory.
TEST_F(ChannelsTest, LinesReadFromMemoryAreTheFilesLines) {
  const std::string cases[] = {
      "", "A\r\nB", std::string("A\0B\0\r\n", 6), "A\r\nB\x1a" "C\r\nD", "\xEF\xBB\xBFLINEAR\r\n", "\xEF\xBB\xBF",
      "A\r\n\r\n",
  };
  for (const auto& bytes : cases) {
    ScratchDir home;
    home.write("T.TXT", bytes);
    let_times_settle();
    test::FakeFileSystem files;
    Drives here("C=" + home.path(), home.path(), files);
    Channels kept(here);
    std::vector<std::string> read[2];
    for (auto& lines : read) {
      kept.open_for_reading(1, "T.TXT");
      while (!kept.at_end(1)) lines.push_back(kept.read_line(1));
      EXPECT_THROW(kept.read_line(1), Failure);
      kept.close(1);
    }
    EXPECT_EQ(read[1], read[0]) << printable(bytes);
    EXPECT_EQ(files.count(test::FakeFileSystem::kOpen), 1) << printable(bytes);
  }
}

TEST_F(ChannelsTest, ANamedPipeIsRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo((dir / "PIPE").c_str(), 0644), 0);
  EXPECT_THROW(channels.open_for_reading(1, "PIPE"), Failure);
  EXPECT_THROW(channels.open_for_probe(4, "PIPE"), Failure);  // no reader on the other end
}

}  // namespace
}  // namespace kestrel
