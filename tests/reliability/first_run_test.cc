// A newcomer's first runs: the example home copied anywhere runs there with
// no setting, and the mistakes a new user makes (a home outside the drives, a
// file saved with a byte-order mark, a tab in KESTREL.CFG, a missing file)
// each say what is wrong and where on the host it is.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "runs.h"
#include "tree_snapshot.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;

std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The example home as it ships, copied into `home` as `cp -R examples ~/slides` would.
void copy_example(const Home& home) {
  fs::copy(fs::path(KESTREL_SOURCE_DIR) / "examples", home.dir().path(), fs::copy_options::recursive);
}

// Without KESTREL_DRIVES, C: is the folder kestrel starts in: the example
// runs where it was copied, on a terminal and without one, and its linear
// tray walks through its slides.
TEST(FirstRun, TheExampleRunsWhereItWasCopiedWithNoSetting) {
  Home home;
  copy_example(home);
  home.set_environment("KESTREL_DRIVES");  // not set at all
  PtyRun screen = home.run_on_terminal();
  EXPECT_EQ(screen.exit_status, 0) << screen.raw_output;
  EXPECT_EQ(screen.raw_output.find("KESTREL ERROR"), std::string::npos) << screen.raw_output;
  EXPECT_EQ(first_line(home.read("show/MORNING.TXT")), "=== DAWN ===");
  const char* next[] = {"=== SUNRISE ===", "=== NOON ===", "=== DUSK ===", "=== DAWN ==="};
  for (const char* slide : next) {
    Outcome run = run_plain(home);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(first_line(home.read("show/MORNING.TXT")), slide);
  }
  // The same with an empty table, and --check and --status agree.
  home.set_environment("KESTREL_DRIVES=");
  EXPECT_EQ(run_plain(home, {.arguments = {"--check"}}).exit_status, 0);
  Outcome status = run_plain(home, {.arguments = {"--status"}});
  EXPECT_EQ(status.exit_status, 0) << status.err;
  EXPECT_TRUE(status.out.starts_with("C:\\TRAYS\\MORNING.TRY: linear, last DAWN.TXT, next SUNRISE.TXT")) << status.out;
}

// Started in a folder no drive holds, kestrel says so and stops before it
// reads or writes anything, as for a drive table that cannot be right; so do
// --check and --status.
TEST(FirstRun, AHomeOutsideEveryDriveIsRefusedBeforeAnything) {
  Home home;
  home.tray("trays/T.TRY", "C:\\OUT.TXT", {"A.TXT,a", "B.TXT,b"});
  home.config({Home::config_line("LINEAR", "C:\\TRAYS\\T.TRY")});
  fs::create_directories(home.path("pc"));
  std::string table = "C=" + home.path("pc") + ";D=" + home.path("trays");
  home.set_environment("KESTREL_DRIVES=" + table);
  std::string message = "kestrel: the folder " + home.dir().path() + " is on no drive of KESTREL_DRIVES '" + table +
                        "': start kestrel in its home folder, or map a drive onto it\n";
  Tree before = snapshot_tree(home.dir().path());
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"-q"}, {"--check"}, {"--status"}}) {
    SCOPED_TRACE(args.empty() ? "a run" : args.front());
    Outcome run = run_plain(home, {.arguments = args});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err, message);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
  }
  // On a terminal nothing is drawn: the line is all there is.
  PtyRun screen = home.run_on_terminal();
  EXPECT_EQ(screen.exit_status, 2);
  EXPECT_EQ(screen.raw_output, message.substr(0, message.size() - 1) + "\r\n");
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
}

// The line on standard error names the host path a DOS path led to: the
// example run with C: at the host's root looks for /TRAYS/MORNING.TRY, and
// says so; a missing slide is named in the tray folder as the host spells it.
TEST(FirstRun, TheLineNamesTheHostFileADosPathLedTo) {
  Home home;
  copy_example(home);
  home.set_environment("KESTREL_DRIVES=C=/");
  Outcome rooted = run_plain(home);
  EXPECT_EQ(rooted.exit_status, 1);
  EXPECT_EQ(rooted.err, "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:1: C:\\TRAYS\\MORNING.TRY, "
                        "host path /TRAYS/MORNING.TRY)\n");
  EXPECT_EQ(run_plain(home, {.arguments = {"--check"}}).out,
            "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:1: C:\\TRAYS\\MORNING.TRY, "
            "host path /TRAYS/MORNING.TRY)\n"
            "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:2: C:\\TRAYS\\POSTERS.TRY, "
            "host path /TRAYS/POSTERS.TRY)\n");

  home.set_environment("KESTREL_DRIVES");
  fs::remove(home.path("trays/NOON.TXT"));
  Outcome missing = run_plain(home);
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.err, "KESTREL ERROR: A specified slide could not be found! (C:\\TRAYS\\MORNING.TRY:4: NOON.TXT, "
                         "host path " + home.path("trays/NOON.TXT") + ")\n");
}

// Notepad and other editors start a UTF-8 file with a byte-order mark. At
// the start of KESTREL.CFG, a tray file or a state file it is no part of the
// text: the columns, the destination line and the slide named read as
// without it, and kestrel writes none back.
TEST(FirstRun, AByteOrderMarkAtTheStartOfAFileIsNoPartOfIt) {
  const std::string bom = "\xEF\xBB\xBF";
  for (const char* file : {"KESTREL.CFG", "trays/MORNING.TRY", "trays/MORNING.DAT"}) {
    SCOPED_TRACE(file);
    Home home;
    copy_example(home);
    home.set_environment("KESTREL_DRIVES");
    home.write("trays/MORNING.DAT", "SUNRISE.TXT\r\n");
    home.write(file, bom + home.read(file));
    Outcome check = run_plain(home, {.arguments = {"--check"}});
    EXPECT_EQ(check.exit_status, 0) << check.out;
    EXPECT_EQ(check.out, "");
    Outcome status = run_plain(home, {.arguments = {"--status"}});
    EXPECT_TRUE(status.out.starts_with("C:\\TRAYS\\MORNING.TRY: linear, last SUNRISE.TXT, next NOON.TXT, "
                                       "to C:\\SHOW\\MORNING.TXT\n"))
        << status.out << status.err;
    Outcome run = run_plain(home);
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The tray read as linear, from the slide the state file names.
    EXPECT_EQ(first_line(home.read("show/MORNING.TXT")), "=== NOON ===");
    EXPECT_EQ(home.read("trays/MORNING.DAT"), "NOON.TXT\r\n") << "written without a mark";
    EXPECT_TRUE(home.read(file).starts_with(bom) || std::string(file) == "trays/MORNING.DAT")
        << "the files kestrel only reads stay as they are";
  }
}

// A tab before column 17 moves the path there in every editor, but counts
// as one column: the tray is not found, and the line and --check say that a
// tab counts as one column and what column 17 holds. A tab stays one column,
// so a file that relies on it still works.
TEST(FirstRun, ATabBeforeColumn17SaysWhatColumn17Holds) {
  Home home;
  copy_example(home);
  home.set_environment("KESTREL_DRIVES");
  home.write("KESTREL.CFG", "LINEAR\t\tC:\\TRAYS\\MORNING.TRY\r\nLINEAR\tC:\\X\r\n");
  std::string tabbed = "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:1: \\MORNING.TRY, host path " +
                       home.path("MORNING.TRY") + "; a tab counts as one column: column 17 holds '\\')\n";
  Outcome run = run_plain(home);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, tabbed);
  Outcome check = run_plain(home, {.arguments = {"--check"}});
  EXPECT_EQ(check.exit_status, 1);
  EXPECT_EQ(check.out, tabbed +
                           "KESTREL ERROR: Error reading slide tray file data! (KESTREL.CFG:2: LINEAR\\x09C:\\X; "
                           "a tab counts as one column: the line ends before column 17)\n");
  EXPECT_EQ(run_plain(home, {.arguments = {"--status"}}).err, tabbed + check.out.substr(tabbed.size()));

  // A tab that the columns allow for is read as one column, as ever, and a
  // failure on a line without a tab before column 17 says nothing of tabs.
  home.write("KESTREL.CFG", "LINEAR\t\t\t\t\t\t\t\t\t\tC:\\TRAYS\\MORNING.TRY\r\n"
                            "RANDOM          C:\\TRAYS\\NONE.TRY\t\r\n");
  Outcome counted = run_plain(home, {.arguments = {"--check"}});
  EXPECT_EQ(counted.out, "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:2: C:\\TRAYS\\NONE.TRY\\x09, "
                         "host path " + home.path("trays/NONE.TRY") + "\\x09)\n");
}

std::string source_file(const std::string& rel) {
  std::ifstream in(fs::path(KESTREL_SOURCE_DIR) / rel, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The first line of `text` that starts with `prefix`.
std::string line_starting(const std::string& text, const std::string& prefix) {
  for (size_t at = 0; at < text.size();) {
    size_t end = std::min(text.find('\n', at), text.size());
    if (text.compare(at, prefix.size(), prefix) == 0) return text.substr(at, end - at);
    at = end + 1;
  }
  return {};
}

// What kestrel(1) shows as the cron line is the line installed for the
// package's /usr/bin/kestrel, and the example home holds no timer file.
TEST(FirstRun, TheManualsCronLineIsTheInstalledOne) {
  std::string installed = line_starting(source_file("package/timers/crontab.in"), "*/15 ");
  ASSERT_FALSE(installed.empty());
  installed.replace(installed.find("@KESTREL@"), 9, "/usr/bin/kestrel");
  std::string shown = line_starting(source_file("doc/kestrel.1"), "*/15 ");
  for (auto [roff, text] : {std::pair{"\\-", "-"}, std::pair{"\\(aq", "'"}, std::pair{"\\e", "\\"}})
    for (size_t at = 0; (at = shown.find(roff, at)) != std::string::npos; at += std::strlen(text))
      shown.replace(at, std::strlen(roff), text);
  EXPECT_EQ(shown, installed);
  EXPECT_FALSE(fs::exists(fs::path(KESTREL_SOURCE_DIR) / "examples" / "timers"));
}

// Two linear trays, so that a run draws for about three seconds.
void two_linear_trays(const Home& home) {
  home.tray("A/A.TRY", "C:\\A.TXT", {"A1.TXT, first of A", "A2.TXT, second of A"});
  home.tray("B/B.TRY", "C:\\B.TXT", {"B1.TXT, first of B", "B2.TXT, second of B"});
  home.config({Home::config_line("LINEAR", "C:\\A\\A.TRY"), Home::config_line("LINEAR", "C:\\B\\B.TRY")});
}

// A window resized during a run: the screen is drawn again whole while the
// terminal is 80x24 or larger, not at all while it is smaller, and whole
// again when it grows back, so that it ends as a run without a resize ends.
TEST(FirstRun, AResizedTerminalGetsTheWholeScreenAgain) {
  Home reference_home;
  two_linear_trays(reference_home);
  PtyRun reference = reference_home.run_on_terminal();
  ASSERT_EQ(reference.exit_status, 0) << reference.raw_output;

  Home home;
  two_linear_trays(home);
  PtyOptions options;
  options.argv = {home.kestrel()};
  options.env = home.environment();
  options.cwd = home.dir().path();
  // The second change to 60x20 comes once a draw under way at the first has
  // landed; from then on nothing may come while the terminal is small.
  options.resizes = {{0.4, 30, 100}, {1.2, 20, 60}, {1.6, 20, 60}, {2.4, 25, 80}};
  PtyRun run = run_on_pty(options);
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  ASSERT_EQ(run.output_at_resize.size(), 4u) << "the run ended before the last resize";
  const std::string& out = run.raw_output;
  size_t grown = run.output_at_resize[0], shrunk = run.output_at_resize[1], small = run.output_at_resize[2],
         back = run.output_at_resize[3];
  EXPECT_NE(out.substr(grown, shrunk - grown).find("\x1b[2J"), std::string::npos) << "drawn again whole";
  EXPECT_EQ(out.substr(small, back - small), "") << "nothing drawn on a terminal too small for the screen";
  EXPECT_NE(out.find("\x1b[2J", back), std::string::npos) << "drawn again whole once large enough";
  // The emulated terminal lost the screen when it shrank; what it shows at
  // the end was drawn after it grew back, and is the screen a run without a
  // resize ends on (the free space of the disk aside).
  for (int row = 1; row <= 24; ++row) {
    if (reference.row_text(row).find("bytes free") != std::string::npos) continue;
    EXPECT_EQ(run.row_text(row), reference.row_text(row)) << "row " << row;
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(run.cell(row, col), reference.cell(row, col)) << "row " << row << " col " << col;
    }
  }
}

}  // namespace
}  // namespace kestrel::test
