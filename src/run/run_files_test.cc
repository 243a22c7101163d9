// What whole runs ask of the file system, counted on the fake one: the
// flushes each tray costs, and how often a run reads its folders, on first
// runs (no state file, no destination yet) as on the runs after them.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/error_trap.h"
#include "interpreter/process_runner.h"
#include "run/run_driver.h"
#include "support/fake_file_system.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using Fake = test::FakeFileSystem;

std::string bundled_interpreter() {
  const char* build = std::getenv("KESTREL_BUILD_DIR");
  return (build ? std::string(build) : std::string(".")) + "/kestrel-command";
}

std::string tray_name(int tray) {
  char name[16];
  std::snprintf(name, sizeof name, "T%04d", tray);
  return name;
}

// A home of `trays` linear trays of three slides, all in TRAYS, each with
// its own destination in SHOW. Each state file names the tray's slide
// `state`; 0: it holds an empty line; kNoState: there is none. With
// `shown`, each destination holds the tray's first slide already. With
// `in_home`, the trays, their slides and their destinations are all in the
// home folder itself, beside KESTREL.CFG.
constexpr int kNoState = -1;
void make_home(const test::ScratchDir& dir, int trays, int state, bool shown = false, bool in_home = false) {
  std::string config;
  std::string trays_dos = in_home ? "C:\\" : "C:\\TRAYS\\", trays_host = in_home ? "" : "TRAYS/";
  std::string show_dos = in_home ? "C:\\" : "C:\\SHOW\\", show_host = in_home ? "" : "SHOW/";
  if (!in_home) dir.mkdir("SHOW");
  for (int t = 1; t <= trays; ++t) {
    std::string tray = tray_name(t);
    config += "LINEAR          " + trays_dos + tray + ".TRY\r\n";
    std::string lines = "DESTINATION=" + show_dos + tray + ".TXT\r\n";
    for (int s = 1; s <= 3; ++s) {
      std::string slide = tray + "-" + std::to_string(s) + ".TXT";
      lines += slide + ", slide " + std::to_string(s) + "\r\n";
      dir.write(trays_host + slide, "slide " + std::to_string(s) + " of " + tray + "\r\n");
    }
    dir.write(trays_host + tray + ".TRY", lines);
    if (shown) dir.write(show_host + tray + ".TXT", "slide 1 of " + tray + "\r\n");
    if (state > 0) dir.write(trays_host + tray + ".DAT", tray + "-" + std::to_string(state) + ".TXT\r\n");
    if (state == 0) dir.write(trays_host + tray + ".DAT", "\r\n");
  }
  dir.write("KESTREL.CFG", config);
}

// A whole run in the home, without a terminal, every file reached through
// `files`, the commands through the bundled interpreter inside this process.
class WholeRun {
 public:
  // `layout_only`: the screen keeps only its layout, as a run without a
  // terminal does.
  WholeRun(const test::ScratchDir& dir, FileSystem& files, bool layout_only = false)
      : cwd_(dir.path()), drives_("C=" + dir.path(), dir.path(), files) {
    if (layout_only) screen_.keep_layout_only();
    setenv("KESTREL_DRIVES", drives_.table_setting().c_str(), 1);
    unsetenv("COMSPEC");
  }
  ~WholeRun() { unsetenv("KESTREL_DRIVES"); }
  int run() {
    Environment env = Environment::of_this_process();
    auto commands = make_process_runner(drives_, screen_, env, bundled_interpreter());
    RunState state(drives_, channels_, screen_, *commands);
    return run_rotation(state);
  }

 private:
  test::WorkingDirectory cwd_;
  Drives drives_;
  Channels channels_{drives_};
  Screen screen_;
};

// Sets the times of the home's folders a minute back, as for a home made
// before the run rather than within the same moment.
void age_folders(const test::ScratchDir& dir) {
  auto minute_ago = std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1);
  for (const char* folder : {"", "TRAYS", "SHOW"})
    if (std::filesystem::exists(dir / folder)) std::filesystem::last_write_time(dir / folder, minute_ago);
}

bool interpreter_built() { return std::filesystem::exists(bundled_interpreter()); }

TEST(RunFlushes, ExactlyTwoPerTrayOnEveryRunFirstRunsIncluded) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  struct Case {
    const char* what;
    int state;
  } cases[] = {
      {"a new tray: no state file, no destination", kNoState},
      {"an existing state file", 2},
      {"a state file holding an empty line", 0},
  };
  constexpr int kTrays = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::ScratchDir dir;
    make_home(dir, kTrays, c.state);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    EXPECT_EQ(files.count(Fake::kFlush), 2 * kTrays);
    EXPECT_EQ(files.count(Fake::kFlush, "/TRAYS/"), kTrays) << "the state files";
    EXPECT_EQ(files.count(Fake::kFlush, "/SHOW/"), kTrays) << "the copies";
    // The next run, over what the first one left, costs the same.
    Fake again;
    EXPECT_EQ(WholeRun(dir, again).run(), kExitNormal);
    EXPECT_EQ(again.count(Fake::kFlush), 2 * kTrays);
  }
}

// A first run reads each folder a bounded number of times, whatever the
// number of trays: a name an exact lookup does not find (the new state file,
// the new destination) is answered from what was read, and the run's own
// writes keep that reading current.
TEST(RunReadings, AFirstRunReadsEachFolderAsOftenWhateverTheNumberOfTrays) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  // Folders made just before the run, as a bench or an installer leaves
  // them, and folders made long before.
  bool aged = false;
  auto readings = [&](int trays, int state) {
    test::ScratchDir dir;
    make_home(dir, trays, state);
    if (aged) age_folders(dir);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    return std::pair(files.count(Fake::kReadFolder, "/TRAYS"), files.count(Fake::kReadFolder, "/SHOW"));
  };
  for (int state : {kNoState, 2, kNoState + 100}) {
    aged = state > kNoState + 50;
    if (aged) state = kNoState;
    SCOPED_TRACE(std::string(state == kNoState ? "first runs" : "later runs") + (aged ? ", folders made long ago" : ""));
    // The run's reading and the search for what killed runs left there; in
    // a folder changed within the last moments, a few readings more until
    // the run's own first change shows nothing else changed it. How many of
    // those a run needs depends on the clock's tick, so 4 and 40 trays are
    // each held to the same bound rather than to each other's count.
    const int most = aged ? 2 : 8;
    for (int trays : {4, 40}) {
      auto counts = readings(trays, state);
      EXPECT_LE(counts.first, most) << trays << " trays";
      EXPECT_LE(counts.second, most) << trays << " trays";
    }
  }
}

// Where a first run's own writes meet its lookups: with the trays, their
// state files and destinations in the folder the run starts in, where each
// command's search for the outside program looks first; and on a file system
// without unnamed temporary files, where each replacement makes its
// temporary file under a name before it renames it over the file. Each
// folder that holds the trays' files is read a bounded number of times
// whatever the number of trays: a folder read again for each tray makes a
// first run slow in the square of its trays.
TEST(RunReadings, AFirstRunReadsTheTraysFoldersAsOftenWhereverTheyAre) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  struct Case {
    const char* what;
    bool in_home;
    bool named_temporaries;
  } cases[] = {
      {"trays and destinations in the folder the run starts in", true, false},
      {"no unnamed temporary files", false, true},
      {"both", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In the home folder, the readings of the home directory probe and of
    // the first tray's steps before its first change are counted too.
    const int most = c.in_home ? 8 : 2;
    for (int trays : {4, 40}) {
      test::ScratchDir dir;
      make_home(dir, trays, kNoState, false, c.in_home);
      age_folders(dir);
      Fake files;
      if (c.named_temporaries) files.refuse(Fake::kCreateUnnamed, ErrorKind::kOther);
      EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
      EXPECT_EQ(dir.read(c.in_home ? "T0004.DAT" : "TRAYS/T0004.DAT"), "T0004-1.TXT\r\n");
      for (const char* folder : c.in_home ? std::vector<const char*>{""} : std::vector<const char*>{"/TRAYS", "/SHOW"}) {
        int readings = 0;
        for (const auto& call : files.calls())
          readings += call.op == Fake::kReadFolder && call.path == dir.path() + folder;
        EXPECT_LE(readings, most) << trays << " trays, readings of the folder " << dir.path() + folder;
      }
    }
  }
}

// The looks at names each tray costs: the status of a file, with or without
// following a link, a look for a name, a link read, an open to lock, on the
// files in the tray and show folders (the folders' own statuses are left
// out: how often a folder is read again depends on the clock's tick; the
// folders of PATH are looked at anew for every command, as they are now).
// What one tray costs is the growth from 10 trays to 20 over the 10 trays
// added. The bound is what a tray costs today, so that a step that looks at
// its paths more often shows. It holds for tray files changed within the
// last clock tick, which each tray reads at every opening, and for tray files
// a tick old, which each tray reads once and looks at again instead.
TEST(RunLookups, EachTrayLooksAtItsPathsABoundedNumberOfTimes) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  struct Case {
    const char* what;
    int state;
    int most;
    bool shown;  // each destination there already
  } cases[] = {
      {"first runs", kNoState, 30, false},
      {"later runs", 2, 22, false},
      {"later runs, each destination there", 2, 12, true},
  };
  bool settled = false;
  auto lookups = [&settled](int trays, int state, bool shown) {
    test::ScratchDir dir;
    make_home(dir, trays, state, shown);
    age_folders(dir);
    if (settled) {
      std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampTickNs + 10'000'000));
    } else {
      // Their times within a tick of the clock for as long as the run lasts.
      auto later = std::filesystem::file_time_type::clock::now() + std::chrono::minutes(1);
      for (int t = 1; t <= trays; ++t) std::filesystem::last_write_time(dir / ("TRAYS/" + tray_name(t) + ".TRY"), later);
    }
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    int n = 0;
    for (Fake::Op op : {Fake::kStatus, Fake::kLinkStatus, Fake::kNameExists, Fake::kReadLink, Fake::kOpenToLock})
      for (const char* folder : {"/TRAYS/", "/SHOW/"}) n += files.count(op, dir.path() + folder);
    return n;
  };
  for (bool files_settled : {false, true}) {
    settled = files_settled;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (settled ? ", tray files a tick old" : ", tray files just changed"));
      int per_tray = (lookups(20, c.state, c.shown) - lookups(10, c.state, c.shown)) / 10;
      EXPECT_LE(per_tray, c.most) << "lookups per tray";
    }
  }
}

// A run looks at the names of the trays' folders once, not for each tray:
// the slide check enters the tray folder, and the copy finds its source's
// folder, as folders on the way to a file are found and checked, once a run.
// (Their statuses, which tell whether what was read of them still holds,
// are left out: how often a folder is read depends on the clock.)
TEST(RunLookups, ARunLooksAtTheNamesOfTheTraysFoldersOnce) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  auto looks = [](int trays, const char* folder) {
    test::ScratchDir dir;
    make_home(dir, trays, 2, true);
    age_folders(dir);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    int n = 0;
    for (const auto& call : files.calls())
      n += (call.op == Fake::kLinkStatus || call.op == Fake::kNameExists) && call.path == dir.path() + folder;
    return n;
  };
  EXPECT_EQ(looks(20, "/TRAYS") - looks(10, "/TRAYS"), 0);
  EXPECT_EQ(looks(20, "/SHOW") - looks(10, "/SHOW"), 0);
}

// KESTREL.CFG is looked at as often in a run of 20 trays as in one of 10:
// the destination of each tray is told from it by the file the run opened.
TEST(RunLookups, TheConfigurationFileIsLookedAtOnceARun) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  auto looks = [](int trays) {
    test::ScratchDir dir;
    make_home(dir, trays, 2, true);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    int n = 0;
    for (Fake::Op op : {Fake::kStatus, Fake::kLinkStatus, Fake::kNameExists, Fake::kReadLink})
      n += files.count(op, dir.path() + "/KESTREL.CFG");
    return n;
  };
  EXPECT_EQ(looks(20), looks(10));
}

// A tray's two commands are told their folder by one question for the
// host working directory: nothing between them changes it.
TEST(RunLookups, ATrayAsksForTheWorkingDirectoryOnce) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  auto asked = [](int trays) {
    test::ScratchDir dir;
    make_home(dir, trays, 2, true);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
    return files.count(Fake::kWorkingDirectory);
  };
  EXPECT_EQ(asked(20) - asked(10), 10);
}

// The slide check's listings ask the disk for its free space only where
// the screen is drawn: without a terminal the figure moves nothing kept.
TEST(RunLookups, ATrayAsksNoFreeSpaceWhereNothingIsDrawn) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  auto asked = [](int trays, bool layout_only) {
    test::ScratchDir dir;
    make_home(dir, trays, 2, true);
    Fake files;
    EXPECT_EQ(WholeRun(dir, files, layout_only).run(), kExitNormal);
    return files.count(Fake::kFreeBytes, dir.path() + "/TRAYS");
  };
  EXPECT_EQ(asked(20, false) - asked(10, false), 10) << "one a tray, for its slides' folder";
  EXPECT_EQ(asked(20, true), 0);
}

// COPY replaces its destination on the tray's look at it, which the probe
// made just before: one look at it fewer a tray. A destination that another
// program makes a link in between is replaced itself, as a link made just
// after the look would be, and the file the link leads to is not written.
TEST(RunLookups, TheCopyTakesTheTraysLookAtTheDestination) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  test::ScratchDir dir;
  make_home(dir, 3, 2, true);
  dir.write("ELSEWHERE.TXT", "not a slide\r\n");
  Fake files;
  files.before(Fake::kClose, "SHOW/T0002.TXT", [&] {
    std::filesystem::remove(dir / "SHOW/T0002.TXT");
    std::filesystem::create_symlink("../ELSEWHERE.TXT", dir / "SHOW/T0002.TXT");
  });
  EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
  for (int t : {1, 3}) {
    EXPECT_EQ(files.count(Fake::kLinkStatus, "SHOW/" + tray_name(t) + ".TXT"), 2) << tray_name(t);
    EXPECT_EQ(dir.read("SHOW/" + tray_name(t) + ".TXT"), "slide 3 of " + tray_name(t) + "\r\n");
  }
  EXPECT_EQ(dir.read("ELSEWHERE.TXT"), "not a slide\r\n");
  EXPECT_FALSE(std::filesystem::is_symlink(dir / "SHOW/T0002.TXT"));
  EXPECT_EQ(dir.read("SHOW/T0002.TXT"), "slide 3 of T0002\r\n");
}

// The replacements of a tray's state file and destination ask the folders
// nothing before they make their temporary files there, which asks the same:
// only the files themselves are checked, as opening them for writing would be.
TEST(RunLookups, ATraysReplacementsCheckTheirFilesNotTheirFolders) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  constexpr int kTrays = 3;
  test::ScratchDir dir;
  make_home(dir, kTrays, 2, true);
  Fake files;
  EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
  std::map<std::string, int> checks;
  for (const auto& call : files.calls())
    if (call.op == Fake::kCheckWritable) ++checks[call.path.substr(dir.path().size())];
  EXPECT_EQ(checks["/TRAYS"], 0);
  EXPECT_EQ(checks["/SHOW"], 0);
  for (int t = 1; t <= kTrays; ++t) {
    EXPECT_EQ(checks["/TRAYS/" + tray_name(t) + ".DAT"], 1);
    EXPECT_EQ(checks["/SHOW/" + tray_name(t) + ".TXT"], 1);
  }
}

// Each tray opens and reads its tray file once, though it locks it and its
// steps open it three times: the first reading reads the open file the lock
// was taken on, and the later openings take what it read, while the look at
// the name each makes finds the file unchanged (the first of them takes the
// look made just before the lock). A tray file another program
// rewrites between two of those openings is read anew.
TEST(RunOpens, EachTrayReadsItsTrayFileOnceUnlessAnotherProgramChangesIt) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  constexpr int kTrays = 3;
  test::ScratchDir dir;
  make_home(dir, kTrays, 2, true);
  // As a home made before the run: its files a clock tick old.
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampTickNs + 10'000'000));
  Fake files;
  files.before(Fake::kOpen, "T0002.DAT", [&] {
    dir.write("TRAYS/T0002.TRY",
              "DESTINATION=C:\\SHOW\\T0002.TXT\r\nT0002-1.TXT, one\r\nT0002-3.TXT, three\r\nT0002-2.TXT, two\r\n");
  });
  EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
  for (int t = 1; t <= kTrays; ++t) {
    std::string tray = tray_name(t);
    SCOPED_TRACE(tray);
    bool changed = t == 2;
    // The file rewritten a moment ago is read at each opening: for the
    // selection, and again as it goes round from its last slide to its first.
    EXPECT_EQ(files.count(Fake::kOpenToLock, tray + ".TRY"), 1);
    EXPECT_EQ(files.count(Fake::kOpen, tray + ".TRY"), changed ? 2 : 0);
    if (!changed) {
      EXPECT_EQ(files.count(Fake::kRead, tray + ".TRY"), 1);
    }
    EXPECT_EQ(dir.read("TRAYS/" + tray + ".DAT"), tray + (changed ? "-1" : "-3") + ".TXT\r\n");
  }
}

// A state file another program makes between two trays, in other letter
// case, is the one the next tray uses: no second one is made beside it.
TEST(RunReadings, AStateFileAnotherProgramMakesBetweenTwoTraysIsFound) {
  if (!interpreter_built()) GTEST_SKIP() << "kestrel-command not built";
  test::ScratchDir dir;
  make_home(dir, 3, kNoState);
  age_folders(dir);
  Fake files;
  files.before(Fake::kOpenToLock, "T0002.TRY", [&] {
    dir.write("TRAYS/t0002.dat", "T0002-1.TXT\r\n");
    // As a change a tick later shows where file times are coarse.
    std::filesystem::last_write_time(dir / "TRAYS",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::seconds(1));
  });
  EXPECT_EQ(WholeRun(dir, files).run(), kExitNormal);
  EXPECT_FALSE(dir.exists("TRAYS/T0002.DAT"));
  EXPECT_EQ(dir.read("TRAYS/t0002.dat"), "T0002-2.TXT\r\n");
  EXPECT_EQ(dir.read("SHOW/T0002.TXT"), "slide 2 of T0002\r\n");
  EXPECT_EQ(dir.read("TRAYS/T0003.DAT"), "T0003-1.TXT\r\n");
}

}  // namespace
}  // namespace kestrel
