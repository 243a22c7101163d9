// Text from the files on a terminal or in a log: names and lines that hold
// escape sequences reach standard error and standard output as escapes
// ("\x1b"), never as the bytes a terminal would act on, and a line of
// megabytes shows its start only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "home.h"
#include "runs.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

std::string line(const std::string& text) { return text + "\r\n"; }

// Retitles the window and clears the screen, were it written as it is.
const std::string kHostile = "A\x1b]0;PWNED\x07\x1b[2J.TXT";
const std::string kShown = "A\\x1b]0;PWNED\\x07\\x1b[2J.TXT";

// No byte a terminal acts on: no C0 code but the line end, no DEL.
void expect_no_controls(const std::string& what, const std::string& text) {
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    EXPECT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f)
        << what << " holds byte " << static_cast<int>(byte) << ": " << text;
  }
}

// The usual home with the hostile slide: C:\T\A.TRY, slides B.TXT and the
// hostile one, the state file naming B.TXT, the destination C:\O.TXT.
void hostile_home(Home& h, bool slide_exists) {
  h.tray("T/A.TRY", "C:\\O.TXT", {"B.TXT, b", kHostile + ", hostile"});
  if (!slide_exists) std::filesystem::remove(h.path("T/" + kHostile));
  h.write("T/A.DAT", line("B.TXT"));
  h.write("O.TXT", "old\n");
  h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
}

TEST(HostileText, ASlideNameOfEscapeSequencesIsShownAsEscapesEverywhereOffTheScreen) {
  {
    SCOPED_TRACE("a run: the message on standard error");
    Home home;
    hostile_home(home, false);
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "KESTREL ERROR: A specified slide could not be found! (C:\\T\\A.TRY:3: " + kShown +
                           ", host path " + home.path("T/") + kShown + ")\n");
    expect_no_controls("standard error", run.err);
  }
  {
    SCOPED_TRACE("--check: the report on standard output");
    Home home;
    hostile_home(home, false);
    PlainRun run = home.run_plain({"--check"});
    EXPECT_EQ(run.exit_status, 1);
    // The missing slide, and a copy command that could never be quoted.
    EXPECT_EQ(run.out, "KESTREL ERROR: A specified slide could not be found! (C:\\T\\A.TRY:3: " + kShown +
                           ", host path " + home.path("T/") + kShown + ")\n"
                       "KESTREL ERROR: Error updating destination file! (C:\\T\\A.TRY: C:\\T\\" + kShown +
                           " to C:\\O.TXT)\n");
    expect_no_controls("standard output", run.out);
  }
  {
    SCOPED_TRACE("--status: the listing names the slide that comes next");
    Home home;
    hostile_home(home, true);
    PlainRun run = home.run_plain({"--status"});
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(run.out, "C:\\T\\A.TRY: linear, last B.TXT, next " + kShown + ", to C:\\O.TXT\n");
    expect_no_controls("standard output", run.out);
  }
  {
    // A name with a control character cannot be quoted in the copy command.
    SCOPED_TRACE("a run that chooses it: the copy is refused");
    Home home;
    hostile_home(home, true);
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "KESTREL ERROR: Error updating destination file! (C:\\T\\A.TRY: C:\\T\\" + kShown +
                           " to C:\\O.TXT)\n");
    expect_no_controls("standard error", run.err);
    EXPECT_EQ(home.read("O.TXT"), "old\n");
  }
}

TEST(HostileText, TheUnhandledFailureReportAndTheCommandLineAreEscapedToo) {
  {
    SCOPED_TRACE("a state file that cannot be created, named with ESC");
    Home home;
    home.tray("T/A\x1b[2J.TRY", "C:\\O.TXT", {"B.TXT, b", "C.TXT, c"});
    home.write("O.TXT", "old\n");
    home.config({Home::config_line("LINEAR", "C:\\T\\A\x1b[2J.TRY")});
    std::filesystem::permissions(home.dir().path(), std::filesystem::perms::all);
    // No one may create the state file: not "nobody", whom root's run steps
    // down to, nor an ordinary user, whose run stays that user.
    std::filesystem::permissions(home.path("T"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::group_exec |
                                                     std::filesystem::perms::others_read |
                                                     std::filesystem::perms::others_exec);
    RunSettings settings;
    settings.unprivileged = true;
    Outcome run = run_plain(home, settings);
    EXPECT_EQ(run.exit_status, 3) << run.err << run.out;
    EXPECT_NE(run.out.find("Unhandled failure while creating the state file C:\\T\\A\\x1b[2J.DAT: "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  }
  {
    SCOPED_TRACE("an unknown option");
    Home home;
    PlainRun run = home.run_plain({"--bogus\x1b[2J"});
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "kestrel: unrecognized option '--bogus\\x1b[2J'\n");
    expect_no_controls("standard error", run.err);
  }
  {
    SCOPED_TRACE("a drive table entry");
    Home home;
    home.set_environment("KESTREL_DRIVES=D=/nowhere\x1b[2J\x9b" "2J");
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_NE(run.err.find("'D=/nowhere\\x1b[2J\\x9b2J'"), std::string::npos) << run.err;
    expect_no_controls("standard error", run.err);
  }
}

// A state file line of 10 MB is no slide of the tray: the message, and the
// --status listing, show its first 200 characters and a mark.
TEST(HostileText, ALineOfMegabytesShowsItsStartOnly) {
  Home home;
  home.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, a", "B.TXT, b"});
  home.write("T/A.DAT", std::string(10'000'000, 'A') + "\r\n");
  home.write("O.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  const std::string shown = std::string(200, 'A') + "...";
  const std::string message = "KESTREL ERROR: Error setting new slide file! (C:\\T\\A.DAT:1: " + shown + ")\n";

  PlainRun run = home.run_plain();
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.err, message);
  PlainRun check = home.run_plain({"--check"});
  EXPECT_EQ(check.out, message);
  PlainRun status = home.run_plain({"--status"});
  EXPECT_EQ(status.out, "C:\\T\\A.TRY: linear, last " + shown + ", next none, to C:\\O.TXT\n");
  EXPECT_EQ(status.err, message);
}

}  // namespace
}  // namespace kestrel::test
