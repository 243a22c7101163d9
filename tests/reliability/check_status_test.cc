// --check and --status: every tray gone through as a run would, every
// problem reported, and not one byte of the tree changed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include "home.h"
#include "pty_screen.h"
#include "runs.h"
#include "support/unprivileged.h"
#include "tree_snapshot.h"

namespace kestrel::test {
namespace {

// Ends the text with CR LF, the line ending these tests give to tray and state files.
std::string line(const std::string& text) { return text + "\r\n"; }

// Linear trays C:\N\N.TRY for each N, slides A.TXT, B.TXT and C.TXT, the
// destination C:\OUT\N.TXT.
void tray(Home& h, const std::string& n) {
  h.tray(n + "/" + n + ".TRY", "C:\\OUT\\" + n + ".TXT", {"A.TXT, a", "B.TXT, b", "C.TXT, c"});
  // The old text differs from what a copied slide would leave, so a copy made by --check or
  // --status would show up when the tree is compared.
  h.write("OUT/" + n + ".TXT", "old\n");
}

// Works for trays made by tray(), where folder and file share the name: "T" gives C:\T\T.TRY.
// Entries for other paths call Home::config_line directly.
std::string config_line(const std::string& n, const std::string& keyword = "LINEAR") {
  return Home::config_line(keyword, "C:\\" + n + "\\" + n + ".TRY");
}

// One home holds a tray for each kind of problem, so a single --check must go on past every
// failure to produce the full report.
TEST(Check, ReportsEveryProblemOfEveryTrayAndChangesNothing) {
  Home home;
  // Each tray starts complete, and the writes below then spoil one file in all of them but GOOD.
  // They have to come after this loop, which would otherwise put the good files back.
  for (const char* n : {"GOOD", "SLIDES", "STATE", "DEST", "RONLY", "RANDOM", "OWN", "SELF"}) tray(home, n);
  // Two missing slides and a line without a comma in one tray.
  home.write("SLIDES/SLIDES.TRY", line("DESTINATION=C:\\OUT\\SLIDES.TXT") + line("A.TXT, a") + line("RED.PPM, r") +
                                      line("no comma") + line("BLUE.PPM, b"));
  // The state file names a slide its tray does not list, so there is no place to go on from.
  home.write("STATE/STATE.DAT", line("GONE.TXT"));
  home.write("DEST/DEST.TRY", line("DESTINATION=C:\\NOWHERE\\DEST.TXT") + line("A.TXT, a") + line("B.TXT, b"));
  home.write("RONLY/RONLY.DAT", line("A.TXT"));
  // The state file's content is valid, naming a listed slide, so its mode is all there is to
  // report.
  chmod(home.path("RONLY/RONLY.DAT").c_str(), 0444);
  // An empty state file is a problem for a random tray, while a missing one is not: the --status
  // tests accept a random tray that has no state file yet.
  home.write("RANDOM/RANDOM.DAT", "");
  // Destinations a copy would overwrite one of the tray's own files with.
  home.write("OWN/OWN.TRY", line("DESTINATION=C:\\OWN\\B.TXT") + line("A.TXT, a") + line("B.TXT, b"));
  // SELF.DAT does not exist at this point, so the clash has to be found from the path and not from
  // a file already there.
  home.write("SELF/SELF.TRY", line("DESTINATION=C:\\SELF\\SELF.DAT") + line("A.TXT, a") + line("B.TXT, b"));
  // The report follows the order of these entries, not the order in which the trays were made. The
  // short line is entry 3 and the missing tray entry 5, which gives KESTREL.CFG:3 and
  // KESTREL.CFG:5 below.
  home.config({config_line("GOOD"), config_line("SLIDES"), "too short", config_line("STATE"),
               Home::config_line("LINEAR", "C:\\NONE\\NONE.TRY"), config_line("DEST"), config_line("RONLY"),
               config_line("RANDOM", "RANDOM"), config_line("OWN"), config_line("SELF")});
  // Taken after the last write and chmod, so that a difference found later can only come from
  // kestrel. Both comparisons below use it.
  Tree before = snapshot_tree(home.dir().path());

  PlainRun run = home.run_plain({"--check"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out,
            home.at_home(
                "KESTREL ERROR: A specified slide could not be found! (C:\\SLIDES\\SLIDES.TRY:3: RED.PPM, "
                "host path @/SLIDES/RED.PPM)\n"
                "KESTREL ERROR: Unable to determine slide file name! (C:\\SLIDES\\SLIDES.TRY:4: no comma)\n"
                "KESTREL ERROR: A specified slide could not be found! (C:\\SLIDES\\SLIDES.TRY:5: BLUE.PPM, "
                "host path @/SLIDES/BLUE.PPM)\n"
                "KESTREL ERROR: Error reading slide tray file data! (KESTREL.CFG:3: TOO SHORT)\n"
                "KESTREL ERROR: Error setting new slide file! (C:\\STATE\\STATE.DAT:1: GONE.TXT)\n"
                "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:5: C:\\NONE\\NONE.TRY, "
                "host path @/NONE/NONE.TRY)\n"
                "KESTREL ERROR: File sharing error! (C:\\DEST\\DEST.TRY:1: C:\\NOWHERE\\DEST.TXT, "
                "host path @/NOWHERE/DEST.TXT)\n"
                "KESTREL ERROR: Error updating DAT file! (C:\\RONLY\\RONLY.DAT, host path @/RONLY/RONLY.DAT)\n"
                "KESTREL ERROR: Error setting new RANDOM slide file! (C:\\RANDOM\\RANDOM.DAT:1)\n"
                "KESTREL ERROR: Error updating destination file! (C:\\OWN\\OWN.TRY:1: C:\\OWN\\B.TXT, "
                "host path @/OWN/B.TXT)\n"
                "KESTREL ERROR: Error updating destination file! (C:\\SELF\\SELF.TRY:1: C:\\SELF\\SELF.DAT, "
                "host path @/SELF/SELF.DAT)\n"));
  // The problems are what --check was asked for, so they go to standard output. A run and --status
  // put theirs on standard error.
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{})
      << "no state file, no scratch listing, no destination";

  // On a terminal nothing is drawn: the report alone.
  PtyRun on_terminal = home.run_on_terminal(30, {"--check"});
  EXPECT_EQ(on_terminal.exit_status, 1);
  // Terminal control sequences begin with the escape character, so its absence rules out colours
  // and cursor movement.
  EXPECT_EQ(on_terminal.raw_output.find('\x1b'), std::string::npos) << on_terminal.raw_output;
  // The terminal turns each newline into CR LF, hence the ending that differs from the plain
  // run's.
  EXPECT_NE(on_terminal.raw_output.find("(C:\\RANDOM\\RANDOM.DAT:1)\r\n"), std::string::npos);
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
}

TEST(Check, AStateFileThatCouldNotBeCreatedIsWhatTheRunWouldReport) {
  Home home;
  tray(home, "T");
  home.config({config_line("T")});
  // An ordinary user may not add the state file to the tray's folder.
  std::filesystem::permissions(home.dir().path(), std::filesystem::perms::all);
  // The folder can be read and entered but takes no new entry. T.DAT does not exist yet, so a run
  // would have to create it here.
  chmod(home.path("T").c_str(), 0555);
  chmod(home.path("OUT").c_str(), 0777);
  // The destination and its folder are open to everyone, which leaves the state file as the only
  // thing that can be refused.
  chmod(home.path("OUT/T.TXT").c_str(), 0666);
  Tree before = snapshot_tree(home.dir().path());
  RunSettings settings;
  // Root is not held back by mode bits, so the refusal can only be seen as an ordinary user.
  settings.unprivileged = true;
  settings.arguments = {"--check"};
  Outcome run = run_plain(home, settings);
  EXPECT_EQ(run.exit_status, 1) << run.err;
  EXPECT_EQ(run.out, "Unhandled failure while creating the state file C:\\T\\T.DAT: Permission denied\n");
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
}

TEST(Check, TheInterpreterAndTheHomeFolderAreWhatTheRunNeedsFirst) {
  Home home;
  tray(home, "T");
  home.config({config_line("T")});
  Tree before = snapshot_tree(home.dir().path());
  // The tray and its configuration are good, so the interpreter's path is the only problem,
  // reported with the system's reason.
  home.set_environment("COMSPEC=C:\\NOWHERE\\COMMAND.COM");
  PlainRun missing = home.run_plain({"--check"});
  EXPECT_EQ(missing.exit_status, 1);
  EXPECT_EQ(missing.out,
            "KESTREL ERROR: Unable to determine home directory! (C:\\NOWHERE\\COMMAND.COM: No such file or directory)\n");

  // The listing could not be written into a home folder its user may not
  // write: root's run steps down to "nobody", an ordinary user's stays that
  // user, whom the mode refuses as well.
  home.set_environment("COMSPEC=");
  namespace fs = std::filesystem;
  // Read and enter for everyone, write for no one: the configuration and the tray stay readable
  // while no file can be created in the folder.
  fs::permissions(home.dir().path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  RunSettings settings;
  settings.unprivileged = true;
  settings.arguments = {"--check"};
  settings.extra_env = {"COMSPEC="};
  Outcome unwritable = run_plain(home, settings);
  EXPECT_EQ(unwritable.exit_status, 1) << unwritable.err;
  EXPECT_EQ(unwritable.out, "KESTREL ERROR: Unable to determine home directory! (C:\\: Permission denied)\n");
  // Without the write bit an ordinary user could not remove entries from the folder.
  fs::permissions(home.dir().path(), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
}

TEST(Check, AGoodConfigurationPassesSilentlyAndARunThenSucceeds) {
  Home home;
  tray(home, "ONE");
  tray(home, "TWO");
  // ONE has no state file and TWO has a valid one, so both states must pass. The lower-case
  // keyword below must pass as well.
  home.write("TWO/TWO.DAT", line("B.TXT"));
  home.config({config_line("ONE"), config_line("TWO", "random")});
  Tree before = snapshot_tree(home.dir().path());
  PlainRun check = home.run_plain({"--check"});
  EXPECT_EQ(check.exit_status, 0) << check.out;
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "");
  EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
  // Comes last because a run changes the tree. It shows that the silence of --check was justified.
  EXPECT_EQ(home.run_plain().exit_status, 0);
}

// The copy command's limit is the run's: 124 characters pass, 125 do not,
// for each slide. COPY /Y /V C:\T\B.TXT C:\NNN...N.TXT > NUL: "COPY /Y /V ",
// the slide, a blank, C:\ and the destination's name, " > NUL".
TEST(Check, ACopyCommandOf124CharactersPassesAndOf125IsReported) {
  // The fixed parts take 31 characters, the second term being the 10 of C:\T\A.TXT, and .TXT takes
  // 4 more. A length of 124 gives 89 N's and 125 gives 90. A length below 35 would wrap around, as
  // the type is unsigned.
  auto destination = [](size_t length) { return std::string(length - (11 + 10 + 1 + 3 + 6) - 4, 'N') + ".TXT"; };
  struct Case {
    size_t length;
    int status;
    std::string out;
  } cases[] = {
      {124, 0, ""},
      {125, 1,
       "KESTREL ERROR: Error updating destination file! (C:\\T\\A.TRY: C:\\T\\A.TXT to C:\\" + destination(125) +
           ")\n"
           "KESTREL ERROR: Error updating destination file! (C:\\T\\A.TRY: C:\\T\\B.TXT to C:\\" +
           destination(125) + ")\n"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.length) + " characters");
    Home home;
    // Both slide names have five characters, so one destination puts both commands at the same
    // length.
    home.tray("T/A.TRY", "C:\\" + destination(k.length), {"A.TXT, first", "B.TXT, second"});
    // This makes B.TXT the next slide, yet the case of 125 expects A.TXT in the report too: every
    // slide is measured, not just the one a run would copy next.
    home.write("T/A.DAT", line("A.TXT"));
    home.write(destination(k.length), "old\n");
    home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
    PlainRun check = home.run_plain({"--check"});
    EXPECT_EQ(check.exit_status, k.status);
    EXPECT_EQ(check.out, k.out);
    EXPECT_EQ(check.err, "");
  }
}

TEST(Check, AConfigurationThatCannotBeReadIsTheOneProblem) {
  Home home;
  PlainRun run = home.run_plain({"--check"});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, home.at_home("KESTREL ERROR: Could not open KESTREL.CFG! (KESTREL.CFG, host path @/KESTREL.CFG)\n"));
  // The home never held a file, so an empty folder is proof enough that nothing was written, and
  // no snapshot is needed.
  EXPECT_TRUE(std::filesystem::is_empty(home.dir().path()));
}

TEST(Status, FollowsTheRunsAndChangesNothing) {
  Home home;
  tray(home, "LIN");
  tray(home, "RND");
  home.config({config_line("LIN"), config_line("RND", "RANDOM")});
  // Takes a new snapshot on each call because the runs in between change the tree. Its own checks
  // do not stop the test; the listing is returned for the caller to compare.
  auto status = [&] {
    Tree before = snapshot_tree(home.dir().path());
    PlainRun run = home.run_plain({"--status"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
    return run.out;
  };
  // The line of a random tray names no next slide, only that of a linear one does.
  EXPECT_EQ(status(),
            "C:\\LIN\\LIN.TRY: linear, no state file yet, next A.TXT, to C:\\OUT\\LIN.TXT\n"
            "C:\\RND\\RND.TRY: random, no state file yet, to C:\\OUT\\RND.TXT\n");
  // The first run shows A.TXT, so B.TXT is next; the second shows B.TXT, and C.TXT is next; after
  // the third the tray wraps round to A.TXT.
  for (const char* next : {"B.TXT", "C.TXT", "A.TXT"}) {
    ASSERT_EQ(home.run_plain().exit_status, 0);
    // "slide " is six characters long and the name after it five.
    std::string shown = home.read("OUT/LIN.TXT").substr(6, 5);  // "slide A.TXT\n"
    // Which slide the random tray took cannot be foreseen, so the expected name is read back from
    // its state file, less the two characters of CR LF.
    std::string random = home.read("RND/RND.DAT");
    EXPECT_EQ(status(), "C:\\LIN\\LIN.TRY: linear, last " + shown + ", next " + next + ", to C:\\OUT\\LIN.TXT\n" +
                            "C:\\RND\\RND.TRY: random, last " + random.substr(0, random.size() - 2) +
                            ", to C:\\OUT\\RND.TXT\n");
  }
}

// What comes next where the state file holds no slide's name: after one
// blank, the first slide; without a state file, the first slide too, also
// when the tray listed before it has a state file of its own.
TEST(Status, TheNextSlideOfATrayWithoutALastOne) {
  Home home;
  tray(home, "BLANK");
  tray(home, "HAS");
  tray(home, "NONE");
  home.write("BLANK/BLANK.DAT", line(" "));
  // HAS stands between the other two on purpose: if its B.TXT carried over to NONE, that tray's
  // next slide would be listed as C.TXT.
  home.write("HAS/HAS.DAT", line("B.TXT"));
  home.config({config_line("BLANK"), config_line("HAS"), config_line("NONE")});
  PlainRun run = home.run_plain({"--status"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The blank is shown as the last slide's name, which is why two spaces come before the comma.
  EXPECT_EQ(run.out,
            "C:\\BLANK\\BLANK.TRY: linear, last  , next A.TXT, to C:\\OUT\\BLANK.TXT\n"
            "C:\\HAS\\HAS.TRY: linear, last B.TXT, next C.TXT, to C:\\OUT\\HAS.TXT\n"
            "C:\\NONE\\NONE.TRY: linear, no state file yet, next A.TXT, to C:\\OUT\\NONE.TXT\n");
  // A run goes on as the listing said.
  ASSERT_EQ(home.run_plain().exit_status, 0);
  EXPECT_EQ(home.read("OUT/BLANK.TXT"), "slide A.TXT\n");
  EXPECT_EQ(home.read("OUT/HAS.TXT"), "slide C.TXT\n");
  EXPECT_EQ(home.read("OUT/NONE.TXT"), "slide A.TXT\n");
}

TEST(Status, ATrayThatCannotBeListedIsReportedAndTheOthersListed) {
  Home home;
  tray(home, "LIN");
  home.write("LIN/LIN.DAT", line("GONE.TXT"));
  home.config({Home::config_line("LINEAR", "C:\\NONE\\NONE.TRY"), config_line("LIN")});
  PlainRun run = home.run_plain({"--status"});
  EXPECT_EQ(run.exit_status, 1);
  // A tray that can be read keeps its line even when its state file names an unknown slide: the
  // next slide is "none" and the problem goes to standard error. The tray that cannot be opened
  // gets no line.
  EXPECT_EQ(run.out, "C:\\LIN\\LIN.TRY: linear, last GONE.TXT, next none, to C:\\OUT\\LIN.TXT\n");
  EXPECT_EQ(run.err,
            home.at_home("KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:1: C:\\NONE\\NONE.TRY, "
                         "host path @/NONE/NONE.TRY)\n"
                         "KESTREL ERROR: Error setting new slide file! (C:\\LIN\\LIN.DAT:1: GONE.TXT)\n"));

  // A configuration that is there but empty has a message of its own, unlike one that is missing.
  Home empty;
  empty.write("KESTREL.CFG", "");
  PlainRun unread = empty.run_plain({"--status"});
  EXPECT_EQ(unread.exit_status, 1);
  EXPECT_EQ(unread.out, "");
  EXPECT_EQ(unread.err, empty.at_home("KESTREL ERROR: Error determining the number of slide trays! (KESTREL.CFG, "
                                      "host path @/KESTREL.CFG)\n"));
}

// A state file that is there but is no file to read (a named pipe, a link to
// /dev/zero, a folder) ends a run with the open's message, at once, and
// --check and --status report it in the same words.
TEST(Check, AStateFileThatIsNoFileIsReportedAsTheRunReportsIt) {
  struct Case {
    const char* what;
    // Returns void because ASSERT_EQ leaves the function it stands in with a plain return. A
    // failed assertion therefore ends only this step, not the test around it.
    std::function<void(Home&)> make;
  } cases[] = {
      {"a named pipe", [](Home& h) { ASSERT_EQ(mkfifo(h.path("T/T.DAT").c_str(), 0666), 0); }},
      {"a link to /dev/zero", [](Home& h) { ASSERT_EQ(symlink("/dev/zero", h.path("T/T.DAT").c_str()), 0); }},
      {"a folder", [](Home& h) { h.dir().mkdir("T/T.DAT"); }},
  };
  // A plain read would not end for two of these: opening a pipe waits for a writer, and /dev/zero
  // has no end.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Home home;
    tray(home, "T");
    home.config({config_line("T")});
    c.make(home);
    // Taken once the odd state file is in place. The comparison at the end of the loop covers all
    // three calls, so the failed run must leave the tree alone too.
    Tree before = snapshot_tree(home.dir().path());
    PlainRun run = home.run_plain({}, "", 10);
    EXPECT_EQ(run.exit_status, 1);
    // Only the start is fixed here, for all three cases. The comparisons below then hold --check
    // and --status to the run's full text.
    EXPECT_TRUE(run.err.starts_with("KESTREL ERROR: Error opening DAT file! (C:\\T\\T.DAT")) << run.err;
    EXPECT_EQ(run.out, "");
    PlainRun check = home.run_plain({"--check"}, "", 10);
    EXPECT_EQ(check.exit_status, 1);
    EXPECT_EQ(check.out, run.err);
    PlainRun status = home.run_plain({"--status"}, "", 10);
    EXPECT_EQ(status.exit_status, 1);
    EXPECT_EQ(status.err, run.err);
    EXPECT_EQ(changed_paths(before, snapshot_tree(home.dir().path())), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kestrel::test
