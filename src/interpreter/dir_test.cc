// DIR through the real interpreter binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>

#include "interpreter/interpreter.h"
#include "support/fake_file_system.h"
#include "support/interpreter_process.h"
#include "support/scratch_dir.h"

namespace kestrel::test {
namespace {

// Checks the text and exit status of DIR against real files in a scratch folder that serves as
// drive C. The fixture's run starts the interpreter on one line, and names picks the entry names
// out of what it printed. The last test instead calls interpret in this process, so that a fake
// file system can make writes fail.
class Dir : public ::testing::Test {
 protected:
  InterpreterResult run(const std::string& line, const std::string& rel_cwd = "") {
    InterpreterOptions options;
    options.drives = "C=" + c.path();
    options.cwd = rel_cwd.empty() ? c.path() : c / rel_cwd;
    return run_interpreter(line, options);
  }
  // The names of the entry lines: those after line 5 up to the count line.
  static std::vector<std::string> names(const InterpreterResult& r) {
    std::vector<std::string> out;
    auto lines = r.lines();
    // The first five lines are the header. Each name is cut at its first blank, so "A        TXT"
    // gives "A" and the extension is not compared. With no count line, everything up to the end is
    // taken.
    for (size_t i = 5; i < lines.size() && lines[i].find(" file(s) ") == std::string::npos; ++i)
      out.push_back(lines[i].substr(0, lines[i].find(' ')));
    return out;
  }
  ScratchDir c;
};

TEST_F(Dir, HeaderNamesTheCurrentDirectoryOnLineFour) {
  c.mkdir("Home/Me");
  c.write("Home/Me/NOTES", "x");
  // The root keeps its closing backslash, while a deeper folder has none. The letter case is that
  // of the folders made above.
  struct Case {
    std::string cwd, line4;
  } cases[] = {{"", " Directory of C:\\"}, {"Home/Me", " Directory of C:\\Home\\Me"}, {"Home", " Directory of C:\\Home"}};
  for (const auto& k : cases) {
    InterpreterResult r = run("DIR *.", k.cwd);
    auto lines = r.lines();
    // Stops the test here, since the checks below index up to the fifth line.
    ASSERT_GE(lines.size(), 5u) << "cwd " << k.cwd << ": " << r.out;
    EXPECT_EQ(lines[0], "") << k.cwd;
    EXPECT_EQ(lines[1], " Volume in drive C has no label") << k.cwd;
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(" Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}")))
        << lines[2];
    EXPECT_EQ(lines[3], k.line4) << k.cwd;
    // The lead-in is 14 characters long, so the path starts at index 14.
    EXPECT_EQ(lines[3].substr(0, 14), " Directory of ");
    EXPECT_EQ(lines[4], "") << k.cwd;
  }
  // The serial number stays the same from run to run.
  EXPECT_EQ(run("DIR").lines()[2], run("DIR").lines()[2]);
}

TEST_F(Dir, PatternsSelectEntriesInNameOrder) {
  c.mkdir("Work/SUB");
  c.write("Work/README", "12345");
  c.write("Work/b.gif", "1");
  c.write("Work/A.TXT", "123");
  // A leftover temporary file of a replaced listing; no expected list holds it, not even that of
  // "*.*".
  c.write("Work/.~A.TXT.1.kestrel-tmp", "half");
  // Capitals sort before small letters, so "b" comes after "SUB". Patterns ignore case: "*.GIF"
  // finds b.gif. "\work" has no wildcard but names a folder, so its contents are listed, with "."
  // and "..".
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"", {".", "..", "A", "README", "SUB", "b"}},
      {"*.*", {".", "..", "A", "README", "SUB", "b"}},
      {"*.", {".", "..", "README", "SUB"}},
      {"*.GIF", {"b"}},
      {"a.txt", {"A"}},
      {"C:\\WORK\\*.TXT", {"A"}},
      {"\\work", {".", "..", "A", "README", "SUB", "b"}},
  };
  for (const auto& k : cases) {
    InterpreterResult r = run("DIR " + k.pattern, "Work");
    EXPECT_EQ(r.status, 0) << "DIR " << k.pattern << "\n" << r.out;
    EXPECT_EQ(names(r), k.names) << "DIR " << k.pattern << "\n" << r.out;
  }
}

TEST_F(Dir, EntryLinesAndTotals) {
  c.write("README", "12345");
  c.write("A.TXT", std::string(1234, 'x'));
  c.mkdir("SUB");
  auto lines = run("DIR").lines();
  // Five header lines, three entries and two total lines; at the root no "." or ".." is added.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_TRUE(std::regex_match(lines[5], std::regex(R"(A        TXT         1,234 \d\d-\d\d-\d\d +\d+:\d\d[ap])")))
      << lines[5];
  EXPECT_TRUE(std::regex_match(lines[6], std::regex(R"(README                   5 \d\d-\d\d-\d\d +\d+:\d\d[ap])")))
      << lines[6];
  EXPECT_TRUE(std::regex_match(lines[7], std::regex(R"(SUB          <DIR>         \d\d-\d\d-\d\d +\d+:\d\d[ap])")))
      << lines[7];
  // 1,234 and 5 make 1,239; SUB is counted among the three but adds no bytes.
  EXPECT_EQ(lines[8], "        3 file(s)          1,239 bytes");
  EXPECT_TRUE(std::regex_match(lines[9], std::regex(R"( {18} *[0-9,]+ bytes free)"))) << lines[9];
  // 18 blanks, 14 columns for the number and 11 characters of " bytes free".
  EXPECT_EQ(lines[9].size(), 43u);
}

// A link is listed as what it leads to, and a link that leads nowhere as the
// link itself (its size the length of its target's name), counted among the
// files but not in their bytes. A stamp half a second before a minute shows
// that minute, also before 1970.
TEST_F(Dir, EntriesShowWhatTheirNamesLeadTo) {
  c.write("DATA", std::string(1234, 'x'));
  c.mkdir("FOLDER");
  // The targets are relative, so they are looked up in the folder that holds the links, not where
  // the test runs.
  ASSERT_EQ(symlink("DATA", (c / "TOFILE").c_str()), 0);
  ASSERT_EQ(symlink("FOLDER", (c / "TODIR").c_str()), 0);
  ASSERT_EQ(symlink("nowhere.txt", (c / "DANGLING").c_str()), 0);
  // The nanoseconds count forward from the second, so -1 and 500,000,000 is half a second before
  // 1970. Rounded toward zero it would show the next minute.
  const timespec early[2] = {{-1, 500'000'000}, {-1, 500'000'000}};  // 1969-12-31 23:59:59.5 UTC
  ASSERT_EQ(utimensat(AT_FDCWD, (c / "DATA").c_str(), early, 0), 0);
  // The interpreter runs without TZ, so its local time is the host's.
  std::string saved_tz = getenv("TZ") ? getenv("TZ") : "";
  // Kept besides the text, because a TZ that is set but empty is not the same as none.
  bool had_tz = getenv("TZ") != nullptr;
  unsetenv("TZ");
  // localtime_r need not look at TZ again by itself, so the change has to be made known before the
  // call.
  tzset();
  time_t second = -1;
  tm t{};
  localtime_r(&second, &t);
  // Put back as soon as the time is worked out, so later tests in this process see the zone they
  // started with.
  if (had_tz) setenv("TZ", saved_tz.c_str(), 1);
  tzset();
  int hour = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  char clock[16], stamp[64];
  std::snprintf(clock, sizeof clock, "%d:%02d%c", hour, t.tm_min, t.tm_hour < 12 ? 'a' : 'p');
  // tm_year counts from 1900, so 1969 is 69; the form is the one the listing uses, which stays
  // positive for earlier years too.
  int year = (t.tm_year % 100 + 100) % 100;
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d %7s", t.tm_mon + 1, t.tm_mday, year, clock);

  auto lines = run("DIR").lines();
  ASSERT_EQ(lines.size(), 12u) << run("DIR").out;
  // "nowhere.txt" has 11 characters, which is DANGLING's size. TOFILE carries the size and stamp
  // of DATA, so 1,234 is counted twice and makes 2,468; DANGLING and the two folders add nothing.
  struct Case {
    size_t line;
    std::string pattern;
  } cases[] = {
      {5, R"(DANGLING                11 \d\d-\d\d-\d\d +\d+:\d\d[ap])"},
      {6, "DATA                 1,234 " + std::string(stamp)},
      {7, R"(FOLDER       <DIR>         \d\d-\d\d-\d\d +\d+:\d\d[ap])"},
      {8, R"(TODIR        <DIR>         \d\d-\d\d-\d\d +\d+:\d\d[ap])"},
      {9, "TOFILE               1,234 " + std::string(stamp)},
      {10, R"( {8}5 file\(s\) {10}2,468 bytes)"},
  };
  for (const auto& k : cases)
    EXPECT_TRUE(std::regex_match(lines[k.line], std::regex(k.pattern))) << lines[k.line] << "\n  !~ " << k.pattern;
}

TEST_F(Dir, NothingMatchingStillGivesTheHeader) {
  c.write("ONLY.TXT", "x");
  // "*." takes only names without an extension, so ONLY.TXT is passed over, and the root has no
  // "." to list in its place.
  InterpreterResult r = run("DIR *.");
  EXPECT_EQ(r.status, 1);
  auto lines = r.lines();
  // The header and the message; the two total lines are left out.
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[3], " Directory of C:\\");
  EXPECT_EQ(lines[5], "File not found");
}

TEST_F(Dir, OutputRedirectedToAFile) {
  c.mkdir("Home");
  c.write("Home/KESTREL.CFG", "x");
  InterpreterResult r = run("DIR *. > ~DIR.TMP", "Home");
  EXPECT_EQ(r.out, "");
  std::string listing = c.read("Home/~DIR.TMP");
  // The listing opens with its blank line, so the file starts with a bare line end.
  EXPECT_EQ(listing.substr(0, 2), "\r\n");
  EXPECT_NE(listing.find("\r\n Directory of C:\\Home\r\n\r\n"), std::string::npos) << listing;
  // ">>" adds to the end instead.
  run("DIR KESTREL.CFG >>~dir.tmp", "Home");
  std::string both = c.read("Home/~DIR.TMP");
  // The old listing must still be there byte for byte at the start. The append named the file in
  // small letters, so this also shows that the existing file was found whatever the case.
  EXPECT_EQ(both.substr(0, listing.size()), listing);
  // The search starts where the old listing ended, so only appended text can satisfy it.
  EXPECT_NE(both.find("KESTREL  CFG", listing.size()), std::string::npos) << both;
}

TEST_F(Dir, RefusesSwitchesAndExtraWords) {
  InterpreterResult r = run("DIR /W");
  // The whole output is compared: a refused line prints no header.
  EXPECT_EQ(r.out, "Invalid switch - /W\r\n");
  EXPECT_EQ(r.status, 1);
  r = run("dir A B");
  // The message names the second word, the first one too many; neither is looked up.
  EXPECT_EQ(r.out, "Too many parameters - B\r\n");
  EXPECT_EQ(r.status, 1);
}

// A listing that cannot be written whole (a full disk) takes no file's
// place: no empty or cut-short listing is left, a file of that name keeps
// what it held, and the interpreter says why on its console.
TEST(DirInProcess, AListingTheDiskHasNoRoomForLeavesNoFile) {
  // Collects what is not redirected. DIR is built in, so run is there only to complete the class.
  struct Console : command::Console {
    void write(std::string_view text) override { out += text; }
    int run(const std::vector<std::string>&, const OpenFile*, const OpenFile*) override { return 127; }
    std::string out;
  };
  for (bool old_listing : {false, true}) {
    SCOPED_TRACE(old_listing ? "an old listing stays as it was" : "none is made");
    ScratchDir c;
    c.write("KESTREL.CFG", "x");
    if (old_listing) c.write("~DIR.TMP", "old listing\r\n");
    FakeFileSystem files;
    files.refuse(FakeFileSystem::kWrite, Status::of(std::errc::no_space_on_device), c.path());
    Drives drives("C=" + c.path(), c.path(), files);
    Console console;
    EXPECT_EQ(command::interpret("DIR *. > ~DIR.TMP", drives, Environment(), console), 1);
    // The header and "File not found" went to the redirected file, so the console holds this
    // message alone. interpret ends the redirection before it reports the failure, which is why
    // the message can reach the console.
    EXPECT_EQ(console.out, "Insufficient disk space\r\n");
    EXPECT_EQ(c.exists("~DIR.TMP"), old_listing);
    if (old_listing) {
      EXPECT_EQ(c.read("~DIR.TMP"), "old listing\r\n");
    }
    size_t entries = 0;
    // Counts the real folder, so a leftover would show up under any name: KESTREL.CFG alone, or
    // with the old listing.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(c.path())) ++entries;
    EXPECT_EQ(entries, old_listing ? 2u : 1u) << "no temporary file is left";
  }
}

}  // namespace
}  // namespace kestrel::test
