#include "pc/drives.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>

#include "host/failure.h"
#include "support/fake_file_system.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

TEST(Drives, PathsMapThroughTheTable) {
  ScratchDir c, d;
  c.mkdir("Home/Me");
  c.mkdir("trays");
  d.mkdir("Show");
  WorkingDirectory wd(c / "Home/Me");
  Drives drives("C=" + c.path() + ";d=" + d.path(), c / "Home/Me");
  EXPECT_EQ(drives.current_drive(), 'C');
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\Home\\Me");
  EXPECT_EQ(drives.current_directory('D').value(), "D:\\");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\TRAYS\\PIC.GIF", c / "trays/PIC.GIF"},
      {"c:/trays/pic.gif", c / "trays/pic.gif"},
      {"\\TRAYS", c / "trays"},
      {"NOTES.TXT", c / "Home/Me/NOTES.TXT"},
      {"..\\..\\TRAYS", c / "trays"},
      {"\\..\\..\\TRAYS", c / "trays"},
      {"C:", c / "Home/Me"},
      {"D:\\SHOW\\NOW.GIF", d / "Show/NOW.GIF"},
      {"D:NOW.GIF", d / "NOW.GIF"},
      {".\\X", c / "Home/Me/X"},
      // Blanks after "." and ".." are no part of them: the path stays on C:.
      {"\\.. \\..  \\TRAYS", c / "trays"},
      {"C:\\TRAYS\\. \\PIC.GIF", c / "trays/PIC.GIF"},
      {"..  \\..\\..\\.. \\TRAYS", c / "trays"},
  };
  for (const auto& k : cases) EXPECT_EQ(drives.host_path(k.dos), k.host) << k.dos;
  EXPECT_THROW(drives.host_path("Q:\\X"), Failure);
}

// Without a table, C: is the folder the run starts in, so a home copied
// anywhere runs there as it is; a table that leaves C: out keeps it at the
// host's root, as C=/ does.
TEST(Drives, DriveCIsTheStartFolderWithoutATable) {
  ScratchDir home;
  home.mkdir("trays");
  for (const char* none : {"", ";", ";;"}) {
    Drives drives(none, home.path());
    EXPECT_EQ(drives.current_directory('C').value(), "C:\\") << none;
    EXPECT_EQ(drives.host_path("C:\\TRAYS\\A.TRY"), home / "trays/A.TRY") << none;
    EXPECT_EQ(drives.host_path("\\..\\.."), home.path()) << none;
    EXPECT_EQ(drives.table_setting(), "C=" + home.path()) << none;
  }
  for (const char* table : {"C=/", "D=/nowhere"}) {
    Drives drives(table, "/usr/lib");
    EXPECT_EQ(drives.current_directory('C').value(), "C:\\usr\\lib") << table;
    EXPECT_EQ(drives.host_path("C:\\ETC"), "/etc") << table;
    EXPECT_EQ(drives.host_path("\\"), "/") << table;
  }
}

TEST(Drives, TheLongestMatchingFolderGivesTheCurrentDrive) {
  ScratchDir c;
  c.mkdir("inner/deep");
  Drives drives("C=" + c.path() + ";E=" + c.path() + "/inner", c / "inner/deep");
  EXPECT_EQ(drives.current_drive(), 'E');
  EXPECT_EQ(drives.current_directory('E').value(), "E:\\deep");
  EXPECT_EQ(drives.table_setting(), "C=" + c.path() + ";E=" + c.path() + "/inner");
}

TEST(Drives, OutsideEveryDriveHasNoDosPath) {
  ScratchDir c, elsewhere;
  Drives drives("C=" + c.path(), elsewhere.path());
  EXPECT_FALSE(drives.current_directory('C').has_value());
  EXPECT_EQ(drives.host_path("X.TXT"), elsewhere / "X.TXT");
}

// A path is resolved part by part in one buffer: each "." and ".." against
// what came before it, no higher than the drive's folder (or the host root
// from outside every drive), each folder on the way found as find_name finds
// it, and a folder found once is taken from what was found the next times.
// Every answer is the same on the second pass as on the first.
TEST(Drives, APathIsResolvedPartByPart) {
  ScratchDir c, elsewhere;
  c.mkdir("Trays/Deep");
  c.mkdir("Show");
  c.write("Trays/Deep/A.Try", "tray");
  elsewhere.mkdir("In/Here");
  Drives drives("C=" + c.path(), c / "Trays");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"C:\\TRAYS\\DEEP\\A.TRY", c / "Trays/Deep/A.Try"},
      {"c:/trays//deep\\\\\\a.try", c / "Trays/Deep/A.Try"},
      {"DEEP\\..\\DEEP\\.\\A.TRY", c / "Trays/Deep/A.Try"},
      {"..\\SHOW\\..\\TRAYS\\DEEP", c / "Trays/Deep"},
      {"..\\..\\..\\SHOW\\NEW.TXT", c / "Show/NEW.TXT"},
      {"\\TRAYS\\DEEP\\", c / "Trays/Deep"},
      {"\\\\", c.path()},
      {"C:..", c.path()},
      {"C:", c / "Trays"},
      {"", c / "Trays"},
      {"DEEP \\A.TRY ", c / "Trays/Deep/A.Try"},
      {"NOWHERE\\DEEP\\A.TRY", c / "Trays/NOWHERE/DEEP/A.TRY"},  // kept as written
      {"NOWHERE  \\  \\X", c / "Trays/NOWHERE/X"},
      {"TRAYS.\\X", c / "Trays/TRAYS./X"},
      {"DEEP\\a.try  ", c / "Trays/Deep/A.Try"},
      {"DEEP\\A.Try", c / "Trays/Deep/A.Try"},
      {"DEEP\\NEW.TRY  ", c / "Trays/Deep/NEW.TRY"},
      {"DEEP\\   ", c / "Trays/Deep"},
  };
  for (int pass = 1; pass <= 2; ++pass)
    for (const auto& k : cases) EXPECT_EQ(drives.host_path(k.dos), k.host) << k.dos << ", pass " << pass;
  {
    // The same from what a tray's record keeps of each last name.
    Drives::TrayRecord record(drives);
    for (int pass = 1; pass <= 2; ++pass)
      for (const auto& k : cases) EXPECT_EQ(drives.host_path(k.dos), k.host) << k.dos << ", kept, pass " << pass;
  }
  // A folder that was missing is looked up again, and found once it is made.
  c.mkdir("Trays/Nowhere");
  EXPECT_EQ(drives.host_path("NOWHERE\\DEEP\\A.TRY"), c / "Trays/Nowhere/DEEP/A.TRY");
  EXPECT_EQ(drives.host_path("nowhere\\x"), c / "Trays/Nowhere/x");

  // From outside every drive, ".." climbs to the host root.
  Drives outside("C=" + c.path(), elsewhere / "In/Here");
  EXPECT_EQ(outside.host_path("..\\X"), elsewhere / "In/X");
  EXPECT_EQ(outside.host_path("..\\..\\IN\\HERE"), elsewhere / "In/Here");
  EXPECT_EQ(outside.host_path("..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\.."), "/");
  EXPECT_EQ(outside.host_path("C:\\..\\TRAYS"), c / "Trays");
  // With the host root as the drive, a path climbs no higher than "/".
  Drives root("C=/", elsewhere.path());
  EXPECT_EQ(root.host_path("C:\\..\\.."), "/");
  EXPECT_EQ(root.host_path("C:\\..\\NOWHERE-KESTREL\\.."), "/");
  EXPECT_EQ(root.host_path("C:\\NOWHERE-KESTREL\\X"), "/NOWHERE-KESTREL/X");
}

TEST(Drives, CaseBlindLookupPrefersTheExactName) {
  ScratchDir c;
  c.write("abc.gif", "1");
  c.write("ABC.GIF", "2");
  c.write("Mixed.Txt", "3");
  Drives drives("C=" + c.path(), c.path());
  EXPECT_EQ(drives.host_path("abc.gif"), c / "abc.gif");
  EXPECT_EQ(drives.host_path("ABC.GIF"), c / "ABC.GIF");
  EXPECT_EQ(drives.host_path("Abc.Gif"), c / "ABC.GIF");  // first in name order
  EXPECT_EQ(drives.host_path("MIXED.TXT"), c / "Mixed.Txt");
  EXPECT_EQ(drives.host_path("NEW.TXT"), c / "NEW.TXT");  // kept as written
  // Only a-z fold: bytes above 7Fh are compared as they are.
  c.write("\xc3\xa9t\xc3\xa9", "4");  // "été"
  EXPECT_EQ(drives.host_path("\xc3\xa9T\xc3\xa9"), c / "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(drives.host_path("\xc3\x89t\xc3\x89"), c / "\xc3\x89t\xc3\x89");  // "ÉtÉ" is another name
}

// Names mean what they meant on the PC: blanks at the end of a name are no
// part of it, NUL is the null device for writing, and no file can be named
// with * or ?. The exact host name still wins where it exists.
TEST(Drives, NamesAsThePcReadsThem) {
  ScratchDir c;
  c.write("SHOW/OUT.TXT", "1");
  c.write("SHOW/EDGE.TXT ", "2");  // a host name ending in a blank
  c.write("SHOW/EDGE.TXT", "3");
  c.write("SHOW/NUL.TXT", "4");
  Drives drives("C=" + c.path(), c.path());
  const std::string kRefused = "refused";
  struct Case {
    const char* dos;
    bool writing;
    std::string host;
  } cases[] = {
      {"C:\\SHOW\\OUT.TXT  ", false, c / "SHOW/OUT.TXT"},
      {"c:\\show\\out.txt ", false, c / "SHOW/OUT.TXT"},
      {"C:\\SHOW\\OUT.TXT  ", true, c / "SHOW/OUT.TXT"},
      {"C:\\SHOW \\OUT.TXT", false, c / "SHOW/OUT.TXT"},
      {"C:\\SHOW\\NEW.TXT  ", true, c / "SHOW/NEW.TXT"},  // a new file takes the name without them
      {"C:\\SHOW\\EDGE.TXT ", false, c / "SHOW/EDGE.TXT "},  // the exact host name wins
      {"C:\\SHOW\\EDGE.TXT", false, c / "SHOW/EDGE.TXT"},
      {"C:\\SHOW\\MY  SLIDE.TXT", true, c / "SHOW/MY  SLIDE.TXT"},  // blanks inside stay
      {"C:\\SHOW\\   ", true, c / "SHOW"},  // blanks alone name nothing
      {"C:\\SHOW\\NUL", true, std::string(kNullDevice)},
      {"c:\\show\\nul.txt", true, std::string(kNullDevice)},
      {"Nul.Gif  ", true, std::string(kNullDevice)},
      {"C:\\NOWHERE\\NUL:", true, std::string(kNullDevice)},
      {"C:\\SHOW\\NUL.TXT", false, c / "SHOW/NUL.TXT"},  // read as the file it is
      {"C:\\SHOW\\NULL.TXT", true, c / "SHOW/NULL.TXT"},
      {"C:\\SHOW\\ANUL", true, c / "SHOW/ANUL"},
      {"C:\\SHOW\\*.TXT", true, kRefused},
      {"C:\\SHOW\\OUT?.TXT  ", true, kRefused},
      {"C:\\SHOW\\*.TXT", false, c / "SHOW/*.TXT"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.dos) + (k.writing ? " for writing" : " for reading"));
    if (k.host == kRefused) {
      EXPECT_THROW(drives.host_path_for_writing(k.dos), Failure);
    } else {
      EXPECT_EQ(k.writing ? drives.host_path_for_writing(k.dos) : drives.host_path(k.dos), k.host);
    }
  }
  EXPECT_FALSE(c.exists("SHOW/*.TXT")) << "nothing is made by looking";
}

TEST(Drives, TheNullDeviceInAnyCaseAndPlace) {
  struct Case {
    const char* target;
    bool nul;
  } cases[] = {{"NUL", true},          {"nul", true},         {"Nul:", true},          {"C:\\TEMP\\NUL", true},
               {"c:nul", true},        {"NUL.TXT", true},     {"nul.anything", true},  {"NUL  ", true},
               {"C:/TEMP/nul.gif", true}, {"NULL", false},    {"~DIR.TMP", false},     {"", false},
               {"NU", false},          {"ANUL.TXT", false},   {"C:\\NUL\\X.TXT", false}, {"NUL\\", false}};
  for (const auto& k : cases) EXPECT_EQ(names_null_device(k.target), k.nul) << k.target;
}

TEST(Drives, TheListingFollowsChangesToTheFolder) {
  ScratchDir c;
  Drives drives("C=" + c.path(), c.path());
  EXPECT_FALSE(drives.find_name(c.path(), "late.txt"));
  c.write("LATE.TXT", "x");
  EXPECT_EQ(drives.find_name(c.path(), "late.txt").value(), "LATE.TXT");
}

// The listing with its index, the one-name search and a lookup inside a
// Snapshot give the same answers, and all notice changes made right after
// they read the folder (a Snapshot once it ends: here each lookup has its own).
TEST(Drives, EveryLookupAgreesAndFollowsChanges) {
  enum Lookup { kListing, kOnce, kSnapshot };
  for (Lookup lookup : {kListing, kOnce, kSnapshot}) {
    ScratchDir c;
    c.write("prog.COM", "1");
    c.write("PROG.com", "2");
    c.write(".~LATE.TXT.kestrel-tmp", "temporary");
    Drives drives("C=" + c.path(), c.path());
    auto find = [&](std::string_view name) {
      FileStatus dir;
      host_file_system().status(c.path(), &dir);
      if (lookup == kOnce) return drives.find_name_once(c.path(), dir, name);
      std::optional<Drives::Snapshot> snapshot;
      if (lookup == kSnapshot) snapshot.emplace(drives);
      return drives.find_name(c.path(), name);
    };
    EXPECT_EQ(find("prog.COM"), "prog.COM") << lookup;
    EXPECT_EQ(find("Prog.Com"), "PROG.com") << lookup;  // the first in name order
    EXPECT_EQ(find("prog.COM  "), "prog.COM") << lookup;  // trailing blanks are no part of a name
    EXPECT_EQ(find("Prog.Com "), "PROG.com") << lookup;
    EXPECT_EQ(find("   "), std::nullopt) << lookup;
    EXPECT_EQ(find("late.txt"), std::nullopt) << lookup;
    EXPECT_EQ(find(".~late.txt.KESTREL-TMP"), std::nullopt) << lookup;
    EXPECT_EQ(find(".~LATE.TXT.kestrel-tmp"), ".~LATE.TXT.kestrel-tmp") << lookup;  // as written, it is found
    c.write("LATE.TXT", "x");
    EXPECT_EQ(find("late.txt"), "LATE.TXT") << lookup;
    std::filesystem::remove(c / "PROG.com");
    EXPECT_EQ(find("Prog.Com"), "prog.COM") << lookup;
    std::filesystem::remove(c / "prog.COM");
    EXPECT_EQ(find("Prog.Com"), std::nullopt) << lookup;
  }
}

// The one-name search's answer stays current through the run's own changes
// of other files in its folder, made through this table or one sharing its
// readings (the run's and the interpreter's), without another reading of the
// folder; a file the run makes under the name sought, in any letter case, is
// found next, and so is one another program makes.
TEST(Drives, TheOneNameSearchKeepsItsAnswerThroughTheRunsOwnChanges) {
  ScratchDir c;
  using Fake = test::FakeFileSystem;
  Fake files;
  Drives run("C=" + c.path(), c.path(), files);
  Drives interpreter("C=" + c.path(), c.path(), files, &run);
  auto find = [&](std::string_view name) {
    FileStatus dir;
    EXPECT_TRUE(files.status(c.path(), &dir).ok());
    return interpreter.find_name_once(c.path(), dir, name);
  };
  auto later = [&](std::chrono::seconds by) {
    std::filesystem::last_write_time(c.path(), std::filesystem::file_time_type::clock::now() + by);
  };
  later(-std::chrono::minutes(1));  // a folder set up long before the run
  EXPECT_EQ(find("GUARD.COM"), std::nullopt);
  int readings = files.count(Fake::kReadFolder);
  for (const char* made : {"T1.DAT", "T2.DAT", "T1.TXT", "GUARD.CO", "GUARD.COM.DAT"}) {
    run.change_file(c / made, [&] { c.write(made, "made by the run"); });
    EXPECT_EQ(find("GUARD.COM"), std::nullopt) << made;
  }
  EXPECT_EQ(files.count(Fake::kReadFolder), readings) << "kept through the run's own changes";
  run.change_file(c / "guard.com", [&] { c.write("guard.com", "made by the run"); });
  EXPECT_EQ(find("GUARD.COM"), "guard.com") << "made by the run in other letter case";
  EXPECT_EQ(find("OTHER.COM"), std::nullopt);
  c.write("Other.Com", "made by another program");
  later(std::chrono::seconds(1));  // as a change a tick later shows where file times are coarse
  EXPECT_EQ(find("OTHER.COM"), "Other.Com") << "made by another program";
}

// What was read of a folder takes the names the run makes there, in their
// place when it was listed in name order before, with no second reading; a
// name another program makes is still seen after.
TEST(Drives, AReadingTakesTheRunsOwnNewNamesInOrder) {
  for (bool listed_first : {true, false}) {
    ScratchDir c;
    for (const char* name : {"C.TXT", "A.TXT", "E.TXT"}) c.write(name, "");
    std::filesystem::last_write_time(c.path(), std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
    using Fake = test::FakeFileSystem;
    Fake files;
    Drives drives("C=" + c.path(), c.path(), files);
    if (listed_first)
      EXPECT_EQ(drives.entries(c.path()), (std::vector<std::string>{"A.TXT", "C.TXT", "E.TXT"}));
    else
      EXPECT_EQ(drives.find_name(c.path(), "e.txt"), "E.TXT");  // read, but not listed in order
    for (const char* made : {"D.TXT", "b.txt", "A.TXT"})
      drives.change_file(c / made, [&] { c.write(made, "made by the run"); });
    EXPECT_EQ(drives.find_name(c.path(), "B.TXT"), "b.txt");
    EXPECT_EQ(drives.entries(c.path()), (std::vector<std::string>{"A.TXT", "C.TXT", "D.TXT", "E.TXT", "b.txt"}));
    EXPECT_EQ(files.count(Fake::kReadFolder), 1) << listed_first;
    c.write("F.TXT", "made by another program");
    std::filesystem::last_write_time(c.path(), std::filesystem::file_time_type::clock::now() + std::chrono::seconds(1));
    EXPECT_EQ(drives.entries(c.path()).size(), 6u) << listed_first;
  }
}

// A folder asked for many names in a Snapshot is read once for them all; the
// first few are looked up one by one, as outside it.
// While a tray's record lives, a path's last name is looked up once, found
// or missing; the run's own change of a file, forget_resolved (a command, a
// trap) and the record's end each make the next lookup look again.
TEST(Drives, ATrayRecordKeepsNamesUntilTheRunChangesSomething) {
  ScratchDir c;
  c.mkdir("TRAYS");
  c.write("TRAYS/A.TRY", "tray");
  using Fake = test::FakeFileSystem;
  Fake files;
  Drives drives("C=" + c.path(), c.path(), files);
  auto looks = [&] { return files.count(Fake::kLinkStatus, "/TRAYS/") + files.count(Fake::kNameExists, "/TRAYS/"); };
  std::string tray = c.path() + "/TRAYS/A.TRY";
  {
    Drives::TrayRecord record(drives);
    EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.try"), tray);
    int first = looks();
    EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.try"), tray);
    EXPECT_EQ(drives.place_of(tray), drives.place_of(tray));
    EXPECT_EQ(looks(), first) << "kept";
    EXPECT_EQ(files.count(Fake::kStatus, tray), 1);
    EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.dat"), c.path() + "/TRAYS/a.dat");  // missing, kept as missing
    int missing = looks();
    drives.change_file(c.path() + "/TRAYS/A.DAT", [&] { c.write("TRAYS/A.DAT", "made by the run"); });
    EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.dat"), c.path() + "/TRAYS/A.DAT") << "looked up again";
    EXPECT_GT(looks(), missing);
    int after = looks();
    drives.forget_resolved();
    drives.host_path("C:\\TRAYS\\a.try");
    EXPECT_GT(looks(), after);
    EXPECT_EQ(drives.place_of(tray).exists, true);
    EXPECT_EQ(files.count(Fake::kStatus, tray), 2);
  }
  int ended = looks();
  drives.host_path("C:\\TRAYS\\a.try");
  drives.host_path("C:\\TRAYS\\a.try");
  EXPECT_EQ(looks(), ended + 2) << "each lookup looks without a record";
}

// A path resolved whole is answered again as it was only while every name
// in it holds as the record kept it: a folder on the way that was missing
// is looked for again, and a change through a table that shares the record
// (the bundled interpreter's) makes this one look again too.
TEST(Drives, ATrayRecordResolvesAPathAgainWhereANameInItMayHaveChanged) {
  ScratchDir c;
  c.mkdir("TRAYS");
  Drives drives("C=" + c.path(), c.path());
  Drives::TrayRecord record(drives);
  EXPECT_EQ(drives.host_path("C:\\SHOW\\A.TXT"), c.path() + "/SHOW/A.TXT");
  c.mkdir("show");  // by another program
  EXPECT_EQ(drives.host_path("C:\\SHOW\\A.TXT"), c.path() + "/show/A.TXT");
  EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.try"), c.path() + "/TRAYS/a.try");
  Drives interpreter(drives.table_setting(), c.path(), drives.files(), &drives);
  interpreter.change_file(c.path() + "/TRAYS/A.TRY", [&] { c.write("TRAYS/A.TRY", "made by a command"); });
  EXPECT_EQ(drives.host_path("C:\\TRAYS\\a.try"), c.path() + "/TRAYS/A.TRY");
  EXPECT_EQ(drives.host_path("c:/trays/../TRAYS/a.try"), c.path() + "/TRAYS/A.TRY");
}

// While a tray's record lives, a name its lookup or its walk found to be no
// link answers for its place, its status and the end of its links without
// another call; a link is followed through the host, and forget_resolved
// (the run's own change, a command, a trap) or the record's end make the
// next question look again. The walk looks at the name each time.
TEST(Drives, ATrayRecordAnswersFromItsOwnLooksAtNamesThatAreNoLinks) {
  ScratchDir c;
  c.mkdir("SHOW");
  c.write("SHOW/NOW.GIF", "slide");
  ASSERT_EQ(symlink("NOW.GIF", (c / "SHOW/LINK.GIF").c_str()), 0);
  using Fake = test::FakeFileSystem;
  Fake files;
  Drives drives("C=" + c.path(), c.path(), files);
  std::string now = c / "SHOW/NOW.GIF", link = c / "SHOW/LINK.GIF";
  auto calls = [&](const std::string& path) {
    int n = 0;
    for (Fake::Op op : {Fake::kStatus, Fake::kLinkStatus, Fake::kReadLink}) n += files.count(op, path);
    return n;
  };
  auto ask = [&](const std::string& path) {
    FileStatus st;
    std::string end;
    EXPECT_TRUE(drives.status(path, &st).ok());
    EXPECT_EQ(st.type, FileType::kFile);
    EXPECT_TRUE(drives.follow_links(path, &end));
    EXPECT_EQ(end, now);
    FileStatus found;
    EXPECT_TRUE(drives.place_of(path, &found).exists);
    EXPECT_EQ(found.id, st.id);
  };
  {
    Drives::TrayRecord record(drives);
    EXPECT_EQ(drives.host_path("C:\\SHOW\\NOW.GIF"), now);
    EXPECT_EQ(calls(now), 1);
    ask(now);
    EXPECT_EQ(calls(now), 1) << "answered from the lookup's look";
    drives.check_path(now);
    EXPECT_EQ(calls(now), 1) << "the walk takes the lookup's look once, just after it";
    drives.check_path(now);
    EXPECT_EQ(calls(now), 2) << "the walk looks again";
    EXPECT_EQ(drives.host_path("C:\\SHOW\\LINK.GIF"), link);
    int before = calls(link);
    ask(link);
    EXPECT_GT(calls(link), before) << "a link is followed through the host";
    drives.forget_resolved();
    before = calls(now);
    ask(now);
    EXPECT_GT(calls(now), before) << "forgotten";
    // A look that finds the name gone forgets what an earlier one found.
    drives.forget_resolved();
    EXPECT_EQ(drives.host_path("C:\\SHOW\\NOW.GIF"), now);
    EXPECT_TRUE(drives.path_status(now).ok());  // takes the lookup's own look
    std::filesystem::remove(now);
    EXPECT_TRUE(drives.path_status(now).ok()) << "a missing name is no failure of the walk";
    FileStatus gone;
    EXPECT_EQ(drives.status(now, &gone).kind, ErrorKind::kNotFound);
    c.write("SHOW/NOW.GIF", "slide");
  }
  int before = calls(now);
  EXPECT_EQ(drives.host_path("C:\\SHOW\\NOW.GIF"), now);
  ask(now);
  EXPECT_GE(calls(now), before + 3) << "nothing is kept without a record";
}

// The slide check of a tray asks the tray folder's size, to tell whether its
// lookups are worth a reading of the folder, of the look the walk that
// entered the folder just made.
TEST(Drives, ASnapshotInATrayRecordTakesTheFolderSizeFromTheWalkThatEnteredIt) {
  using Fake = test::FakeFileSystem;
  ScratchDir c;
  c.mkdir("home");
  c.write("trays/A.TXT", "a");
  c.write("trays/B.TXT", "b");
  WorkingDirectory wd(c / "home");
  Fake files;
  Drives drives("C=" + c.path(), c / "home", files);
  drives.change_directory("C:\\trays");  // the walk's checks, once a run
  drives.change_directory("C:\\home");
  Drives::TrayRecord record(drives);
  drives.change_directory("C:\\trays");
  int before = files.count(Fake::kStatus, c / "trays");
  {
    Drives::Snapshot snapshot(drives);
    EXPECT_EQ(drives.find_name(c / "trays", "A.TXT"), std::optional<std::string>("A.TXT"));
    EXPECT_EQ(drives.find_name(c / "trays", "B.TXT"), std::optional<std::string>("B.TXT"));
  }
  EXPECT_EQ(files.count(Fake::kStatus, c / "trays"), before);
  EXPECT_EQ(files.count(Fake::kReadFolder), 0) << "two names are not worth a reading";
}

TEST(Drives, ASnapshotReadsAFolderOnceForManyLookups) {
  ScratchDir c;
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) {
    names.push_back("SLIDE" + std::to_string(i) + ".GIF");
    c.write(names.back(), "slide");
  }
  c.write("slide7.gif", "the same name in lower case");
  test::FakeFileSystem files;
  Drives drives("C=" + c.path(), c.path(), files);
  {
    Drives::Snapshot snapshot(drives);
    for (const auto& name : names) {
      EXPECT_EQ(drives.find_name(c.path(), name), name);
      std::string lower = name;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_EQ(drives.find_name(c.path(), lower), name == "SLIDE7.GIF" ? lower : name);
      EXPECT_EQ(drives.find_name(c.path(), name + "  "), name);
    }
    EXPECT_EQ(drives.find_name(c.path(), "SLIDE200.GIF"), std::nullopt);
    EXPECT_EQ(drives.free_bytes(c.path()), drives.free_bytes(c.path()));
    c.write("LATE.GIF", "made while the snapshot lives");
  }
  using Fake = test::FakeFileSystem;
  EXPECT_EQ(files.count(Fake::kReadFolder), 1);
  EXPECT_LT(files.count(Fake::kNameExists) + files.count(Fake::kLinkStatus), 20) << "of 601 lookups";
  EXPECT_EQ(files.count(Fake::kFreeBytes), 1);
  EXPECT_EQ(drives.find_name(c.path(), "late.gif"), "LATE.GIF");
  drives.free_bytes(c.path());
  drives.free_bytes(c.path());
  EXPECT_EQ(files.count(Fake::kFreeBytes), 3) << "asked each time outside a snapshot";
}

// A Folder answers every question as its path does, with the same calls to
// the host: before the Snapshot reads the folder and after, each name
// expected ahead of its lookup as the slide check does. The names include
// those that hash alike ignoring bit 5 of each byte ("@" and "`"), short and
// long ones around what a slot and an expected name keep (12 and 16 bytes),
// trailing blanks, temporaries and a link.
TEST(Drives, AFolderAnswersAsItsPath) {
  ScratchDir c;
  for (int i = 0; i < 200; ++i) c.write("F" + std::to_string(i) + ".GIF", "filler");
  for (const char* name : {"prog.COM", "PROG.com", "@A.GIF", "[B].GIF", "SP ", "ABCDEFGHIJKL.GIF", "ABCDEFGHIJKLM.GIF",
                           "LONG NAME OF A SLIDE.GIF", "a.b", "X", ".~T.GIF.kestrel-tmp"})
    c.write(name, "named");
  ASSERT_EQ(symlink("F1.GIF", (c / "LINK.GIF").c_str()), 0);
  std::vector<std::string> asked = {
      "prog.COM", "Prog.Com", "PROG.COM  ", "@A.GIF", "@a.gif", "`A.GIF", "`a.gif", "[b].gif", "{B}.GIF",
      "SP ", "SP", "sp  ", "   ", "", "abcdefghijkl.gif", "ABCDEFGHIJKL.GIF", "ABCDEFGHIJKLM.GIF",
      "abcdefghijklm.gif", "ABCDEFGHIJKLMN.GIF", "long name of a slide.gif", "A.B", "a.b", "x", "X ", "Y",
      ".~T.GIF.kestrel-tmp", ".~t.gif.KESTREL-TMP", "link.gif", "LINK.GIF", std::string("F1\0.GIF", 7),
      std::string(kLongestHostName + 1, 'F'), "F7.GIF" + std::string(2000, ' '), "MISSING.GIF"};
  for (bool read_first : {false, true}) {
    using Fake = test::FakeFileSystem;
    Fake by_path_files, by_folder_files;
    by_path_files.say_free_bytes(123456789);
    by_folder_files.say_free_bytes(123456789);
    Drives by_path("C=" + c.path(), c.path(), by_path_files), by_folder("C=" + c.path(), c.path(), by_folder_files);
    Drives::Snapshot path_snapshot(by_path), folder_snapshot(by_folder);
    Drives::Folder folder = by_folder.folder(c.path());
    std::string_view found;
    if (read_first) {
      for (int i = 0; i < 200; ++i) {
        std::string name = "F" + std::to_string(i) + ".GIF";
        EXPECT_EQ(by_path.find_name(c.path(), name), name);
        EXPECT_TRUE(by_folder.find_name(folder, name, &found));
      }
    }
    for (size_t i = 0; i < asked.size(); ++i) {
      SCOPED_TRACE(asked[i].substr(0, 40) + (read_first ? ", the folder read" : ", one by one"));
      if (i + 1 < asked.size()) {
        by_path.expect_lookup(c.path(), asked[i + 1]);
        by_folder.expect_lookup(folder, asked[i + 1]);
      }
      std::optional<std::string> answer = by_path.find_name(c.path(), asked[i]);
      found = "what was there before";
      bool any = by_folder.find_name(folder, asked[i], &found);
      EXPECT_EQ(any, answer.has_value());
      EXPECT_EQ(found, answer.value_or("what was there before"));
      if (answer) {
        EXPECT_EQ(by_folder.may_be_link(folder, *answer), by_path.may_be_link(c.path(), *answer));
      }
    }
    EXPECT_EQ(by_folder.free_bytes(folder), by_path.free_bytes(c.path()));
    EXPECT_EQ(by_folder_files.count(Fake::kReadFolder), 1) << "for the many names, or the first case-blind one";
    ASSERT_EQ(by_folder_files.calls().size(), by_path_files.calls().size());
    for (size_t i = 0; i < by_path_files.calls().size(); ++i) {
      EXPECT_EQ(by_folder_files.calls()[i].op, by_path_files.calls()[i].op) << i;
      EXPECT_EQ(by_folder_files.calls()[i].path, by_path_files.calls()[i].path) << i;
    }
  }
}

// A name that ends in a megabyte of blanks (a line of KESTREL.CFG or a tray
// file) is found by its name less the blanks, and no path of its whole
// length is made or kept to learn that: the host would refuse such a name.
TEST(Drives, ANameWithAMegabyteOfBlanksIsFoundWithoutItsWholePath) {
  ScratchDir c;
  c.write("T.TRY", "tray");
  test::FakeFileSystem files;
  Drives drives("C=" + c.path(), c.path(), files);
  std::string padded = "T.TRY" + std::string(1 << 20, ' ');
  EXPECT_EQ(drives.find_name(c.path(), padded), "T.TRY");
  EXPECT_EQ(drives.host_path(padded), c / "T.TRY");
  for (const auto& call : files.calls()) EXPECT_LT(call.path.size(), 4096u) << "a path of the whole name was made";
}

// A few names asked of a folder of thousands are looked up one by one, not
// by reading the folder, in a Snapshot too.
TEST(Drives, ASnapshotLooksUpAFewNamesOfALargeFolderOneByOne) {
  ScratchDir c;
  for (int i = 0; i < 3000; ++i) c.write("FILE" + std::to_string(i) + ".TXT", "");
  test::FakeFileSystem files;
  Drives drives("C=" + c.path(), c.path(), files);
  for (int tray = 0; tray < 3; ++tray) {
    Drives::Snapshot snapshot(drives);
    for (const char* name : {"FILE1.TXT", "FILE2.TXT", "FILE3.TXT"}) EXPECT_EQ(drives.find_name(c.path(), name), name);
    c.write("STATE" + std::to_string(tray) + ".DAT", "the folder changes between trays");
  }
  EXPECT_EQ(files.count(test::FakeFileSystem::kReadFolder), 0);
  EXPECT_EQ(files.count(test::FakeFileSystem::kLinkStatus), 9);
}

TEST(Drives, ChangingDirectoryMovesTheHostWorkingDirectory) {
  ScratchDir c, d;
  c.mkdir("home");
  d.mkdir("Trays");
  WorkingDirectory wd(c / "home");
  Drives drives("C=" + c.path() + ";D=" + d.path(), c / "home");
  drives.change_directory("d:\\trays");
  EXPECT_EQ(drives.current_drive(), 'D');
  EXPECT_EQ(drives.current_directory('D').value(), "D:\\Trays");
  EXPECT_EQ(std::filesystem::current_path(), d / "Trays");
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\home");  // each drive keeps its own
  drives.change_directory("C:\\HOME");
  EXPECT_EQ(drives.current_drive(), 'C');
  EXPECT_EQ(std::filesystem::current_path(), c / "home");
  EXPECT_THROW(drives.change_directory("C:\\MISSING"), Failure);
  c.write("home/file", "x");
  EXPECT_THROW(drives.change_directory("C:\\HOME\\FILE"), Failure);
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\home");
}

// A tray asks for the host working directory once, and again after a
// change of directory, by its own table or the interpreter's; the next tray
// asks anew, so a folder renamed between two trays is seen.
TEST(Drives, ATrayAsksForTheWorkingDirectoryOnceAndAgainAfterAChange) {
  using Fake = test::FakeFileSystem;
  ScratchDir c;
  c.mkdir("home");
  c.mkdir("trays");
  WorkingDirectory wd(c / "home");
  Fake files;
  Drives drives("C=" + c.path(), c / "home", files);
  Drives interpreter(drives.table_setting(), c / "home", files, &drives);
  auto asked = [&] { return files.count(Fake::kWorkingDirectory); };
  {
    Drives::TrayRecord record(drives);
    int before = asked();
    EXPECT_EQ(drives.host_working_directory(), c / "home");
    EXPECT_EQ(interpreter.host_working_directory(), c / "home");
    drives.forget_resolved();  // as a command does: it changes no directory
    EXPECT_EQ(drives.host_working_directory(), c / "home");
    EXPECT_EQ(asked(), before + 1);
    drives.change_directory("C:\\TRAYS");
    EXPECT_EQ(interpreter.host_working_directory(), c / "trays");
    EXPECT_EQ(asked(), before + 2);
    interpreter.change_directory("C:\\HOME");
    EXPECT_EQ(drives.host_working_directory(), c / "home");
    EXPECT_EQ(asked(), before + 3);
  }
  std::filesystem::rename(c / "home", c / "renamed");
  {
    Drives::TrayRecord record(drives);
    EXPECT_EQ(drives.host_working_directory(), c / "renamed");
  }
  // Outside a tray it is asked each time.
  int before = asked();
  drives.host_working_directory();
  drives.host_working_directory();
  EXPECT_EQ(asked(), before + 2);
  std::filesystem::rename(c / "renamed", c / "home");
}

// The current directory's DOS path is what follows the drive's folder, at
// any depth; a change made from outside every drive that stays outside
// keeps the drive without a DOS path, as a run started there finds it.
TEST(Drives, TheCurrentDirectoryIsWhatFollowsTheDrivesFolder) {
  ScratchDir c, elsewhere;
  c.mkdir("Home/Deep");
  elsewhere.mkdir("Sub");
  WorkingDirectory wd(elsewhere.path());
  Drives drives("C=" + c.path(), elsewhere.path());
  drives.change_directory("SUB");
  EXPECT_EQ(std::filesystem::current_path(), elsewhere / "Sub");
  EXPECT_FALSE(drives.current_directory('C').has_value());
  EXPECT_EQ(drives.host_path("..\\X"), elsewhere / "X");
  drives.change_directory("C:\\home\\deep");
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\Home\\Deep");
  EXPECT_EQ(drives.host_path("..\\..\\..\\X"), c / "X");
  drives.change_directory("..");
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\Home");
  drives.change_directory("\\");
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\");
  drives.follow_host_directory(c.path() + "//Home/Deep/");
  EXPECT_EQ(drives.current_directory('C').value(), "C:\\Home\\Deep");
  EXPECT_EQ(drives.host_directory('C'), c / "Home/Deep");
  Drives root("C=/", "/");
  EXPECT_EQ(root.current_directory('C').value(), "C:\\");
}

// Entering a folder costs the change itself, not a status of the folder
// first; a change that fails still tells why, as "not a directory" for a file.
TEST(Drives, ChangingDirectoryAsksForAStatusOnlyWhenItFails) {
  using Fake = test::FakeFileSystem;
  ScratchDir c;
  c.mkdir("home");
  c.mkdir("trays");
  c.write("home/file", "x");
  WorkingDirectory wd(c / "home");
  Fake files;
  Drives drives("C=" + c.path(), c / "home", files);
  // The first time, the walk checks each folder, once a run. (Names in
  // their host letter case: a case-blind lookup reads the folder.)
  drives.change_directory("C:\\trays");
  drives.change_directory("C:\\home");
  int walked = files.count(Fake::kStatus);
  for (int i = 0; i < 3; ++i) {
    drives.change_directory("C:\\trays");
    EXPECT_EQ(std::filesystem::current_path(), c / "trays");
    drives.change_directory("C:\\home");
    EXPECT_EQ(std::filesystem::current_path(), c / "home");
  }
  EXPECT_EQ(files.count(Fake::kStatus), walked);
  try {
    drives.change_directory("C:\\home\\file");
    ADD_FAILURE() << "a file was entered";
  } catch (const Failure& failure) {
    EXPECT_TRUE(failure.status().is(std::errc::not_a_directory)) << failure.what();
  }
  EXPECT_EQ(files.count(Fake::kStatus, c / "home/file"), 1);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// The walk of a path below a drive's folder, on real files: `make` builds
// the case under the scratch root (drive C:); `path` is then checked.
struct WalkCase {
  const char* what;
  void (*make)(const ScratchDir& dir);
  const char* path;  // below the scratch root
  bool allowed;
  bool needs_root;  // the case hands a link or a folder to another user
};

constexpr uid_t kOther = 65534;

void link_at(const ScratchDir& dir, const std::string& rel, const std::string& target, uid_t owner = geteuid()) {
  ASSERT_EQ(symlink(target.c_str(), (dir / rel).c_str()), 0) << rel;
  ASSERT_EQ(lchown((dir / rel).c_str(), owner, owner), 0) << rel;
}

void folder(const ScratchDir& dir, const std::string& rel, mode_t mode, uid_t owner = geteuid()) {
  dir.mkdir(rel);
  ASSERT_EQ(chmod((dir / rel).c_str(), mode), 0);
  ASSERT_EQ(chown((dir / rel).c_str(), owner, owner), 0);
}

TEST(DrivesWalk, EveryPartBelowTheDrivesFolderPassesTheLinkRule) {
  const WalkCase cases[] = {
      {"plain folders", [](const ScratchDir& d) { d.write("A/B/F.TXT", "f"); }, "A/B/F.TXT", true, false},
      {"a missing part", [](const ScratchDir& d) { d.mkdir("A"); }, "A/NO/F.TXT", true, false},
      {"a folder link of the run's own user", [](const ScratchDir& d) {
         d.write("REAL/F.TXT", "f");
         link_at(d, "A", "REAL");
       }, "A/F.TXT", true, false},
      {"a folder link of another user", [](const ScratchDir& d) {
         d.write("REAL/F.TXT", "f");
         link_at(d, "A", "REAL", kOther);
       }, "A/F.TXT", false, true},
      {"another user's link at the end", [](const ScratchDir& d) {
         d.write("REAL.TXT", "f");
         link_at(d, "F.TXT", "REAL.TXT", kOther);
       }, "F.TXT", false, true},
      {"another user's link behind the run's own", [](const ScratchDir& d) {
         d.write("REAL/F.TXT", "f");
         link_at(d, "MID", "REAL", kOther);
         link_at(d, "A", "MID");
       }, "A/F.TXT", false, true},
      {"a link with .. in it", [](const ScratchDir& d) {
         d.write("X/REAL/F.TXT", "f");
         d.mkdir("Y");
         link_at(d, "Y/A", "../X/REAL");
       }, "Y/A/F.TXT", true, false},
      {"a loop of links", [](const ScratchDir& d) {
         link_at(d, "A", "B");
         link_at(d, "B", "A");
       }, "A/F.TXT", false, false},
      {"another user's link in a sticky folder of the run's user", [](const ScratchDir& d) {
         folder(d, "SHARED", 01777);
         d.write("REAL/F.TXT", "f");
         link_at(d, "SHARED/A", "../REAL", kOther);
       }, "SHARED/A/F.TXT", false, true},
      {"a file of another user's folder, for root", [](const ScratchDir& d) {
         folder(d, "THEIRS", 0755, kOther);
         d.write("THEIRS/F.TXT", "f");
       }, "THEIRS/F.TXT", geteuid() != 0, true},
      {"a file of a folder anyone may write, for root", [](const ScratchDir& d) {
         folder(d, "SHARED", 01777);
         d.write("SHARED/F.TXT", "f");
       }, "SHARED/F.TXT", geteuid() != 0, false},
      {"root's folder inside a folder anyone may write", [](const ScratchDir& d) {
         folder(d, "SHARED", 01777);
         d.write("SHARED/MINE/F.TXT", "f");
       }, "SHARED/MINE/F.TXT", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needs_root && geteuid() != 0) continue;  // only root may give a link away
    ScratchDir dir;
    c.make(dir);
    Drives drives("C=" + dir.path(), dir.path());
    EXPECT_EQ(drives.path_status(dir / c.path).ok(), c.allowed);
    // An open after the walk agrees with it, whichever way it is made.
    OpenFile file;
    if (c.allowed) {
      EXPECT_EQ(drives.open_checked(dir / c.path, OpenMode::kRead, &file).ok(), std::filesystem::exists(dir / c.path));
    } else {
      EXPECT_THROW(drives.open_checked(dir / c.path, OpenMode::kRead, &file), Failure);
      EXPECT_FALSE(file.is_open());
    }
  }
}

// A name that is no link is walked and opened in one call; a link, or a
// folder, goes the walk's long way, and the open's own refusal is its own.
TEST(DrivesWalk, AnOpenOfANameThatIsNoLinkIsItsOwnCheck) {
  using Fake = test::FakeFileSystem;
  ScratchDir dir;
  dir.write("TRAYS/A.TRY", "tray");
  ASSERT_EQ(symlink("A.TRY", (dir / "TRAYS/LINK.TRY").c_str()), 0);
  dir.mkdir("TRAYS/FOLDER");
  Fake files;
  Drives drives("C=" + dir.path(), dir.path(), files);
  auto looks = [&](const std::string& path) {
    return files.count(Fake::kLinkStatus, path) + files.count(Fake::kReadLink, path) + files.count(Fake::kStatus, path);
  };
  OpenFile file;
  ASSERT_TRUE(drives.open_checked(dir / "TRAYS/A.TRY", OpenMode::kRead, &file).ok());
  char byte = 0;
  size_t got = 0;
  EXPECT_TRUE(file.read(&byte, 1, &got).ok());
  EXPECT_EQ(byte, 't');
  file.close();
  EXPECT_EQ(files.count(Fake::kOpen, dir / "TRAYS/A.TRY"), 1);
  EXPECT_EQ(looks(dir / "TRAYS/A.TRY"), 0);
  ASSERT_TRUE(drives.open_checked(dir / "TRAYS/LINK.TRY", OpenMode::kRead, &file).ok()) << "a link the rule allows";
  file.close();
  EXPECT_GT(looks(dir / "TRAYS/LINK.TRY"), 0);
  EXPECT_TRUE(drives.open_checked(dir / "TRAYS/FOLDER", OpenMode::kRead, &file).is(std::errc::is_a_directory));
  EXPECT_TRUE(drives.open_checked(dir / "TRAYS/NONE.TRY", OpenMode::kRead, &file)
                  .is(std::errc::no_such_file_or_directory));
  files.refuse(Fake::kOpen, ErrorKind::kDenied, "A.TRY", 1);
  EXPECT_EQ(drives.open_checked(dir / "TRAYS/A.TRY", OpenMode::kRead, &file).kind, ErrorKind::kDenied);
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(files.count(Fake::kOpen, dir / "TRAYS/A.TRY"), 2) << "refused once, not opened again";
}

// A name that the lookup found to be a plain file but that is a link by the
// time it is opened, without following links, is looked at again before
// the open that follows links: the link rule still refuses another user's
// link put there in between.
TEST(DrivesWalk, ANameThatBecameALinkSinceItsLookupPassesTheLinkRule) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a link to another user";
  using Fake = test::FakeFileSystem;
  ScratchDir dir;
  dir.write("TRAYS/A.TRY", "tray");
  dir.write("SECRET.TXT", "secret");
  Fake files;
  Drives drives("C=" + dir.path(), dir.path(), files);
  std::string host = drives.host_path("C:\\TRAYS\\A.TRY");
  ASSERT_EQ(host, dir / "TRAYS/A.TRY");
  files.before(Fake::kOpen, "A.TRY", [&] {
    std::filesystem::remove(dir / "TRAYS/A.TRY");
    link_at(dir, "TRAYS/A.TRY", "../SECRET.TXT", kOther);
  });
  OpenFile file;
  EXPECT_THROW(drives.open_checked(host, OpenMode::kRead, &file), Failure);
  EXPECT_FALSE(file.is_open());
}

// The drive's folder is the operator's choice: given through a link, "./"
// or a trailing "/.", it is the folder it names, and a run started in it is
// on that drive.
TEST(DrivesWalk, ADrivesFolderIsTheFolderItNames) {
  ScratchDir dir;
  dir.mkdir("REAL/HOME");
  ASSERT_EQ(symlink((dir / "REAL").c_str(), (dir / "LINK").c_str()), 0);
  for (std::string folder : {"REAL/./HOME", "REAL/HOME/.", "REAL//HOME/", "LINK/HOME", "REAL/../REAL/HOME"}) {
    SCOPED_TRACE(folder);
    Drives drives("C=" + dir / folder, dir / "REAL/HOME");
    EXPECT_EQ(drives.current_directory('C'), std::optional<std::string>("C:\\"));
    EXPECT_EQ(drives.host_path("C:\\F.TXT"), dir / "REAL/HOME/F.TXT");
  }
}

}  // namespace
}  // namespace kestrel
