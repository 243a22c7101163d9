// run_command and the process runner, with stand-in interpreters and with
// the real kestrel-command.
#include "interpreter/process_runner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>

#include "host/failure.h"
#include "support/scratch_dir.h"

namespace kestrel {
namespace {

using test::ScratchDir;
using test::WorkingDirectory;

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
  EXPECT_EQ(run_command(recorder, ""), 5);
  EXPECT_THROW(run_command(recorder, std::string(125, 'x')), Failure);
  EXPECT_THROW(run_command(recorder, std::string(4000, 'x')), Failure);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{std::string(124, 'x'), ""}));
}

std::string build_dir() {
  const char* build = std::getenv("KESTREL_BUILD_DIR");
  return build ? build : ".";
}

// Each test sets COMSPEC to a DOS path; drive D: holds the build folder. Every
// test runs twice: with the build's kestrel-command as the bundled
// interpreter, which then runs inside the test, and without one, so that it
// is started as a process.
class ProcessRunner : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The interpreter learns the same drive table from the environment.
    std::string table = "C=" + c.path() + ";D=" + build_dir();
    setenv("KESTREL_DRIVES", table.c_str(), 1);
    drives_ = std::make_unique<Drives>(table, c.path());
    runner = make_process_runner(*drives_, screen, env, GetParam() ? build_dir() + "/kestrel-command" : "");
  }
  void TearDown() override {
    unsetenv("COMSPEC");
    unsetenv("KESTREL_DRIVES");
  }
  void comspec(const char* dos) { env.set("COMSPEC", dos); }

  Environment env = Environment::of_this_process();
  ScratchDir c;
  WorkingDirectory wd{c.path()};
  Screen screen;
  std::unique_ptr<Drives> drives_;
  std::unique_ptr<CommandRunner> runner;
};

INSTANTIATE_TEST_SUITE_P(InsideAndAsAProcess, ProcessRunner, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Inside" : "Process"; });

TEST_P(ProcessRunner, InterpreterThatCannotStartIsAFailure) {
  c.write("PLAIN.COM", "not a program");
  chmod((c / "PLAIN.COM").c_str(), 0644);
  c.mkdir("FOLDER.COM");
  for (const char* dos : {"C:\\NOWHERE\\COMMAND.COM", "C:\\PLAIN.COM", "C:\\FOLDER.COM", "Q:\\COMMAND.COM"}) {
    comspec(dos);
    EXPECT_THROW(run_command(*runner, "DIR"), Failure) << dos;
  }
}

TEST_P(ProcessRunner, PassesSlashCAndTheLineAndReturnsTheStatus) {
  c.write("SHOWARGS.COM", "#!/bin/sh\necho \"$#|$1|$2\"\necho to-stderr >&2\nexit 7\n");
  chmod((c / "SHOWARGS.COM").c_str(), 0755);
  comspec("c:\\showargs.com");
  screen.move_cursor(3, 1);
  EXPECT_EQ(run_command(*runner, "COPY /Y \"A B\" > NUL"), 7);
  EXPECT_EQ(screen.row_text(3), "2|/C|COPY /Y \"A B\" > NUL");
  EXPECT_EQ(screen.row_text(4), "to-stderr");
}

TEST_P(ProcessRunner, BundledInterpreterOutputLandsAtTheCursor) {
  comspec("D:\\KESTREL-COMMAND");
  screen.set_colours(14, 1);
  screen.move_cursor(10, 20);
  EXPECT_EQ(run_command(*runner, "\x9E-GUARD.COM"), 1);
  EXPECT_EQ(screen.row_text(10), std::string(19, ' ') + "Bad command or file name");
  EXPECT_EQ(screen.cell(10, 20).attr, 0x1E);
  EXPECT_EQ(screen.cursor_row(), 11);
  EXPECT_EQ(screen.cursor_column(), 1);
}

TEST_P(ProcessRunner, BundledInterpreterTakesA124CharacterLine) {
  comspec("D:\\kestrel-command");
  c.write("SLIDE.GIF", "slide");
  std::string line = "COPY /Y /V C:\\SLIDE.GIF C:\\" + std::string(124 - 37, 'N') + ".GIF > NUL";
  ASSERT_EQ(line.size(), 124u);
  EXPECT_EQ(run_command(*runner, line), 0);
  EXPECT_EQ(c.read(std::string(124 - 37, 'N') + ".GIF"), "slide");
  EXPECT_THROW(run_command(*runner, line + " "), Failure);
}

// What the interpreter read of folders between commands must not hide a
// program installed, or removed, since.
TEST_P(ProcessRunner, EachCommandSeesTheFoldersAsTheyAreNow) {
  comspec("D:\\KESTREL-COMMAND");
  c.mkdir("BIN");
  env.set("PATH", c / "BIN");
  EXPECT_EQ(run_command(*runner, "LATER.COM"), 1);
  c.write("bin/later.com", "#!/bin/sh\necho later ran\n");
  chmod((c / "bin/later.com").c_str(), 0755);
  EXPECT_EQ(run_command(*runner, "LATER.COM"), 1);  // bin is not BIN
  c.write("BIN/Later.Com", "#!/bin/sh\necho Later ran\n");
  chmod((c / "BIN/Later.Com").c_str(), 0755);
  EXPECT_EQ(run_command(*runner, "LATER.COM"), 0);
  std::filesystem::remove(c / "BIN/Later.Com");
  EXPECT_EQ(run_command(*runner, "LATER.COM"), 1);
  EXPECT_EQ(screen.row_text(1), "Bad command or file name");
  EXPECT_EQ(screen.row_text(2), "Bad command or file name");
  EXPECT_EQ(screen.row_text(3), "Later ran");
  EXPECT_EQ(screen.row_text(4), "Bad command or file name");
}

// The same for the ways a folder the search kept may change: a program made
// in the current folder, a folder of PATH that did not exist, one reached
// through a link that now leads elsewhere, one replaced by another.
TEST_P(ProcessRunner, EachCommandSeesTheWayToTheFoldersAsItIsNow) {
  comspec("D:\\KESTREL-COMMAND");
  auto program = [&](const std::string& rel, const std::string& says) {
    c.write(rel, "#!/bin/sh\necho " + says + "\n");
    chmod((c / rel).c_str(), 0755);
  };
  c.mkdir("REAL/BIN");
  c.mkdir("OTHER/BIN");
  std::filesystem::create_directory_symlink(c / "REAL", c / "LINK");
  env.set("PATH", c / "NEW/BIN:" + c / "LINK/BIN:" + c / "SWAP");
  c.mkdir("SWAP");
  std::vector<std::string> shown;
  auto run = [&](const char* line) {
    int row = static_cast<int>(shown.size()) + 1;
    screen.move_cursor(row, 1);
    int status = run_command(*runner, line);
    shown.push_back(std::to_string(status) + " " + screen.row_text(row));
  };
  for (int i = 0; i < 3; ++i) run("HERE");  // the search kept and watched
  program("here.Com", "here");
  run("HERE");
  program("OTHER/BIN/THERE.COM", "there");
  run("THERE");
  std::filesystem::remove(c / "LINK");
  std::filesystem::create_directory_symlink(c / "OTHER", c / "LINK");
  run("THERE");
  program("NEW/BIN/NEW.COM", "new");
  run("NEW");
  program("SWAPPED/SWAP.COM", "swap");
  run("SWAP");
  std::filesystem::rename(c / "SWAP", c / "OLD");
  std::filesystem::rename(c / "SWAPPED", c / "SWAP");
  run("SWAP");
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "1 Bad command or file name", "1 Bad command or file name", "1 Bad command or file name",
                       "0 here", "1 Bad command or file name", "0 there", "0 new", "1 Bad command or file name",
                       "0 swap"}));
}

TEST_P(ProcessRunner, ListingCommandWritesTheScratchFile) {
  comspec("D:\\KESTREL-COMMAND");
  c.mkdir("Home");
  drives_->change_directory("C:\\HOME");
  EXPECT_EQ(run_command(*runner, "DIR *. > ~DIR.TMP"), 0);  // "." and ".." match
  EXPECT_EQ(screen.row_text(1), "");
  std::string listing = c.read("Home/~DIR.TMP");
  EXPECT_NE(listing.find("\r\n Directory of C:\\Home\r\n"), std::string::npos) << listing;
}

// A stand-in named as the bundled interpreter shows whether a line ran inside
// the process (the line's effect) or started it (its message).
TEST(BundledInterpreter, RunsInsideTheProcessUnderAnyName) {
  ScratchDir c;
  WorkingDirectory wd{c.path()};
  c.write("FAKE.COM", "#!/bin/sh\necho started as a process\nexit 9\n");
  chmod((c / "FAKE.COM").c_str(), 0755);
  std::filesystem::create_symlink(c / "FAKE.COM", c / "LINKED.COM");
  std::filesystem::copy_file(c / "FAKE.COM", c / "COPIED.COM");
  c.write("A.TXT", "alpha");
  Drives drives("C=" + c.path(), c.path());
  Environment env = Environment::of_this_process();
  struct Case {
    std::string bundled;
    const char* comspec;
    bool inside;
  } cases[] = {
      {c / "FAKE.COM", "C:\\FAKE.COM", true},
      {c / "FAKE.COM", "c:\\linked.com", true},
      {c / "FAKE.COM", "C:\\COPIED.COM", false},
      {"", "C:\\FAKE.COM", false},
  };
  for (const auto& t : cases) {
    env.set("COMSPEC", t.comspec);
    Screen screen;
    auto runner = make_process_runner(drives, screen, env, t.bundled);
    std::filesystem::remove(c / "B.TXT");
    int status = run_command(*runner, "COPY A.TXT B.TXT");
    if (t.inside) {
      EXPECT_EQ(status, 0) << t.comspec;
      EXPECT_EQ(screen.row_text(1), "        1 file(s) copied") << t.comspec;
      EXPECT_EQ(c.read("B.TXT"), "alpha") << t.comspec;
    } else {
      EXPECT_EQ(status, 9) << t.comspec;
      EXPECT_EQ(screen.row_text(1), "started as a process") << t.comspec;
      EXPECT_FALSE(c.exists("B.TXT")) << t.comspec;
    }
  }
}

// The free space of the disk moves between two runs of a listing.
std::string without_free_space(std::string text) {
  size_t at = text.find(" bytes free");
  if (at == std::string::npos) return text;
  size_t start = text.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return text.replace(start, at - start, "(free)");
}

// The same lines, run inside the process in one folder and by the
// kestrel-command process in a twin of it, leave the same screen, status and
// files. File times are set alike before each line, so listings match too.
class Twin {
 public:
  Twin() {
    c.write("A.TXT", "alpha\r\n");
    c.mkdir("SUB");
    c.write("SUB/S.TXT", "s");
    program("ECHOARGS.COM", "#!/bin/sh\necho \"args:$#:$*\"\necho to-stderr >&2\nexit 3\n");
    program("READIN.COM", "#!/bin/sh\nexec cat\n");
    program("PLAIN.COM", "not a program\n");
    c.write("UNMARKED.COM", "#!/bin/sh\necho ran\n");
  }
  void program(const std::string& name, const std::string& text) {
    c.write(name, text);
    chmod((c / name).c_str(), 0755);
  }
  void set_times() {
    timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
    utimensat(AT_FDCWD, c.path().c_str(), times, 0);
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.path()))
      utimensat(AT_FDCWD, e.path().c_str(), times, AT_SYMLINK_NOFOLLOW);
  }
  // Every file and folder under the twin, with the content of each file.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(c.path())) {
      std::string rel = std::filesystem::relative(e.path(), c.path()).string();
      out[rel] = e.is_directory() ? "<folder>" : without_free_space(c.read(rel));
    }
    return out;
  }
  struct Result {
    int status;
    std::vector<std::string> rows;
  };
  Result run(const std::string& line, const std::string& bundled) {
    WorkingDirectory wd{c.path()};
    Drives drives("C=" + c.path() + ";D=" + build_dir(), c.path());
    Screen screen;
    Environment env = Environment::of_this_process();
    auto runner = make_process_runner(drives, screen, env, bundled);
    Result result{run_command(*runner, line), {}};
    for (int row = 1; row <= 25; ++row) {
      result.rows.push_back(without_free_space(screen.row_text(row)));
    }
    result.rows.push_back("cursor " + std::to_string(screen.cursor_row()) + "," +
                          std::to_string(screen.cursor_column()));
    return result;
  }

  ScratchDir c;
};

TEST(BundledInterpreter, InsideTheProcessAsInItsOwn) {
  setenv("COMSPEC", "D:\\KESTREL-COMMAND", 1);
  Twin inside, process;
  const char* lines[] = {
      "DIR",
      "dir sub",
      "DIR *.TXT > OUT.LST",
      "DIR NOWHERE\\*.*",
      "DIR /W",
      "DIR > NOFOLDER\\X.LST",
      "DIR > SUB",
      "COPY A.TXT B.TXT",
      "COPY MISSING.TXT B.TXT",
      "COPY A.TXT SUB > NUL",
      "COPY /X A.TXT",
      "COPY",
      "COPY A.TXT C.TXT > A.LST > B.LST",
      "ECHOARGS.COM one  \"two three\"",
      "echoargs one > PROG.OUT",
      "ECHOARGS.COM >> PROG.OUT",
      "READIN.COM < A.TXT",
      "READIN.COM < MISSING.TXT",
      "NOPROG",
      "PLAIN.COM",
      "UNMARKED.COM",
      "",
      "> EMPTY.OUT",
      "\"",
  };
  for (const char* line : lines) {
    inside.set_times();
    process.set_times();
    Twin::Result a = inside.run(line, build_dir() + "/kestrel-command");
    Twin::Result b = process.run(line, "");
    EXPECT_EQ(a.status, b.status) << line;
    EXPECT_EQ(a.rows, b.rows) << line;
    EXPECT_EQ(inside.tree(), process.tree()) << line;
  }
  unsetenv("COMSPEC");
}

TEST(BundledInterpreter, SitsBesideTheRunningProgram) {
  std::string path = bundled_interpreter_path();
  EXPECT_EQ(std::filesystem::path(path).filename(), "kestrel-command");
  EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace kestrel
