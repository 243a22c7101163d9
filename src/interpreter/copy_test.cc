// COPY through the real interpreter binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "pc/drives.h"
#include "interpreter/interpreter.h"
#include "support/fake_file_system.h"
#include "support/interpreter_process.h"
#include "support/scratch_dir.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

// This is the line copy_command passes to say, eight leading blanks included, with the CR LF that
// say appends. A change to either has to be made here too.
constexpr const char* kCopied = "        1 file(s) copied\r\n";

class Copy : public ::testing::Test {
 protected:
  // C: and D: are two separate scratch folders, and the run starts in the root of C:, so a name
  // without a drive, such as TRAYS\PIC2.GIF, is found under c.
  InterpreterOptions options() const {
    InterpreterOptions o;
    o.drives = "C=" + c.path() + ";D=" + d.path();
    o.cwd = c.path();
    return o;
  }
  InterpreterResult run(const std::string& line) const { return run_interpreter(line, options()); }
  static std::vector<std::string> temporaries(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      std::string name = e.path().filename().string();
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // ".~NOW.BIN.kestrel-tmp" counts and "A.~B" does not.
      if (name.rfind(".~", 0) == 0) found.push_back(name);
    }
    return found;
  }
  ScratchDir c, d;
};

TEST_F(Copy, OverwritesWithoutAskingAndVerifies) {
  c.write("TRAYS/PIC2.GIF", "new picture");
  d.write("Show/NOW.GIF", "old picture, longer than the new one");
  // The folder is Show on the host and SHOW or show in the commands, so each line also depends on
  // names being matched in any letter case.
  for (const char* line : {"COPY /Y /V C:\\TRAYS\\PIC2.GIF D:\\SHOW\\NOW.GIF", "copy c:\\trays\\pic2.gif d:\\show\\now.gif",
                           "COPY /V TRAYS\\PIC2.GIF D:\\SHOW\\NOW.GIF"}) {
    // Each round starts from the old picture again, or the second and third lines would pass on
    // the first one's result. The old text is the longer one, so a copy that wrote over it without
    // cutting it off would leave a tail.
    d.write("Show/NOW.GIF", "old picture, longer than the new one");
    InterpreterResult r = run(line);
    EXPECT_EQ(r.out, kCopied) << line;
    EXPECT_EQ(r.status, 0) << line;
    EXPECT_EQ(d.read("Show/NOW.GIF"), "new picture") << line;
    EXPECT_TRUE(temporaries(d / "Show").empty()) << line;
  }
}

TEST_F(Copy, QuotedPathsAndOutputToNul) {
  c.write("MY TRAYS/PIC 2.GIF", "spaced");
  d.mkdir("SHOW");
  InterpreterResult r = run("COPY /Y /V \"C:\\MY TRAYS\\PIC 2.GIF\" \"D:\\SHOW\\NOW.GIF\" > NUL");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(d.read("SHOW/NOW.GIF"), "spaced");
  // Its complaints go the same way.
  r = run("COPY /Y /V C:\\NOPE.GIF D:\\SHOW\\NOW.GIF >nul");
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Copy, OutputRedirectedToAFile) {
  c.write("A.TXT", "a");
  InterpreterResult r = run("COPY A.TXT B.TXT > C:\\LOG.TXT");
  // The report goes to the redirected file in place of the console, so the process itself prints
  // nothing.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(c.read("LOG.TXT"), kCopied);
  EXPECT_EQ(c.read("B.TXT"), "a");
}

TEST_F(Copy, FailuresKeepTheOldContent) {
  c.write("SLIDE.GIF", "new");
  c.mkdir("FOLDER");
  c.write("DEST.GIF", "old");
  c.write("RO.GIF", "old");
  chmod((c / "RO.GIF").c_str(), 0444);  // read-only for root as well
  // A plain open of a pipe for reading waits until something opens it for writing. The PIPE case
  // therefore also shows that the source is refused before the copy can hang on it.
  mkfifo((c / "PIPE").c_str(), 0644);
  // Claims to be empty and reads as a few hundred bytes: what was copied is
  // not what the source holds, as for a slide rewritten while it is copied.
  std::filesystem::create_symlink("/proc/self/status", c / "STATUS.GIF");
  struct Case {
    std::string line, message;
  } cases[] = {
      {"COPY /Y /V MISSING.GIF DEST.GIF", "File not found"},
      {"COPY /Y /V M*.GIF DEST.GIF", "File not found"},
      {"COPY /Y /V FOLDER DEST.GIF", "Access denied"},
      {"COPY /Y /V PIPE DEST.GIF", "Access denied"},
      {"COPY /Y /V SLIDE.GIF C:\\NOWHERE\\DEST.GIF", "Path not found"},
      {"COPY /Y /V SLIDE.GIF C:\\NOWHERE\\", "Path not found"},
      {"COPY DEST.GIF C:\\dest.gif", "File cannot be copied onto itself"},
      {"COPY /Y /V SLIDE.GIF RO.GIF", "Access denied"},
      {"COPY /Y /V STATUS.GIF DEST.GIF", "Verify error"},
      {"COPY /Y /V SLIDE.GIF \"*.GIF\"", "Invalid filename"},
      {"COPY /Z SLIDE.GIF DEST.GIF", "Invalid switch - /Z"},
      {"COPY", "Required parameter missing"},
      {"COPY SLIDE.GIF DEST.GIF THIRD", "Too many parameters - THIRD"},
  };
  // The cases share one folder and run in order. Both old files and the absence of temporaries are
  // checked after each, so the command that did the damage is the one named in the failure.
  for (const auto& k : cases) {
    InterpreterResult r = run(k.line);
    EXPECT_EQ(r.out, k.message + "\r\n") << k.line;
    EXPECT_EQ(r.status, 1) << k.line;
    EXPECT_EQ(c.read("DEST.GIF"), "old") << k.line;
    EXPECT_EQ(c.read("RO.GIF"), "old") << k.line;
    EXPECT_TRUE(temporaries(c.path()).empty()) << k.line;
  }
  // An asterisk is an ordinary character in a POSIX file name, so a copy that missed the wildcard
  // check could really have made this file.
  EXPECT_FALSE(c.exists("*.GIF"));
}

// Blanks after a name are no part of it, and NUL keeps nothing, whatever
// its extension.
TEST_F(Copy, NamesAsThePcReadsThem) {
  c.write("SLIDE.GIF", "new");
  c.write("DEST.GIF", "old");
  // The first line is the one that changes DEST.GIF. The other two return from copy_file as soon
  // as the destination proves to be the null device, and copy_command still reports one file
  // copied.
  for (const char* line : {"COPY \"SLIDE.GIF  \" \"DEST.GIF \"", "COPY SLIDE.GIF nul.gif", "COPY SLIDE.GIF NUL"}) {
    InterpreterResult r = run(line);
    EXPECT_EQ(r.out, kCopied) << line;
  }
  EXPECT_EQ(c.read("DEST.GIF"), "new");
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(c.path())) names.insert(e.path().filename().string());
  // Comparing the whole folder catches stray files of either sort: a name that kept its trailing
  // blanks, or a real file called nul.gif or NUL.
  EXPECT_EQ(names, (std::set<std::string>{"DEST.GIF", "SLIDE.GIF"}));
}

TEST_F(Copy, UnwritableDestinationFolderAsAnOrdinaryUser) {
  c.write("SLIDE.GIF", "new");
  d.write("SHOW/NOW.GIF", "old");
  chmod((c / "SLIDE.GIF").c_str(), 0644);
  // The old file may be written by anyone while its folder takes no new entry. Writing into the
  // file in place would succeed here; replacing it needs a new name in the folder, and that is
  // what must be refused.
  chmod((d / "SHOW/NOW.GIF").c_str(), 0666);
  chmod((d / "SHOW").c_str(), 0555);
  chmod(d.path().c_str(), 0755);
  InterpreterOptions o = options();
  o.program = program_for_anyone("kestrel-command");
  int status = run_unprivileged([&] {
    InterpreterResult r = run_interpreter("COPY /Y /V C:\\SLIDE.GIF D:\\SHOW\\NOW.GIF", o);
    // A wrong message gives 10, so it can be told from a wrong exit status; the expected result is
    // the command's own 1.
    if (r.out != "Access denied\r\n") return 10;
    return r.status;
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(d.read("SHOW/NOW.GIF"), "old");
  EXPECT_TRUE(temporaries(d / "SHOW").empty());
  // Entries can be removed from the folder again only once it is writable.
  chmod((d / "SHOW").c_str(), 0755);
}

TEST_F(Copy, WildcardSourceTakesTheFirstFileInNameOrder) {
  c.mkdir("P0.GIF");  // a folder is not a file to copy
  // The second name is written first, so taking files in the order they were made would give
  // "second". The folder P0.GIF sorts before both and has to be passed over.
  c.write("P2.GIF", "second");
  c.write("P1.GIF", "first");
  InterpreterResult r = run("COPY P*.GIF D:\\OUT.GIF");
  EXPECT_EQ(r.out, kCopied);
  EXPECT_EQ(d.read("OUT.GIF"), "first");
}

TEST_F(Copy, IntoAFolderUnderTheSourceName) {
  c.write("TRAYS/Pic.Gif", "picture");
  d.mkdir("SHOW");
  // The first two spellings lead to the same file, SHOW/Pic.Gif, and the last to the root of D:.
  // The new name comes from the source as found on the host, so it is Pic.Gif and not the PIC.GIF
  // that was typed.
  for (const char* destination : {"D:\\SHOW", "D:\\SHOW\\", "D:"}) {
    InterpreterResult r = run(std::string("COPY C:\\TRAYS\\PIC.GIF ") + destination);
    EXPECT_EQ(r.out, kCopied) << destination;
  }
  EXPECT_EQ(d.read("SHOW/Pic.Gif"), "picture");
  EXPECT_EQ(d.read("Pic.Gif"), "picture");
}

TEST_F(Copy, ReplacesALinksTargetAndKeepsPermissions) {
  c.write("SLIDE.GIF", "new");
  d.write("real/NOW.GIF", "old");
  chmod((d / "real/NOW.GIF").c_str(), 0640);
  std::filesystem::create_symlink(d / "real/NOW.GIF", d / "NOW.GIF");
  EXPECT_EQ(run("COPY SLIDE.GIF D:\\NOW.GIF").status, 0);
  // A rename onto the link's own name would put a plain file there and leave real/NOW.GIF old. The
  // link must survive and its target must hold the new content.
  EXPECT_TRUE(std::filesystem::is_symlink(d / "NOW.GIF"));
  EXPECT_EQ(d.read("real/NOW.GIF"), "new");
  struct stat st;
  ASSERT_EQ(stat((d / "real/NOW.GIF").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions. The content arrives in a new
  // file, so 0640 has to be carried over to it.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Copy, LargeFileIsCopiedWhole) {
  std::string block(1 << 20, '\0');
  // The first term alone repeats every 256 bytes; the second shifts the pattern every 4099 bytes,
  // so data moved by a round number of bytes does not compare equal.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 + i / 4099);
  {
    std::ofstream out(c / "BIG.BIN", std::ios::binary);
    for (int i = 0; i < 64; ++i) {
      // A different first byte in each of the 64 blocks shows up blocks that were swapped,
      // repeated or lost. With the tail the size is 64 MiB and 4 bytes, no multiple of a block,
      // and far past the size at which the copy starts its writeback early.
      block[0] = static_cast<char>(i);
      out << block;
    }
    out << "tail";
  }
  InterpreterResult r = run("COPY /Y /V BIG.BIN D:\\BIG.BIN");
  EXPECT_EQ(r.out, kCopied);
  EXPECT_EQ(d.read("BIG.BIN"), c.read("BIG.BIN"));
}

// A copy killed half-way leaves the old destination, and the temporary file
// it left is cleared by the next copy.
// Whether process `pid` holds a file that is being written in `folder`: the
// copy's unnamed temporary, or a named one.
bool writing_in(pid_t pid, const std::string& folder) {
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  // If the process has already ended, the error code leaves the loop with nothing to visit instead
  // of throwing.
  for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
    std::error_code link_ec;
    std::string target = std::filesystem::read_symlink(entry.path(), link_ec).string();
    // A descriptor closed since the listing leaves the target empty, and so it is skipped here as
    // well.
    if (target.rfind(folder + "/", 0) != 0) continue;
    struct stat st;
    // stat goes through the /proc entry to the open file itself, so it works for a file that has
    // no name in any folder. A size above 0 means that some of the copy has been written.
    if (stat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
        target.find("NOW.BIN") == std::string::npos)
      return true;
  }
  return false;
}

TEST_F(Copy, KilledCopyLeavesOldContentAndNoTemporary) {
  {
    std::ofstream out(c / "HUGE.BIN", std::ios::binary);
    std::string block(1 << 20, 'h');
    // The source is 768 MiB so that the copy lasts long enough to be seen at work by a poll every
    // 200 microseconds.
    for (int i = 0; i < 768; ++i) out << block;
  }
  d.write("NOW.BIN", "old");
  InterpreterProcess copy("COPY /Y /V C:\\HUGE.BIN D:\\NOW.BIN", options());
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool caught = false;
  // The wait ends when the copy is seen writing, after 20 seconds, or when the destination has
  // changed, which means the copy finished first.
  while (!caught && std::chrono::steady_clock::now() < deadline && d.read("NOW.BIN") == "old") {
    caught = writing_in(copy.pid(), d.path());
    if (!caught) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(caught) << "the copy ended before it could be caught";
  copy.kill_now();
  EXPECT_EQ(d.read("NOW.BIN"), "old");
  EXPECT_LE(temporaries(d.path()).size(), 1u) << "an unnamed temporary leaves nothing; a named one stays until the next copy";

  c.write("SMALL.BIN", "small");
  // This copy has the same destination as the killed one, so it meets whatever temporary was left
  // for that name.
  EXPECT_EQ(run("COPY SMALL.BIN D:\\NOW.BIN").out, kCopied);
  EXPECT_EQ(d.read("NOW.BIN"), "small");
  EXPECT_TRUE(temporaries(d.path()).empty());
}

TEST_F(Copy, ATemporaryLeftBetweenLinkAndRenameIsTakenOver) {
  // A process killed right after naming its temporary leaves it behind.
  d.write(".~NOW.BIN.kestrel-tmp", "stale");
  d.write("NOW.BIN", "old");
  c.write("SMALL.BIN", "small");
  EXPECT_EQ(run("COPY SMALL.BIN D:\\NOW.BIN").out, kCopied);
  EXPECT_EQ(d.read("NOW.BIN"), "small");
  EXPECT_TRUE(temporaries(d.path()).empty());
}

// The interpreter run inside this process, on a file system that records
// its calls and refuses what it is told to.
class InProcessCopy : public Copy {
 protected:
  class Console : public command::Console {
   public:
    void write(std::string_view text) override { out += text; }
    // COPY is a built-in and should start no program. If a line did get here, 127 would fail the
    // tests that expect 0 or 1.
    int run(const std::vector<std::string>&, const OpenFile*, const OpenFile*) override { return 127; }
    std::string out;
  };

  int copy() {
    // The drives are built on the recording file system, with C: alone, so source and destination
    // are both under c.
    Drives drives("C=" + c.path(), c.path(), files);
    return command::interpret("COPY /Y /V C:\\TRAYS\\PIC2.GIF C:\\SHOW\\NOW.GIF", drives, Environment(), console);
  }

  FakeFileSystem files;
  Console console;
};

// The copy is on the disk before it takes the destination's place, so a
// crash leaves the old destination or the new one, whole.
TEST_F(InProcessCopy, TheCopyIsFlushedBeforeItIsRenamedOverTheDestination) {
  c.write("TRAYS/PIC2.GIF", "new picture");
  c.write("SHOW/NOW.GIF", "old picture");
  EXPECT_EQ(copy(), 0);
  EXPECT_EQ(console.out, kCopied);
  EXPECT_EQ(c.read("SHOW/NOW.GIF"), "new picture");
  // The new content alone would look the same with the flush and the rename in either order; only
  // the recorded calls can tell them apart.
  EXPECT_EQ(files.replacement_fault(c / "SHOW/NOW.GIF"), "");
}

// What a built-in says to NUL is thrown away without opening the device:
// its report and its complaints alike, and a copy to NUL copies nothing.
TEST_F(InProcessCopy, OutputToNulOpensNothing) {
  c.write("TRAYS/PIC2.GIF", "new picture");
  c.mkdir("SHOW");
  Drives drives("C=" + c.path(), c.path(), files);
  for (const char* line : {"COPY /Y /V C:\\TRAYS\\PIC2.GIF C:\\SHOW\\NOW.GIF > NUL",
                           "COPY /Y /V C:\\TRAYS\\NOPE.GIF C:\\SHOW\\NOPE.GIF >nul.txt",
                           "COPY C:\\TRAYS\\PIC2.GIF NUL > C:\\SHOW\\NUL"}) {
    int status = command::interpret(line, drives, Environment(), console);
    // Only the second line names a missing source, so it alone must return 1, although its
    // complaint is thrown away.
    EXPECT_EQ(status, std::string(line).find("NOPE") == std::string::npos ? 0 : 1) << line;
  }
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(c.read("SHOW/NOW.GIF"), "new picture");
  EXPECT_EQ(files.count(FakeFileSystem::kOpenStream), 0);
  // NUL is the device even behind a folder's path, so the redirection must leave no file of that
  // name.
  EXPECT_FALSE(c.exists("SHOW/NUL"));
}

TEST_F(InProcessCopy, ARefusedReplacementKeepsTheOldDestination) {
  struct Case {
    const char* what;
    FakeFileSystem::Op op;
    ErrorKind kind;
  } cases[] = {
      {"the flush fails for lack of space", FakeFileSystem::kFlush, ErrorKind::kNoSpace},
      {"the rename is refused", FakeFileSystem::kRename, ErrorKind::kDenied},
      {"the temporary file cannot be named", FakeFileSystem::kNameUnnamed, ErrorKind::kDenied},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    FakeFileSystem refusing;
    // The refusal is bound to the destination's folder; the source lies under TRAYS, so the copy
    // gets as far as the step being tested.
    refusing.refuse(k.op, k.kind, "/SHOW/");
    c.write("TRAYS/PIC2.GIF", "new picture");
    c.write("SHOW/NOW.GIF", "old picture");
    Drives drives("C=" + c.path(), c.path(), refusing);
    // A console for each case keeps an earlier case's message from satisfying the check that this
    // failure was reported.
    Console said;
    EXPECT_NE(command::interpret("COPY /Y /V C:\\TRAYS\\PIC2.GIF C:\\SHOW\\NOW.GIF", drives, Environment(), said), 0);
    EXPECT_NE(said.out, "") << "the failure is reported";
    EXPECT_NE(said.out, kCopied);
    EXPECT_EQ(c.read("SHOW/NOW.GIF"), "old picture");
    EXPECT_TRUE(temporaries(c / "SHOW").empty());
  }
}

}  // namespace
}  // namespace kestrel::test
