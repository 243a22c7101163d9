// Starting programs by name through the real interpreter binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "interpreter/interpreter.h"
#include "pc/drives.h"
#include "support/fake_file_system.h"
#include "support/interpreter_process.h"
#include "support/scratch_dir.h"

namespace kestrel::test {
namespace {

// A program that prints its name tag, each argument on its own line, then
// its standard input, and ends with status 3.
std::string echo_program(const std::string& tag) {
  return "#!/bin/sh\necho " + tag + "\nfor a in \"$@\"; do echo \"[$a]\"; done\ncat\nexit 3\n";
}

class RunProgram : public ::testing::Test {
 protected:
  void program(const std::string& rel, const std::string& tag, mode_t mode = 0755) {
    c.write(rel, echo_program(tag));
    chmod((c / rel).c_str(), mode);
  }
  InterpreterResult run(const std::string& line, const std::string& path = "/usr/bin:/bin") {
    InterpreterOptions o;
    o.drives = "C=" + c.path();
    o.cwd = c / "HOME";
    o.path = path;
    return run_interpreter(line, o);
  }
  void SetUp() override { c.mkdir("HOME"); }
  ScratchDir c;
};

TEST_F(RunProgram, UnknownProgram) {
  for (const char* line : {"\x9E-GUARD.COM", "NOSUCH", "C:\\BIN\\NOSUCH.EXE", "\"\""}) {
    InterpreterResult r = run(line);
    EXPECT_EQ(r.out, "Bad command or file name\r\n") << line;
    EXPECT_EQ(r.status, 1) << line;
  }
}

TEST_F(RunProgram, FoundOnPathIgnoringCaseWithArgumentsAndStatus) {
  program("BIN/Tool", "tool");
  struct Case {
    std::string path;
  } cases[] = {{c / "nothing:" + c / "BIN"}, {"C:\\NOTHING;C:\\BIN"}, {"Q:\\NO;c:\\bin"}};
  for (const auto& k : cases) {
    InterpreterResult r = run("TOOL one \"two words\"  three", k.path);
    EXPECT_EQ(r.out, "tool\n[one]\n[two words]\n[three]\n") << "PATH=" << k.path << " " << r.out;
    EXPECT_EQ(r.status, 3) << "PATH=" << k.path;
  }
}

TEST_F(RunProgram, CurrentDirectoryComesFirstAndOnlyProgramsRun) {
  program("BIN/GUARD.COM", "on-path");
  program("HOME/guard.com", "here");
  EXPECT_EQ(run("GUARD.COM", "C:\\BIN").out, "here\n");
  EXPECT_EQ(run("GUARD", "C:\\BIN").out, "here\n");  // .COM is implied
  chmod((c / "HOME/guard.com").c_str(), 0644);
  EXPECT_EQ(run("GUARD.COM", "C:\\BIN").out, "on-path\n");
  c.mkdir("HOME/TOOL");
  EXPECT_EQ(run("TOOL", "C:\\BIN").out, "Bad command or file name\r\n");
}

TEST_F(RunProgram, NamesAreBytes) {
  program("HOME/\x9E-GUARD.COM", "guard");
  InterpreterResult r = run("\x9E-GUARD.COM");
  EXPECT_EQ(r.out, "guard\n");
  EXPECT_EQ(r.status, 3);
  // Another byte, even one that looks alike on a PC, is another name.
  EXPECT_EQ(run("\x9F-GUARD.COM").status, 1);
}

// The search reads each folder once, without a sorted listing: the first
// name in name order still wins among names that differ only in case, and a
// folder reached twice (listed twice, or through a link) is still searched.
TEST_F(RunProgram, CaseBlindSearchOfRepeatedAndLinkedFolders) {
  program("BIN/tool.com", "lower");
  program("BIN/Tool.com", "mixed");
  program("BIN/OTHER.EXE", "other");
  symlink((c / "BIN").c_str(), (c / "LINKED").c_str());
  for (const std::string& path : {c / "BIN:" + c / "BIN", c / "LINKED:" + c / "BIN", c / "BIN"}) {
    EXPECT_EQ(run("TOOL.COM", path).out, "mixed\n") << path;
    EXPECT_EQ(run("tool", path).out, "mixed\n") << path;
    EXPECT_EQ(run("tool.com", path).out, "lower\n") << path;  // the exact name comes first
    EXPECT_EQ(run("other", path).out, "other\n") << path;
  }
  EXPECT_EQ(run("OTHER", c / "NOTHING:" + c / "LINKED").out, "other\n");
}

// A folder PATH names twice by one name is looked at once for a command:
// the search of PATH is made for every command a run starts.
TEST_F(RunProgram, AFolderNamedTwiceIsLookedAtOnce) {
  struct Console : command::Console {
    void write(std::string_view text) override { out += text; }
    int run(const std::vector<std::string>&, const OpenFile*, const OpenFile*) override { return 127; }
    std::string out;
  } console;
  c.mkdir("BIN");
  c.mkdir("TOOLS");
  FakeFileSystem files;
  Drives drives("C=" + c.path(), c / "HOME", files);
  Environment env;
  env.set("PATH", c / "BIN:" + c / "TOOLS:" + c / "BIN");
  EXPECT_EQ(command::interpret("NOSUCH", drives, env, console), 1);
  EXPECT_EQ(console.out, "Bad command or file name\r\n");
  EXPECT_EQ(files.count(FakeFileSystem::kStatus, c / "BIN"), 1);
  EXPECT_EQ(files.count(FakeFileSystem::kStatus, c / "TOOLS"), 1);
}

TEST_F(RunProgram, ProgramPathsAndRedirections) {
  program("BIN/TOOL", "tool");
  c.write("HOME/IN.TXT", "input line\n");
  EXPECT_EQ(run("C:\\BIN\\TOOL").out, "tool\n");
  EXPECT_EQ(run("..\\bin\\tool").out, "tool\n");
  InterpreterResult r = run("C:\\BIN\\TOOL a > nul");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 3);
  r = run("C:\\BIN\\TOOL a <IN.TXT >OUT.TXT");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(c.read("HOME/OUT.TXT"), "tool\n[a]\ninput line\n");
  r = run("C:\\BIN\\TOOL < MISSING.TXT");
  EXPECT_EQ(r.out, "File not found\r\n");
  EXPECT_EQ(r.status, 1);
  r = run("C:\\BIN\\TOOL > C:\\NOWHERE\\OUT.TXT");
  EXPECT_EQ(r.out, "Path not found\r\n");
  r = run("C:\\BIN\\TOOL >");
  EXPECT_EQ(r.out, "Syntax error\r\n");
}

TEST(Interpreter, CommandTailAndUsage) {
  ScratchDir c;
  InterpreterOptions o;
  o.drives = "C=" + c.path();
  o.cwd = c.path();
  o.argv = {"/c", "NOSUCH"};
  EXPECT_EQ(run_interpreter("", o).out, "Bad command or file name\r\n");
  o.argv = {"/C"};
  InterpreterResult r = run_interpreter("", o);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 0);
  for (auto argv : std::vector<std::vector<std::string>>{{}, {"DIR"}, {"/K", "DIR"}}) {
    o.argv = argv;
    r = run_interpreter("", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: kestrel-command /C"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kestrel::test
