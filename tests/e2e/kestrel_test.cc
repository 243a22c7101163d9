// Whole-program tests: the real kestrel and kestrel-command in a scratch
// folder mapped as drive C:, with the screen read back through a terminal
// emulator on a pseudo-terminal.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "home.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

// The UTF-8 a PC shows for the code page 437 bytes of the screen's texts.
std::string shown(std::string text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == 0xAE) out += "\u00AB";
    else if (c == 0xAF) out += "\u00BB";
    else if (c == 0xB1) out += "\u2592";
    else out += static_cast<char>(c);
  }
  return out;
}

// Checks that `text` stands at row, col in the given colours, and that the
// cells left and right of it are not part of it.
void expect_text(const PtyRun& run, int row, int col, const std::string& text, int fg, int bg, bool blink = false) {
  std::string row_text = run.row_text(row);
  std::string expected = std::string(col - 1, ' ') + shown(text);
  while (!expected.empty() && expected.back() == ' ') expected.pop_back();
  EXPECT_EQ(row_text.substr(0, expected.size()), expected) << describe_row(run, row);
  for (size_t i = 0; i < text.size(); ++i) {
    ScreenCell cell = run.cell(row, col + static_cast<int>(i));
    ASSERT_EQ(cell.fg, fg) << "row " << row << " col " << col + i << "\n" << describe_row(run, row);
    ASSERT_EQ(cell.bg, bg) << "row " << row << " col " << col + i << "\n" << describe_row(run, row);
    ASSERT_EQ(cell.blink, blink) << "row " << row << " col " << col + i << "\n" << describe_row(run, row);
  }
}

const std::string kBanner = " \xAE\xAE\xAE Kestrel projector advancing to next frame! \xAF\xAF\xAF ";
const std::string kWait = " \xAE\xAE\xAE The destination file is open ... Please wait! \xAF\xAF\xAF ";

std::vector<std::string> numbered_slides(int count, const std::string& description = " slide") {
  std::vector<std::string> slides;
  for (int i = 1; i <= count; ++i) {
    char name[16];
    snprintf(name, sizeof name, "S%02d.TXT", i);
    slides.push_back(std::string(name) + "," + description + std::to_string(i));
  }
  return slides;
}

TEST(StatusScreen, DrawnCellByCell) {
  // Row 11 is 39, 40 or 41 characters long: (80 - length) / 2 is 20.5, 20 or
  // 19.5, and a half goes to the even neighbour, so every one starts at
  // column 20. Row 15, " NEW SLIDE: slide1 ", is 19 long: 30.5 gives 30.
  for (int count : {2, 12, 100}) {
    Home home;
    home.tray("TRAYS/MORNING.TRY", "C:\\SHOW\\NOW.TXT", numbered_slides(count));
    home.write("SHOW/NOW.TXT", "old\n");
    home.config({Home::config_line("LINEAR", "C:\\TRAYS\\MORNING.TRY")});
    PtyRun run = home.run_on_terminal();
    ASSERT_EQ(run.exit_status, 0) << run.raw_output;
    SCOPED_TRACE("slides: " + std::to_string(count));
    expect_text(run, 6, 13, kBanner, 14, 5, true);
    expect_text(run, 8, 28, "Number Of Slide Trays: 1", 15, 3);
    expect_text(run, 9, 20, "Current Slide Tray: C:\\TRAYS\\MORNING.TRY", 15, 3);
    expect_text(run, 10, 21, "Destination For Slide: C:\\SHOW\\NOW.TXT", 15, 3);
    std::string row11 = "Total Number Of Slides In Slide Tray: " + std::to_string(count);
    expect_text(run, 11, 20, row11, 15, 3);
    expect_text(run, 12, 21, "Current DAT File: C:\\TRAYS\\MORNING.DAT", 15, 3);
    // The state file was created naming the last slide, so the first comes next.
    std::string row15 = " NEW SLIDE: slide1 ";
    expect_text(run, 15, 30, row15, 15, 1);
    expect_text(run, 18, 5, std::string(72, '\xB1'), 15, 3);
    EXPECT_EQ(run.cell(18, 77).chars, U"") << describe_row(run, 18);
    EXPECT_EQ(run.cursor_row, 24);
    EXPECT_EQ(run.cursor_col, 1);
    EXPECT_TRUE(run.cursor_visible);
    EXPECT_EQ(run.raw_output.find("\x1b[0m", run.raw_output.size() - 16) != std::string::npos, true)
        << "attributes reset at the end";
    EXPECT_EQ(home.read("SHOW/NOW.TXT"), "slide S01.TXT\n");
    EXPECT_EQ(home.read("TRAYS/MORNING.DAT"), "S01.TXT\r\n");
  }
}

TEST(StatusScreen, DescriptionRow) {
  struct Case {
    size_t length;
    std::string row15;  // empty: computed from the description
    int column;
  } cases[] = {
      {1, " NEW SLIDE:  ", 34},
      {66, "", 1},
      {70, " NEW SLIDE:  SLIDE DESCRIPTION TO LONG TO DISPLAY! ", 14},
      {80, " NEW SLIDE:  SLIDE DESCRIPTION TO LONG TO DISPLAY! ", 14},
  };
  for (const auto& c : cases) {
    Home home;
    std::string description(c.length, 'd');
    description[0] = '_';
    home.tray("T/A.TRY", "C:\\D.TXT", {"ONE.TXT," + description, "TWO.TXT,two"});
    home.write("T/A.DAT", "TWO.TXT\r\n");
    home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
    PtyRun run = home.run_on_terminal();
    ASSERT_EQ(run.exit_status, 0) << "description of " << c.length << "\n" << run.raw_output;
    std::string row15 = c.row15.empty() ? " NEW SLIDE: " + description.substr(1) + " " : c.row15;
    expect_text(run, 15, c.column, row15, 15, 1);
    EXPECT_EQ(home.read("D.TXT"), "slide ONE.TXT\n") << c.length;
  }
}

TEST(Runs, LinearAdvancesAndWraps) {
  Home home;
  home.tray("TRAYS/T.TRY", "C:\\OUT.TXT", {"A.TXT,a", "B.TXT,b", "C.TXT,c"});
  home.config({Home::config_line("linear", "c:\\trays\\t.try")});
  for (const char* expected : {"A", "B", "C", "A", "B"}) {
    PlainRun run = home.run_plain();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "") << "a successful run without a terminal prints nothing";
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(home.read("TRAYS/T.DAT"), std::string(expected) + ".TXT\r\n");
    EXPECT_EQ(home.read("OUT.TXT"), "slide " + std::string(expected) + ".TXT\n");
  }
}

// A blank before the comma stays in the slide's name as text: the state file
// records it byte for byte and the next run finds it again, while the file
// looked up, copied and shown is the one without the blank.
TEST(Runs, ABlankBeforeTheCommaIsKeptInTheStateFileButNotInTheFileName) {
  Home home;
  home.write("TRAYS/T.TRY", "DESTINATION=C:\\OUT.TXT\r\nA.TXT , a\r\nB.TXT,b\r\nC.TXT,c\r\n");
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) home.write(std::string("TRAYS/") + name, "slide " + std::string(name) + "\n");
  home.config({Home::config_line("LINEAR", "C:\\TRAYS\\T.TRY")});
  for (const char* expected : {"A.TXT ", "B.TXT", "C.TXT", "A.TXT "}) {
    PlainRun run = home.run_plain();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(home.read("TRAYS/T.DAT"), std::string(expected) + "\r\n");
    std::string file = std::string(expected).substr(0, 5);
    EXPECT_EQ(home.read("OUT.TXT"), "slide " + file + "\n");
  }
  std::set<std::string> made;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.dir().path()))
    made.insert(std::filesystem::relative(entry.path(), home.dir().path()).string());
  EXPECT_EQ(made, (std::set<std::string>{"KESTREL.CFG", "OUT.TXT", "TRAYS", "TRAYS/T.TRY", "TRAYS/T.DAT",
                                         "TRAYS/A.TXT", "TRAYS/B.TXT", "TRAYS/C.TXT"}));
}

TEST(Runs, RandomChoosesEverySlideAndTheDestinationFollowsTheStateFile) {
  Home home;
  home.tray("R/T.TRY", "C:\\OUT.TXT", {"A.TXT,a", "B.TXT,b", "C.TXT,c"});
  home.config({Home::config_line("RANDOM", "C:\\R\\T.TRY")});
  std::map<std::string, int> chosen;
  for (int i = 0; i < 30; ++i) {
    PlainRun run = home.run_plain();
    ASSERT_EQ(run.exit_status, 0) << run.err;
    std::string state = home.read("R/T.DAT");
    ASSERT_EQ(state.substr(state.size() - 2), "\r\n");
    std::string name = state.substr(0, state.size() - 2);
    EXPECT_EQ(home.read("OUT.TXT"), "slide " + name + "\n");
    ++chosen[name];
    usleep(12000);  // the generator is seeded from the hundredths of a second
  }
  EXPECT_EQ(chosen.size(), 3u);
}

// One linear tray C:\T\T.TRY with slides A.TXT and B.TXT, its destination
// C:\O.TXT, for the failure cases to spoil.
void one_tray(Home& h) {
  h.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a", "B.TXT,b"});
  h.write("O.TXT", "old\n");
  h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
}

// Without a terminal the message goes to standard error as one line, with
// the file, the line and the piece of text that the run was at.
TEST(ErrorScreens, WithoutATerminalTheMessageAndItsPlaceGoToStandardError) {
  struct Case {
    const char* name;
    std::function<void(Home&)> setup;
    std::string line;
  } cases[] = {
      {"no configuration", [](Home&) {}, "KESTREL ERROR: Could not open KESTREL.CFG! (KESTREL.CFG, host path @/KESTREL.CFG)"},
      {"empty configuration", [](Home& h) { h.write("KESTREL.CFG", ""); },
       "KESTREL ERROR: Error determining the number of slide trays! (KESTREL.CFG, host path @/KESTREL.CFG)"},
      {"more tray lines than can be counted",
       [](Home& h) {
         std::string text;
         for (int i = 0; i < 32768; ++i) text += "LINEAR          C:\\T\\T.TRY\r\n";
         h.write("KESTREL.CFG", text);
       },
       "KESTREL ERROR: No slide trays specified in KESTREL.CFG! (KESTREL.CFG, host path @/KESTREL.CFG)"},
      {"a short second tray line, upper-cased",
       [](Home& h) {
         one_tray(h);
         h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY"), "linear c:\\t.try"});
       },
       "KESTREL ERROR: Error reading slide tray file data! (KESTREL.CFG:2: LINEAR C:\\T.TRY)"},
      {"an empty tray line", [](Home& h) { one_tray(h); h.write("KESTREL.CFG", "\r\n"); },
       "KESTREL ERROR: Error reading slide tray file data! (KESTREL.CFG:1)"},
      {"missing tray file",
       [](Home& h) { h.config({Home::config_line("LINEAR", "C:\\TRAYS\\WAL.TRY")}); },
       "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:1: C:\\TRAYS\\WAL.TRY, host path @/TRAYS/WAL.TRY)"},
      {"empty tray file", [](Home& h) { one_tray(h); h.write("T/T.TRY", ""); },
       "KESTREL ERROR: Error reading Destination= line! (C:\\T\\T.TRY:1)"},
      {"a first line that is no destination line",
       [](Home& h) { one_tray(h); h.write("T/T.TRY", "DESTINATON=C:\\O.TXT\r\nA.TXT,a\r\nB.TXT,b\r\n"); },
       "KESTREL ERROR: Incorrect Destination= line in slide tray file! (C:\\T\\T.TRY:1)"},
      {"a missing slide",
       [](Home& h) {
         one_tray(h);
         h.write("T/T.TRY", "DESTINATION=C:\\O.TXT\r\nA.TXT,a\r\nRED.PPM,red\r\nB.TXT,b\r\n");
       },
       "KESTREL ERROR: A specified slide could not be found! (C:\\T\\T.TRY:3: RED.PPM, host path @/T/RED.PPM)"},
      {"no slide line", [](Home& h) { one_tray(h); h.write("T/T.TRY", "DESTINATION=C:\\O.TXT\r\n"); },
       "KESTREL ERROR: A specified slide could not be found! (C:\\T\\T.TRY:2)"},
      {"a slide line without a comma",
       [](Home& h) { one_tray(h); h.write("T/T.TRY", "DESTINATION=C:\\O.TXT\r\nA.TXT,a\r\nB.TXT b\r\n"); },
       "KESTREL ERROR: Unable to determine slide file name! (C:\\T\\T.TRY:3: B.TXT b)"},
      {"one slide",
       [](Home& h) {
         h.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a"});
         h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
       },
       "KESTREL ERROR: Not enough slides to rotate! (C:\\T\\T.TRY, host path @/T/T.TRY)"},
      {"a tray file name without a dot",
       [](Home& h) {
         h.tray("T/SPRING", "C:\\O.TXT", {"A.TXT,a", "B.TXT,b"});
         h.config({Home::config_line("LINEAR", "C:\\T\\SPRING")});
       },
       "KESTREL ERROR: Error opening DAT file! (KESTREL.CFG:1: C:\\T\\SPRING, host path @/T/SPRING)"},
      {"a state file naming a slide the tray lacks", [](Home& h) { one_tray(h); h.write("T/T.DAT", "GONE.TXT\r\n"); },
       "KESTREL ERROR: Error setting new slide file! (C:\\T\\T.DAT:1: GONE.TXT)"},
      {"an empty state file of a random tray",
       [](Home& h) {
         one_tray(h);
         h.config({Home::config_line("RANDOM", "C:\\T\\T.TRY")});
         h.write("T/T.DAT", "");
       },
       "KESTREL ERROR: Error setting new RANDOM slide file! (C:\\T\\T.DAT:1)"},
      {"a read-only state file",
       [](Home& h) {
         one_tray(h);
         h.write("T/T.DAT", "A.TXT\r\n");
         chmod(h.path("T/T.DAT").c_str(), 0444);
       },
       "KESTREL ERROR: Error updating DAT file! (C:\\T\\T.DAT, host path @/T/T.DAT)"},
      {"destination in a missing folder",
       [](Home& h) {
         h.tray("T/T.TRY", "C:\\NOWHERE\\O.TXT", {"A.TXT,a", "B.TXT,b"});
         h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
       },
       "KESTREL ERROR: File sharing error! (C:\\T\\T.TRY:1: C:\\NOWHERE\\O.TXT, host path @/NOWHERE/O.TXT)"},
      {"failing copy: the slide is a folder",
       [](Home& h) {
         h.dir().mkdir("T/SUB");
         h.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a", "SUB,b"});
         h.write("T/T.DAT", "A.TXT\r\n");
         h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
       },
       "KESTREL ERROR: Error updating destination file! (C:\\T\\T.TRY: C:\\T\\SUB to C:\\O.TXT)"},
      {"copy command over 124 characters",
       [](Home& h) {
         std::string folder(100, 'F');
         h.dir().mkdir(folder);
         h.tray("T/T.TRY", "C:\\" + folder + "\\O.TXT", {"A.TXT,a", "B.TXT,b"});
         h.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
       },
       "KESTREL ERROR: Error updating destination file! (C:\\T\\T.TRY: C:\\T\\A.TXT to C:\\" + std::string(100, 'F') +
           "\\O.TXT)"},
  };
  for (const auto& c : cases) {
    Home home;
    c.setup(home);
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 1) << c.name;
    EXPECT_EQ(run.err, home.at_home(c.line) + "\n") << c.name;
    EXPECT_EQ(run.out, "") << c.name;
  }
}

TEST(ErrorScreens, OnATerminalTheMessageIsCentredOnRow12) {
  Home home;
  PtyRun run = home.run_on_terminal();
  EXPECT_EQ(run.exit_status, 1);
  std::string message = " KESTREL ERROR: Could not open KESTREL.CFG! ";
  expect_text(run, 12, 18, message, 11, 0);
  for (int row = 1; row <= 25; ++row) {
    if (row != 12) {
      EXPECT_EQ(run.row_text(row), "") << describe_row(run, row);
    }
  }
  EXPECT_EQ(run.cursor_row, 24);
  EXPECT_EQ(run.cursor_col, 1);
}

TEST(ErrorScreens, OnATerminalStandardErrorElsewhereGetsTheLineAsWell) {
  Home home;
  home.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a", "RED.PPM,b"});
  std::filesystem::remove(home.path("T/RED.PPM"));
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
  home.write("kestrel.log", "earlier\n");
  PtyOptions options;
  options.argv = {"/bin/sh", "-c", "exec \"$0\" 2>>kestrel.log", home.kestrel()};
  options.env = home.environment();
  options.cwd = home.dir().path();
  PtyRun run = run_on_pty(options);
  EXPECT_EQ(run.exit_status, 1) << run.raw_output;
  // The screen is as ever: the message alone, centred on row 12.
  expect_text(run, 12, 13, " KESTREL ERROR: A specified slide could not be found! ", 11, 0);
  EXPECT_EQ(run.raw_output.find("C:\\T\\T.TRY:3"), std::string::npos) << "the place stays off the screen";
  EXPECT_EQ(home.read("kestrel.log"),
            home.at_home("earlier\nKESTREL ERROR: A specified slide could not be found! (C:\\T\\T.TRY:3: RED.PPM, "
                         "host path @/T/RED.PPM)\n"));
}

TEST(Destination, WaitsWhileAnotherProgramHoldsALock) {
  Home home;
  home.tray("T/T.TRY", "C:\\HELD.TXT", {"A.TXT,a", "B.TXT,b"});
  home.write("HELD.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  if (holder == 0) {
    int fd = open(home.path("HELD.TXT").c_str(), O_RDWR);
    flock(fd, LOCK_EX);
    ssize_t ignored = write(ready[1], "x", 1);
    (void)ignored;
    usleep(3000000);  // past the 1.5 s of the progress bar
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  rusage before{}, after{};
  getrusage(RUSAGE_CHILDREN, &before);
  PtyRun run = home.run_on_terminal();
  getrusage(RUSAGE_CHILDREN, &after);
  int status;
  waitpid(holder, &status, 0);
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  expect_text(run, 6, 13, kWait, 14, 5, true);
  EXPECT_EQ(home.read("HELD.TXT"), "slide A.TXT\n");
  double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) + (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
               (after.ru_utime.tv_usec - before.ru_utime.tv_usec + after.ru_stime.tv_usec - before.ru_stime.tv_usec) / 1e6;
  EXPECT_LT(cpu, 0.5) << "seconds of CPU while waiting about 1.5 s for the lock";
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// Each signal that ends a run, sent once the tray is recorded and its bar has
// run, while the run waits for the held destination: the run ends with 128 +
// the signal, the terminal's colours reset and its cursor shown again.
TEST(Signals, EachEndsTheRunAndRestoresTheTerminal) {
  struct Case {
    const char* name;
    int signal;
    int status;
  } cases[] = {{"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}, {"SIGINT", SIGINT, 130}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    home.tray("T/T.TRY", "C:\\HELD.TXT", {"A.TXT,a", "B.TXT,b"});
    home.write("HELD.TXT", "old\n");
    home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
    pid_t holder = fork();
    if (holder == 0) {
      int fd = open(home.path("HELD.TXT").c_str(), O_RDWR);
      flock(fd, LOCK_EX);
      usleep(8000000);
      _exit(0);
    }
    usleep(100000);
    PtyOptions options;
    options.argv = {home.kestrel()};
    options.env = home.environment();
    options.cwd = home.dir().path();
    // (The screen is drawn by its changes, so the wait message's text never
    // reaches the terminal in one piece.)
    options.settle_seconds = 0.06;
    options.while_running = [&home, &c](pid_t pid) {
      for (int i = 0; i < 500 && home.read("T/T.DAT").empty(); ++i) usleep(10000);
      usleep(2000000);
      kill(pid, c.signal);
    };
    PtyRun run = run_on_pty(options);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(run.exit_status, c.status);
    EXPECT_TRUE(run.cursor_visible);
    EXPECT_EQ(home.read("HELD.TXT"), "old\n");
    EXPECT_EQ(home.read("T/T.DAT"), "A.TXT\r\n") << "the state file already names the new slide";
    ASSERT_GE(run.raw_output.size(), 10u);
    std::string tail = run.raw_output.substr(run.raw_output.size() - 10);
    EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << "colours reset last";
  }
}

// A tray folder the user may not write, and no state file yet: the report
// and its prompt stand on the screen in 7 on 0, below the slide check's
// listing, and the terminal is left in its own colours.
TEST(UnhandledFailure, AStateFileThatCannotBeCreatedGivesTheReport) {
  Home home;
  home.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a", "B.TXT,b"});
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
  // An ordinary user may write the home folder but not the tray folder.
  chmod(home.dir().path().c_str(), 0777);
  chmod(home.path("T").c_str(), 0555);
  chmod(home.path("O.TXT").c_str(), 0666);
  auto options_for = [&](const std::string& input, double settle_seconds) {
    PtyOptions options;
    // Root runs it as "nobody"; an ordinary user, whom the modes refuse as
    // well, runs it as they are.
    options.argv = {program_for_anyone("kestrel")};
    if (running_as_root())
      options.argv.insert(options.argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    options.env = home.environment();
    options.cwd = home.dir().path();
    options.input = input;
    options.settle_after = "system";  // the last word of the prompt
    options.settle_seconds = settle_seconds;
    return options;
  };
  // Keys typed before the prompt's pause ends are dropped.
  PtyRun run = run_on_pty(options_for("k", 1.5));
  EXPECT_EQ(run.exit_status, 3) << run.raw_output;
  // The operation and the file in plain words, then the host's reason, and
  // the prompt: each cell in 7 on 0, as the screen's colours stand.
  int row = 1;
  while (row < 24 && !run.row_text(row).starts_with("Unhandled failure")) ++row;
  std::string line = "Unhandled failure while creating the state file C:\\T\\T.DAT: Permission denied";
  expect_text(run, row, 1, line, 7, 0);
  expect_text(run, row + 2, 1, "Hit any key to return to system", 7, 0);
  for (int col = 1; col <= 80; ++col) {
    for (int r : {row, row + 1, row + 2}) {
      ScreenCell cell = run.cell(r, col);
      ASSERT_TRUE(cell.fg == 7 && cell.bg == 0) << "row " << r << " col " << col << "\n" << describe_row(run, r);
    }
  }
  EXPECT_EQ(run.row_text(row + 2), "Hit any key to return to system") << "the key is not echoed";
  EXPECT_EQ(run.raw_output.find("KESTREL ERROR"), std::string::npos) << "no error screen";
  // The colours are reset after the last that were set, and the cursor shown.
  std::string tail = run.raw_output.substr(run.raw_output.rfind("\x1b[0;"));
  EXPECT_NE(tail.find("\x1b[0m"), std::string::npos) << tail;
  EXPECT_EQ(run.raw_output.substr(run.raw_output.size() - 6), "\x1b[?25h");
  EXPECT_FALSE(home.exists("T/T.DAT"));

  // A key pressed during the prompt's pause is dropped without an echo: the
  // run still waits for one.
  PtyOptions early = options_for("k", 0.1);
  early.timeout_seconds = 2;
  PtyRun waiting = run_on_pty(early);
  EXPECT_TRUE(waiting.timed_out);
  EXPECT_EQ(waiting.row_text(row + 2), "Hit any key to return to system") << describe_row(waiting, row + 2);
  EXPECT_EQ(waiting.raw_output.find('k', waiting.raw_output.find("system")), std::string::npos) << waiting.raw_output;
}

// Root's timer over a show folder that a user keeps: the state file and the
// destination it replaces stay the user's, group and mode included, so the
// user can still read and change them.
TEST(Kestrel, AsRootAReplacedFileKeepsItsOwnerGroupAndMode) {
  if (!running_as_root()) GTEST_SKIP() << "only root may give a file to another user";
  Home home;
  home.tray("T/A.TRY", "C:\\SHOW\\NOW.TXT", {"A.TXT, first", "B.TXT, second"});
  home.write("T/A.DAT", "A.TXT\r\n");
  home.write("SHOW/NOW.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  const gid_t group = 65533;  // another group than the user's own
  for (const char* file : {"T/A.DAT", "SHOW/NOW.TXT"}) {
    ASSERT_EQ(chown(home.path(file).c_str(), kUnprivilegedId, group), 0) << file;
    ASSERT_EQ(chmod(home.path(file).c_str(), 0640), 0) << file;
  }
  PlainRun run = home.run_plain();
  ASSERT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(home.read("T/A.DAT"), "B.TXT\r\n");
  EXPECT_EQ(home.read("SHOW/NOW.TXT"), "slide B.TXT\n");
  for (const char* file : {"T/A.DAT", "SHOW/NOW.TXT"}) {
    struct stat st;
    ASSERT_EQ(stat(home.path(file).c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_uid, kUnprivilegedId) << file;
    EXPECT_EQ(st.st_gid, group) << file;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << file;
  }
}

}  // namespace
}  // namespace kestrel::test
