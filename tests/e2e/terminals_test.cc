// Whole-program tests of kestrel on the terminals people have: one that
// cannot address its cursor, one too small for the screen, one of the usual
// 80x24, NO_COLOR, a locale that is not UTF-8, tray files written in UTF-8,
// and --quiet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "core/error_trap.h"
#include "home.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

struct Terminal {
  std::vector<std::string> unset{};  // variables taken out of the environment
  std::vector<std::string> set{};    // and "K=V" put in
  int rows = 25;
  int cols = 80;
  std::vector<std::string> args{};
};

PtyOptions options_for(const Home& home, const Terminal& t, const std::string& program) {
  PtyOptions options;
  options.argv = {program};
  options.argv.insert(options.argv.end(), t.args.begin(), t.args.end());
  for (const std::string& v : home.environment()) {
    std::string name = v.substr(0, v.find('='));
    if (std::find(t.unset.begin(), t.unset.end(), name) == t.unset.end()) options.env.push_back(v);
  }
  for (const std::string& setting : t.set) set_variable(options.env, setting);
  options.cwd = home.dir().path();
  options.rows = t.rows;
  options.cols = t.cols;
  return options;
}

PtyRun run_on(const Home& home, const Terminal& t) { return run_on_pty(options_for(home, t, home.kestrel())); }

void one_tray(const Home& home, const std::string& description = " slide one") {
  home.tray("T/T.TRY", "C:\\OUT.TXT", {"A.TXT," + description, "B.TXT, slide two"});
  home.write("T/T.DAT", "B.TXT\r\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
}

// Every SGR sequence in the output, as its parameters ("0;5;93;45").
std::vector<std::string> sgr_parameters(const std::string& raw) {
  std::vector<std::string> found;
  for (size_t at = raw.find("\x1b["); at != std::string::npos; at = raw.find("\x1b[", at + 1)) {
    size_t end = raw.find_first_not_of("0123456789;?", at + 2);
    if (end != std::string::npos && raw[end] == 'm') found.push_back(raw.substr(at + 2, end - at - 2));
  }
  return found;
}

TEST(Terminals, ThoseThatCannotShowTheScreenGetNothingDrawn) {
  struct Case {
    const char* name;
    Terminal terminal;
  } cases[] = {
      {"TERM unset", {.unset = {"TERM"}}},
      {"TERM empty", {.set = {"TERM="}}},
      {"TERM=dumb", {.set = {"TERM=dumb"}}},
      {"40x12", {.rows = 12, .cols = 40}},
      {"79 columns", {.rows = 25, .cols = 79}},
      {"23 rows", {.rows = 23, .cols = 132}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    one_tray(home);
    PtyRun run = run_on(home, c.terminal);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.raw_output, "") << "nothing drawn, so no bar to wait for";
    EXPECT_EQ(home.read("OUT.TXT"), "slide A.TXT\n") << "the rotation itself runs";
    EXPECT_EQ(home.read("T/T.DAT"), "A.TXT\r\n");
  }
}

TEST(Terminals, ThoseThatCannotShowTheScreenGetTheFailureAsALine) {
  for (Terminal terminal : {Terminal{.set = {"TERM=dumb"}}, Terminal{.rows = 12, .cols = 40}}) {
    Home home;
    PtyRun run = run_on(home, terminal);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.raw_output, home.at_home("KESTREL ERROR: Could not open KESTREL.CFG! (KESTREL.CFG, host path @/KESTREL.CFG)\r\n"));
    EXPECT_EQ(run.raw_output.find('\x1b'), std::string::npos) << "no escape byte";
  }
}

// The usual size of a terminal keeps the whole screen, and never scrolls.
TEST(Terminals, EightyByTwentyFourShowsTheWholeScreen) {
  Home home;
  one_tray(home);
  PtyRun run = run_on(home, {.rows = 24, .cols = 80});
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  EXPECT_EQ(run.row_text(6), std::string(12, ' ') + " \u00AB\u00AB\u00AB Kestrel projector advancing to next frame! \u00BB\u00BB\u00BB");
  EXPECT_EQ(run.row_text(8), std::string(27, ' ') + "Number Of Slide Trays: 1");
  EXPECT_EQ(run.row_text(15), std::string(28, ' ') + " NEW SLIDE: slide one");
  std::string bar;
  for (int i = 0; i < 72; ++i) bar += "\u2592";
  EXPECT_EQ(run.row_text(18), "    " + bar);
  EXPECT_EQ(run.cursor_row, 24);
  EXPECT_EQ(run.cursor_col, 1);
  // (Row 1 holds the interpreter's complaint about the outside program.)
  for (int row : {2, 3, 4, 5, 7, 13, 14, 16, 17, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(run.row_text(row), "") << describe_row(run, row);
}

TEST(Terminals, NoColorDrawsEveryTextInPlaceWithoutColour) {
  Home home;
  one_tray(home);
  PtyRun coloured = run_on(home, {});
  ASSERT_EQ(coloured.exit_status, 0);
  home.write("T/T.DAT", "B.TXT\r\n");
  PtyRun plain = run_on(home, {.set = {"NO_COLOR=1"}});
  ASSERT_EQ(plain.exit_status, 0) << plain.raw_output;
  for (const std::string& sgr : sgr_parameters(plain.raw_output))
    EXPECT_TRUE(sgr == "0" || sgr == "0;5") << "a colour sequence: ESC[" << sgr << "m";
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(plain.row_text(row), coloured.row_text(row)) << describe_row(plain, row);
    for (int col = 1; col <= 80; ++col) {
      ScreenCell cell = plain.cell(row, col);
      ASSERT_TRUE(cell.ansi_fg.is_default && cell.ansi_bg.is_default) << describe_row(plain, row);
      ASSERT_EQ(cell.blink, row == 6 && col >= 13 && col < 13 + 52) << describe_row(plain, row);
    }
  }
  // An empty NO_COLOR asks for nothing.
  home.write("T/T.DAT", "B.TXT\r\n");
  PtyRun empty = run_on(home, {.set = {"NO_COLOR="}});
  EXPECT_EQ(empty.cell(15, 30).bg, 1) << describe_row(empty, 15);
}

TEST(Terminals, TheCLocaleGetsOnlyAsciiWithStandIns) {
  Home home;
  // A UTF-8 description: é is in the code page, — is not.
  one_tray(home, " Caf\u00E9 \u2014 \xE2\x82\xAC");
  PtyRun run = run_on(home, {.set = {"LC_ALL=C"}});
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  for (unsigned char c : run.raw_output) ASSERT_LT(c, 0x80) << "a byte beyond ASCII: " << int(c);
  // Each « and » is "<<" and ">>": the banner grows by six columns.
  EXPECT_EQ(run.row_text(6), std::string(12, ' ') + " <<<<<< Kestrel projector advancing to next frame! >>>>>>");
  EXPECT_EQ(run.row_text(18), "    " + std::string(72, '#'));
  // " NEW SLIDE: Café — € " is 21 characters, so it starts at column 30.
  EXPECT_EQ(run.row_text(15).substr(0, 29), std::string(29, ' '));
  std::string shown = run.row_text(15).substr(29);
  EXPECT_EQ(shown.substr(0, 17), " NEW SLIDE: Cafe ") << describe_row(run, 15);
  EXPECT_NE(shown.find("EUR"), std::string::npos) << describe_row(run, 15);
}

TEST(Terminals, UTF8TextIsShownAsItsCharactersAndCentredByThem) {
  Home home;
  // 22 characters in 25 bytes: the display form drops the leading blank and
  // adds one, so row 15 is 12 + 22 = 34 characters, centred at column 23.
  std::string description = " Caf\u00E9 au lait \u2014 Montag";
  home.tray("T/\u00C9T\u00C9.TRY", "C:\\OUT.TXT", {"A.TXT," + description, "B.TXT, two"});
  home.write("T/\u00C9T\u00C9.DAT", "B.TXT\r\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\\u00C9T\u00C9.TRY")});
  std::string tray = home.read("T/\u00C9T\u00C9.TRY");
  PtyRun run = run_on(home, {});
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  EXPECT_EQ(run.cells_text(15, 23, 34), " NEW SLIDE: Caf\u00E9 au lait \u2014 Montag ") << describe_row(run, 15);
  for (auto [col, bg] : {std::pair{22, 0}, {23, 1}, {56, 1}, {57, 0}})
    EXPECT_EQ(run.cell(15, col).bg, bg) << "column " << col << "\n" << describe_row(run, 15);
  // "Current Slide Tray: C:\T\ÉTÉ.TRY" is 32 characters: column 24.
  EXPECT_EQ(run.cells_text(9, 24, 32), "Current Slide Tray: C:\\T\\\u00C9T\u00C9.TRY") << describe_row(run, 9);
  EXPECT_EQ(run.cell(9, 23).bg, 0) << describe_row(run, 9);
  EXPECT_EQ(home.read("T/\u00C9T\u00C9.TRY"), tray) << "the tray file is never rewritten";
  EXPECT_EQ(home.read("T/\u00C9T\u00C9.DAT"), "A.TXT\r\n");
  EXPECT_EQ(home.read("OUT.TXT"), "slide A.TXT\n");
}

TEST(Terminals, QuietDrawsNothingEvenOnATerminal) {
  for (const char* option : {"-q", "--quiet"}) {
    SCOPED_TRACE(option);
    Home home;
    one_tray(home);
    PtyRun run = run_on(home, {.args = {option}});
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.raw_output, "") << "no screen, so no bar to wait for";
    EXPECT_EQ(home.read("OUT.TXT"), "slide A.TXT\n");

    Home broken;
    PtyRun failed = run_on(broken, {.args = {option}});
    EXPECT_EQ(failed.exit_status, 1);
    EXPECT_EQ(failed.raw_output, broken.at_home("KESTREL ERROR: Could not open KESTREL.CFG! (KESTREL.CFG, host path @/KESTREL.CFG)\r\n"));
  }
}

// The unhandled-failure report waits for a key only under a drawn screen.
TEST(Terminals, QuietOrDumbNeverWaitsForAKey) {
  for (Terminal terminal : {Terminal{.args = {"--quiet"}}, Terminal{.set = {"TERM=dumb"}}}) {
    Home home;
    home.tray("T/T.TRY", "C:\\O.TXT", {"A.TXT,a", "B.TXT,b"});
    home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
    // An ordinary user may write the home folder but not the tray folder.
    chmod(home.dir().path().c_str(), 0777);
    chmod(home.path("T").c_str(), 0555);
    PtyOptions options = options_for(home, terminal, program_for_anyone("kestrel"));
    if (running_as_root())
      options.argv.insert(options.argv.begin(), {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
    options.timeout_seconds = 10;  // a run waiting for a key is killed, and fails below
    PtyRun run = run_on_pty(options);
    EXPECT_FALSE(run.timed_out) << run.raw_output;
    EXPECT_EQ(run.exit_status, kExitUnhandled) << run.raw_output;
    EXPECT_NE(run.raw_output.find("Unhandled failure"), std::string::npos) << run.raw_output;
    EXPECT_EQ(run.raw_output.find("Hit any key"), std::string::npos) << run.raw_output;
    EXPECT_EQ(run.raw_output.find('\x1b'), std::string::npos) << run.raw_output;
  }
}

}  // namespace
}  // namespace kestrel::test
