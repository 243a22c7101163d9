// The command line: every option, the help and version texts, what a
// mistyped line gets, and output that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <sys/wait.h>

#include "home.h"
#include "support/interpreter_process.h"

namespace kestrel::test {
namespace {

// Runs the built programs with real command lines and checks their exit status, standard output
// and standard error. Each test makes its own Home, so no files pass between tests, while the runs
// inside one test share its folder. Standard error is compared whole, so an extra line fails as
// well. first_line keeps the newline, so its result can end an expected text; a text without a
// newline gives an empty string, because npos + 1 wraps to 0.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

// What standard output has to hold. Every case with status 2 in the table below expects kNothing,
// since its complaint goes to standard error.
enum class Shows { kHelp, kVersion, kNothing };

TEST(Options, EachOptionAndEachMistake) {
  struct Case {
    std::vector<std::string> args;
    int status;
    Shows out;
    std::string message;  // the first line on standard error, "" for none
  } cases[] = {
      {{"--help"}, 0, Shows::kHelp, ""},
      {{"-h"}, 0, Shows::kHelp, ""},
      {{"--hel"}, 0, Shows::kHelp, ""},  // a prefix that names one option
      {{"--version"}, 0, Shows::kVersion, ""},
      {{"-V"}, 0, Shows::kVersion, ""},
      // --help wins over whatever else the line asks for.
      {{"--version", "--help"}, 0, Shows::kHelp, ""},
      {{"-Vh"}, 0, Shows::kHelp, ""},
      {{"-qh"}, 0, Shows::kHelp, ""},
      {{"--quiet=1"}, 2, Shows::kNothing, "kestrel: option '--quiet' doesn't allow an argument"},
      {{"--bogus"}, 2, Shows::kNothing, "kestrel: unrecognized option '--bogus'"},
      {{"--bogus=1"}, 2, Shows::kNothing, "kestrel: unrecognized option '--bogus'"},
      {{"-x"}, 2, Shows::kNothing, "kestrel: invalid option -- 'x'"},
      {{"-hx"}, 0, Shows::kHelp, ""},
      {{"-xh"}, 0, Shows::kHelp, ""},
      {{"--help", "--bogus"}, 0, Shows::kHelp, ""},
      {{"--bogus", "--help"}, 0, Shows::kHelp, ""},
      {{"--bogus", "--version"}, 0, Shows::kVersion, ""},
      {{"--wait-limit", "--he"}, 2, Shows::kNothing, "kestrel: --wait-limit takes a whole number of seconds, not '--he'"},
      {{"--help=yes"}, 2, Shows::kNothing, "kestrel: option '--help' doesn't allow an argument"},
      {{"--check", "--status"}, 2, Shows::kNothing, "kestrel: --check and --status cannot be used together"},
      {{"--check=all"}, 2, Shows::kNothing, "kestrel: option '--check' doesn't allow an argument"},
      {{"--status", "HOME"}, 2, Shows::kNothing, "kestrel: unexpected argument 'HOME'"},
      {{"--check", "--help"}, 0, Shows::kHelp, ""},
      {{"HOME"}, 2, Shows::kNothing, "kestrel: unexpected argument 'HOME'"},
      {{"--help", "HOME"}, 0, Shows::kHelp, ""},
      {{"HOME", "--help"}, 0, Shows::kHelp, ""},  // an operand ends the options, but not for --help
      {{"HOME", "-V"}, 0, Shows::kVersion, ""},
      {{"HOME", "--", "--help"}, 2, Shows::kNothing, "kestrel: unexpected argument 'HOME'"},
      {{"--", "HOME", "--help"}, 2, Shows::kNothing, "kestrel: unexpected argument 'HOME'"},
      {{"--", "--help"}, 2, Shows::kNothing, "kestrel: unexpected argument '--help'"},
      {{"-"}, 2, Shows::kNothing, "kestrel: unexpected argument '-'"},
      {{"--wait-limit"}, 2, Shows::kNothing, "kestrel: option '--wait-limit' requires an argument"},
      {{"--wait-limit=", "--help"}, 0, Shows::kHelp, ""},
      {{"--wait-limit="}, 2, Shows::kNothing, "kestrel: --wait-limit takes a whole number of seconds, not ''"},
      {{"--wait-limit=-1"}, 2, Shows::kNothing, "kestrel: --wait-limit takes a whole number of seconds, not '-1'"},
      {{"--wait=1.5"}, 2, Shows::kNothing, "kestrel: --wait-limit takes a whole number of seconds, not '1.5'"},
      {{"--wait-limit", "1e3"}, 2, Shows::kNothing, "kestrel: --wait-limit takes a whole number of seconds, not '1e3'"},
      {{"--wait-limit=9999999999"}, 2, Shows::kNothing,
       "kestrel: --wait-limit takes at most nine digits (999999999 seconds, more than 31 years), not '9999999999'"},
      {{"--wait-limit=1000000000"}, 2, Shows::kNothing,
       "kestrel: --wait-limit takes at most nine digits (999999999 seconds, more than 31 years), not '1000000000'"},
      {{"--wait-limit=1000000000x"}, 2, Shows::kNothing,
       "kestrel: --wait-limit takes a whole number of seconds, not '1000000000x'"},
      {{"--wait-limit=5", "--help"}, 0, Shows::kHelp, ""},
      {{"--user="}, 2, Shows::kNothing, "kestrel: --user takes a user name or number"},
  };
  // All the cases share this folder, and no tray or configuration is put in it. A case that left a
  // file behind would fail the emptiness check in its own round and in the later ones.
  Home home;
  // The program's own output is the reference for the table, so -h has to match --help byte for
  // byte. The assertions stop the test on a bad reference; against an empty help text the
  // comparisons would prove nothing.
  std::string help = home.run_plain({"--help"}).out;
  ASSERT_TRUE(help.starts_with("usage: kestrel [-")) << help;
  std::string version = home.run_plain({"--version"}).out;
  ASSERT_TRUE(version.starts_with("kestrel ")) << version;
  // The newline in front and the blank behind tie each option to the start of its own help line,
  // so a mention inside a sentence does not count.
  for (const char* line : {"\n  -h, --help ", "\n  -V, --version ", "\n      --check ", "\n      --status ",
                           "\n      --wait-limit=SECONDS ", "\n      --user=NAME ", "\n  -q, --quiet "})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  // end - start leaves the newline out, so a line of 80 bytes passes and one of 81 fails.
  for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
    EXPECT_LE(end - start, 80u) << "fits an 80-column terminal: " << help.substr(start, end - start);
  EXPECT_NE(help.find("KESTREL_DRIVES"), std::string::npos);
  EXPECT_NE(help.find("Exit status"), std::string::npos);

  for (const Case& c : cases) {
    std::string name;
    for (const auto& a : c.args) name += a + " ";
    SCOPED_TRACE(name);
    PlainRun run = home.run_plain(c.args);
    EXPECT_EQ(run.exit_status, c.status);
    switch (c.out) {
      case Shows::kHelp:
        EXPECT_EQ(run.out, help);
        break;
      case Shows::kVersion:
        EXPECT_EQ(run.out, version);
        break;
      case Shows::kNothing:
        EXPECT_EQ(run.out, "");
        break;
    }
    // For -x, standard error has to be "kestrel: invalid option -- 'x'", a newline, then the usage
    // line. Only the message gets a newline added, as first_line brings its own.
    if (c.message.empty())
      EXPECT_EQ(run.err, "");
    else  // the message, then the usage line, which --help begins with
      EXPECT_EQ(run.err, c.message + "\n" + first_line(help));
    // Nothing ran: the empty folder is left as it was, and no screen is drawn.
    EXPECT_TRUE(std::filesystem::is_empty(home.dir().path()));
  }
}

// Nine digits are the most a wait limit has, and they are taken.
TEST(Options, TheLongestWaitLimitIsTaken) {
  Home home;
  // With no state file the tray starts at its first slide, so finding slide A.TXT in O.TXT shows
  // that the run went on to rotate the tray after accepting the limit.
  home.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, a", "B.TXT, b"});
  home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  PlainRun run = home.run_plain({"--wait-limit=999999999"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(home.read("O.TXT"), "slide A.TXT\n");
}

// Both programs print the version of the top entry of debian/changelog, which
// is the package's version, then the same copyright and licence lines.
TEST(Options, VersionIsTheChangelogsAndNamesTheLicence) {
  std::ifstream changelog(KESTREL_CHANGELOG);
  std::string top;
  std::getline(changelog, top);
  std::smatch entry;
  // From a top line beginning "kestrel (1.2-1) " the group captures 1.2-1. A changelog that cannot
  // be opened leaves top empty and fails here.
  ASSERT_TRUE(std::regex_search(top, entry, std::regex("^kestrel \\(([^) ]+)\\) "))) << top;
  // Hides the function of the same name inside this test. It leaves the program name out, so the
  // first lines of both programs can be built from it.
  std::string first_line = entry[1].str() + "\n";

  Home home;
  PlainRun run = home.run_plain({"--version"});
  EXPECT_EQ(run.exit_status, 0);
  ASSERT_TRUE(run.out.starts_with("kestrel " + first_line)) << run.out;
  // Kept to be compared whole with the interpreter's output below, which may differ only in the
  // name at the front.
  std::string notice = run.out.substr(run.out.find('\n') + 1);
  EXPECT_NE(notice.find("Copyright (c) 2026 the kestrel developers\n"), std::string::npos) << notice;
  EXPECT_NE(notice.find("MIT License"), std::string::npos) << notice;

  InterpreterOptions options;
  options.cwd = home.dir().path();
  options.argv = {"--version"};
  InterpreterResult command = run_interpreter("", options);
  EXPECT_EQ(command.status, 0);
  EXPECT_EQ(command.err, "");
  EXPECT_EQ(command.out, "kestrel-command " + first_line + notice);
}

// /dev/full opens like a file, but writing to it fails with ENOSPC, so the program has to notice
// the failure when it writes or flushes. Status 1 keeps this apart from the 2 of a mistyped line.
TEST(Options, HelpAndVersionFailWhenTheirOutputCannotBeWritten) {
  Home home;
  for (const char* option : {"--help", "--version"}) {
    PlainRun run = home.run_plain({option}, "/dev/full");
    EXPECT_EQ(run.exit_status, 1) << option;
    EXPECT_EQ(run.err, "kestrel: write error: No space left on device\n") << option;
  }
}

// --check and --status report through standard output; a report that
// cannot be written there fails as --help does, whatever the check found.
TEST(Options, CheckAndStatusFailWhenTheirReportCannotBeWritten) {
  Home home;
  home.tray("t/T.TRY", "C:\\OUT.TXT", {"A.TXT,a", "B.TXT,b"});
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
  // A run with working output comes first, to prove that the tray and configuration are good
  // before the output is made to fail.
  ASSERT_EQ(home.run_plain({"--status"}).out, "C:\\T\\T.TRY: linear, no state file yet, next A.TXT, to C:\\OUT.TXT\n");
  struct Case {
    std::vector<std::string> args;
    std::string out_file;
    std::string error;
  } cases[] = {
      {{"--status"}, "/dev/full", "No space left on device"},
      {{"--status"}, kClosedOutput, "Bad file descriptor"},
      {{"--check"}, "/dev/full", "No space left on device"},
      {{"--check"}, kClosedOutput, "Bad file descriptor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " > " + c.out_file);
    // --check writes only what it finds, so its case has a problem to report.
    bool check = c.args.front() == "--check";
    home.config({Home::config_line("LINEAR", check ? "C:\\NONE\\NONE.TRY" : "C:\\T\\T.TRY")});
    PlainRun run = home.run_plain(c.args, c.out_file);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.err, "kestrel: write error: " + c.error + "\n");
    // T.DAT is the state file of T.TRY; its absence shows that the tray was not rotated.
    EXPECT_FALSE(home.exists("t/T.DAT"));
  }
  // A check that finds nothing writes nothing, so nothing can fail.
  home.config({Home::config_line("LINEAR", "C:\\T\\T.TRY")});
  PlainRun clean = home.run_plain({"--check"}, "/dev/full");
  EXPECT_EQ(clean.exit_status, 0);
  EXPECT_EQ(clean.err, "");
}

// kestrel-command answers --help and --version as kestrel does; without /C it
// still names its usage and fails.
TEST(Options, TheInterpreterHasAHelpAndAVersion) {
  Home home;
  // Starts the interpreter through the shell. args goes into the command unquoted, so the shell
  // splits it into words and an empty string passes no argument at all.
  auto run = [&](const std::string& args, std::string out = {}) {
    if (out.empty()) out = home.path("out");
    std::string err = home.path("err");
    // Emptied on each call because a run sent to /dev/full leaves this file alone, and the read
    // below would otherwise return an earlier run's text. The shell's redirection truncates err by
    // itself.
    home.write("out", "");
    int status = std::system((home.build_dir() + "/kestrel-command " + args + " >" + out + " 2>" + err).c_str());
    PlainRun r;
    // WEXITSTATUS has a meaning only if WIFEXITED holds; -1 stands for any other end and matches
    // no status expected here.
    r.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = home.read("out");
    r.err = home.read("err");
    return r;
  };
  for (const char* help : {"--help", "-h"}) {
    PlainRun shown = run(help);
    EXPECT_EQ(shown.exit_status, 0) << help;
    EXPECT_TRUE(shown.out.starts_with("usage: kestrel-command /C command-line\n\n")) << shown.out;
    EXPECT_NE(shown.out.find("KESTREL_DRIVES"), std::string::npos);
    EXPECT_EQ(shown.err, "");
  }
  for (const char* version : {"--version", "-V"}) {
    PlainRun shown = run(version);
    EXPECT_EQ(shown.exit_status, 0) << version;
    // Takes a version of two or three numbers, such as 1.4 or 1.4.2, with the newline directly
    // after it.
    EXPECT_TRUE(std::regex_search(shown.out, std::regex("^kestrel-command [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))) << shown.out;
  }
  PlainRun full = run("--help", "/dev/full");
  EXPECT_EQ(full.exit_status, 1);
  EXPECT_EQ(full.err, "kestrel-command: write error: No space left on device\n");
  PlainRun bare = run("");
  EXPECT_EQ(bare.exit_status, 1);
  EXPECT_EQ(bare.err, "usage: kestrel-command /C command-line\n");
}

// A user that cannot be acted as ends the run before anything is read.
TEST(Options, AUserThatCannotBeActedAsIsRefusedBeforeAnythingIsRead) {
  Home home;
  // The folder has no KESTREL.CFG, which by itself ends a run with status 1. Status 2 and this
  // message show that the user was looked at first.
  PlainRun unknown = home.run_plain({"--user=no-such-user-here"});
  EXPECT_EQ(unknown.exit_status, 2);
  EXPECT_EQ(unknown.err, "kestrel: --user=no-such-user-here: no user named 'no-such-user-here'\n");
  EXPECT_FALSE(home.exists("~DIR.TMP"));
  // Root may act as another user, so the refusal below can be expected only from an ordinary one.
  if (geteuid() == 0) return;
  PlainRun other = home.run_plain({"--user=0"});
  EXPECT_EQ(other.exit_status, 2);
  EXPECT_EQ(other.err, "kestrel: --user=0: only root may act as another user\n");
}

}  // namespace
}  // namespace kestrel::test
