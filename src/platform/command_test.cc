// run_command and the process runner, with stand-in interpreters and with
// the real kestrel-command.
#include "platform/command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "platform/failure.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

// Checks the length limit with a runner that only records lines, then drives real child processes
// through a fixture. The fixture makes a scratch folder drive C: and the working directory, and
// each test picks its interpreter through COMSPEC before it runs a line. Results are read from the
// returned status, the screen's rows and the files left in the scratch folder.
class Recorder : public CommandRunner {
 public:
  int run(std::string_view line) override {
    lines.emplace_back(line);
    return 5;
  }
  std::vector<std::string> lines;
};

TEST(RunCommand, LinesOfUpTo124CharactersPass) {
  Recorder recorder;
  EXPECT_EQ(run_command(recorder, std::string(124, 'x')), 5);
  // An empty line is not refused: it reaches the runner like any other.
  EXPECT_EQ(run_command(recorder, ""), 5);
  EXPECT_THROW(run_command(recorder, std::string(125, 'x')), Failure);
  EXPECT_THROW(run_command(recorder, std::string(4000, 'x')), Failure);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{std::string(124, 'x'), ""}));
}

// Each test sets COMSPEC to a DOS path; drive D: holds the build folder.
class ProcessRunner : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("KESTREL_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    // The interpreter learns the same drive table from the environment.
    std::string table = "C=" + c.path() + ";D=" + build;
    setenv("KESTREL_DRIVES", table.c_str(), 1);
    drives_ = std::make_unique<Drives>(table, c.path());
    runner = make_process_runner(*drives_, screen);
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    unsetenv("KESTREL_DRIVES");
  }
  void comspec(const char* dos) { setenv("COMSPEC", dos, 1); }

  // Order matters: wd needs c's path, and runner, declared last, is destroyed before the screen
  // and drives it refers to.
  ScratchDir c;
  WorkingDirectory wd{c.path()};
  Screen screen;
  std::unique_ptr<Drives> drives_;
  std::unique_ptr<CommandRunner> runner;
};

TEST_F(ProcessRunner, InterpreterThatCannotStartIsAFailure) {
  c.write("PLAIN.COM", "not a program");
  chmod((c / "PLAIN.COM").c_str(), 0644);
  c.mkdir("FOLDER.COM");
  // In turn: a missing file, a file without execute permission, a folder, and a drive that is not
  // in the table.
  for (const char* dos : {"C:\\NOWHERE\\COMMAND.COM", "C:\\PLAIN.COM", "C:\\FOLDER.COM", "Q:\\COMMAND.COM"}) {
    comspec(dos);
    EXPECT_THROW(run_command(*runner, "DIR"), Failure) << dos;
  }
}

TEST_F(ProcessRunner, PassesSlashCAndTheLineAndReturnsTheStatus) {
  // The script prints its argument count first, so the leading 2 shows that the whole line, blanks
  // and quotes included, arrived as one argument after /C.
  c.write("SHOWARGS.COM", "#!/bin/sh\necho \"$#|$1|$2\"\necho to-stderr >&2\nexit 7\n");
  chmod((c / "SHOWARGS.COM").c_str(), 0755);
  comspec("c:\\showargs.com");
  screen.move_cursor(3, 1);
  EXPECT_EQ(run_command(*runner, "COPY /Y \"A B\" > NUL"), 7);
  EXPECT_EQ(screen.row_text(3), "2|/C|COPY /Y \"A B\" > NUL");
  EXPECT_EQ(screen.row_text(4), "to-stderr");
}

TEST_F(ProcessRunner, BundledInterpreterOutputLandsAtTheCursor) {
  comspec("D:\\KESTREL-COMMAND");
  screen.set_colours(14, 1);
  screen.move_cursor(10, 20);
  EXPECT_EQ(run_command(*runner, "\x9E-GUARD.COM"), 1);
  EXPECT_EQ(screen.row_text(10), std::string(19, ' ') + "Bad command or file name");
  // Background 1 in the high four bits and foreground 14 in the low four give 0x1E.
  EXPECT_EQ(screen.cell(10, 20).attr, 0x1E);
  EXPECT_EQ(screen.cursor_row(), 11);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_F(ProcessRunner, BundledInterpreterTakesA124CharacterLine) {
  comspec("D:\\kestrel-command");
  c.write("SLIDE.GIF", "slide");
  // The fixed text takes 37 characters, 27 before the run of N and 10 after it, which leaves 87
  // for the name.
  std::string line = "COPY /Y /V C:\\SLIDE.GIF C:\\" + std::string(124 - 37, 'N') + ".GIF > NUL";
  ASSERT_EQ(line.size(), 124u);
  EXPECT_EQ(run_command(*runner, line), 0);
  EXPECT_EQ(c.read(std::string(124 - 37, 'N') + ".GIF"), "slide");
  // One more blank makes 125 characters, so the length check throws before an interpreter starts.
  EXPECT_THROW(run_command(*runner, line + " "), Failure);
}

TEST_F(ProcessRunner, ListingCommandWritesTheScratchFile) {
  comspec("D:\\KESTREL-COMMAND");
  c.mkdir("Home");
  // The host working directory moves too, so the child starts in Home and its relative ~DIR.TMP
  // lands there.
  drives_->change_directory("C:\\HOME");
  EXPECT_EQ(run_command(*runner, "DIR *. > ~DIR.TMP"), 0);  // "." and ".." match
  EXPECT_EQ(screen.row_text(1), "");
  std::string listing = c.read("Home/~DIR.TMP");
  EXPECT_NE(listing.find("\r\n Directory of C:\\Home\r\n"), std::string::npos) << listing;
}

TEST(BundledInterpreter, SitsBesideTheRunningProgram) {
  std::string path = bundled_interpreter_path();
  EXPECT_EQ(std::filesystem::path(path).filename(), "kestrel-command");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace kestrel
