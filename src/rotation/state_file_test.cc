// Tests of the tray state file: its name, its creation by the trap, its
// rewrite, the files it refuses, and what a kill in the middle leaves.
#include "rotation/state_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "host/atomic_file.h"
#include "rotation/select_linear.h"
#include "support/fake_file_system.h"
#include "support/test_tray.h"
#include "support/unprivileged.h"

namespace kestrel {
namespace {

using test::TestTray;

// C.gif is the last slide, so it is the name expected wherever the trap has created the state
// file.
const std::vector<std::string> kSlides = {"A.gif,first", "B.gif,second", "C.gif,third"};

// Names in a folder, temporary files included.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  // A directory is listed in no set order; sorting lets callers compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

int temporaries_in(const std::string& folder) {
  int n = 0;
  for (const auto& name : entries(folder)) n += is_temporary_name(name);
  return n;
}

// The child of an unprivileged step: no key prompt and no report on the test's output.
void quiet_child() {
  // Reading from /dev/null ends at once, so a prompt for a key cannot wait. The descriptors are
  // changed for the calling process as a whole, so this belongs in a child and not in the test
  // itself.
  int null = open("/dev/null", O_RDWR);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  alarm(20);  // a step that loops for ever fails instead of hanging the tests
}

// The stem ends at the first dot, so SPRING.OLD.LST gives SPRING.DAT and .LST, with an empty stem,
// gives .DAT. An empty directory still gets its backslash, which puts the file at the root of the
// drive.
TEST(StateFileName, IsTheTrayFileNameUpToItsFirstDotWithDat) {
  struct Case {
    const char* directory;
    const char* file_name;
    const char* state_path;
    const char* host_name;  // below the scratch root
  } cases[] = {
      {"C:\\TRAYS", "SPRING.LST", "C:\\TRAYS\\SPRING.DAT", "TRAYS/SPRING.DAT"},
      {"C:\\TRAYS", "SPRING.OLD.LST", "C:\\TRAYS\\SPRING.DAT", "TRAYS/SPRING.DAT"},
      {"C:\\TRAYS", ".LST", "C:\\TRAYS\\.DAT", "TRAYS/.DAT"},
      {"C:\\TRAYS", "SPRING.", "C:\\TRAYS\\SPRING.DAT", "TRAYS/SPRING.DAT"},
      {"", "SPRING.LST", "\\SPRING.DAT", "SPRING.DAT"},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.s.tray_directory = c.directory;
    tray.s.tray_file_name = c.file_name;
    tray.s.tray_path = std::string(c.directory) + "\\" + c.file_name;
    tray.run.dir.write(std::string(*c.directory ? "TRAYS/" : "") + c.file_name, "DESTINATION=X\r\nA,a\r\nB,b\r\n");
    // The tray file is written by hand here, so the last slide is set by hand too; it is the line
    // the trap puts into the new state file.
    tray.s.last_tray_slide = "B";
    std::string first_line;
    int status = tray.run_steps([&] {
      // No state file exists yet, so this one call names it, fails to open it, has the trap create
      // it and opens it again. The line read next comes from the new file.
      open_state_file(tray.s);
      first_line = tray.run.channels.read_line(kStateChannel);
    });
    EXPECT_EQ(status, kExitNormal) << c.file_name << " in \"" << c.directory << "\"";
    EXPECT_EQ(tray.s.state_file_path, c.state_path) << c.file_name;
    EXPECT_EQ(tray.run.dir.read(c.host_name), "B\r\n") << c.file_name;
    EXPECT_EQ(first_line, "B") << c.file_name;
    EXPECT_EQ(tray.s.error_message, messages::kDefault) << c.file_name;
  }
}

// The name is refused before any open is tried, so the trap never gets to create a file. The
// message is that of the open because open_state_file sets it before it works out the name.
TEST(StateFileName, ANameWithoutADotIsRefusedAndNothingIsCreated) {
  TestTray tray("SPRING");
  tray.write_tray(kSlides);
  EXPECT_EQ(tray.run_steps([&] { open_state_file(tray.s); }), kExitErrorScreen);
  EXPECT_EQ(tray.s.error_message, messages::kOpenState);
  EXPECT_NE(tray.run.screen.row_text(12).find("Error opening DAT file!"), std::string::npos);
  EXPECT_EQ(entries(tray.run.dir / "TRAYS"), std::vector<std::string>{"SPRING"});
}

// A rewrite would put a single slide name in place of the whole tray. The check must therefore go
// by the file reached and not by spelling: letter case, a symbolic link and a hard link each lead
// back to the tray file under a name that looks different.
TEST(StateFileName, ATrayFileThatIsItsOwnStateFileIsRefusedUntouched) {
  const std::string tray_bytes = "DESTINATION=C:\\SHOW.GIF\r\nA.gif,first\r\nB.gif,second\r\n";
  struct Case {
    const char* what;
    const char* tray_name;  // as the configuration names it
    std::function<void(const test::ScratchDir&)> make;
  } cases[] = {
      {"the same name", "SPRING.DAT", [&](auto& d) { d.write("TRAYS/SPRING.DAT", tray_bytes); }},
      {"the same name in lower case on disk", "SPRING.DAT", [&](auto& d) { d.write("TRAYS/spring.dat", tray_bytes); }},
      {"a state file linked to the tray file", "SPRING.LST",
       [&](auto& d) {
         d.write("TRAYS/SPRING.LST", tray_bytes);
         std::filesystem::create_symlink("SPRING.LST", d / "TRAYS/SPRING.DAT");
       }},
      {"a state file hard-linked to the tray file", "SPRING.LST",
       [&](auto& d) {
         d.write("TRAYS/SPRING.LST", tray_bytes);
         std::filesystem::create_hard_link(d / "TRAYS/SPRING.LST", d / "TRAYS/SPRING.DAT");
       }},
  };
  for (const auto& c : cases) {
    TestTray tray(c.tray_name);
    c.make(tray.run.dir);
    // The tray is written as raw bytes, so the values a survey of it would give are set here.
    tray.s.slide_count = 2;
    tray.s.last_tray_slide = "B.gif";
    EXPECT_EQ(tray.rotate(select_linear), kExitErrorScreen) << c.what;
    EXPECT_EQ(tray.s.error_message, messages::kOpenState) << c.what;
    for (const auto& name : entries(tray.run.dir / "TRAYS")) {
      struct stat st;
      // lstat does not follow links, so the symbolic link itself is passed over and the tray file
      // it names is compared under its own name. Of a hard-linked pair, both names are compared.
      if (lstat((tray.run.dir / "TRAYS/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        EXPECT_EQ(tray.run.dir.read("TRAYS/" + name), tray_bytes) << c.what << ": " << name;
      }
    }
    EXPECT_EQ(temporaries_in(tray.run.dir / "TRAYS"), 0) << c.what;
  }
}

// The open is tried again after the trap has made the file, so the caller gets an open channel and
// sees nothing of the first failure.
TEST(StateFileMissing, TheTrapCreatesItNamingTheLastSlide) {
  TestTray tray;
  tray.write_tray(kSlides);
  std::string first_line;
  int status = tray.run_steps([&] {
    open_state_file(tray.s);
    first_line = tray.run.channels.read_line(kStateChannel);
    EXPECT_TRUE(tray.run.channels.at_end(kStateChannel));
    EXPECT_FALSE(tray.run.channels.is_open(kTrayChannel));
    // The creating trap must be in force for the open only. Left active, it would answer a later,
    // unrelated failure by replacing the state file.
    EXPECT_EQ(tray.s.active_trap, &default_trap);
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(first_line, "C.gif");
  EXPECT_EQ(tray.state(), "C.gif\r\n");
  // The exact list also shows that no temporary file stayed behind.
  EXPECT_EQ(entries(tray.run.dir / "TRAYS"), (std::vector<std::string>{"SPRING.DAT", "SPRING.LST"}));
}

// Only a failed open calls the trap. An empty file opens, so it is not filled with the last slide;
// its lack of a line matters only to the step that reads it.
TEST(StateFileMissing, AnEmptyExistingFileIsOpenedAsItIs) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.write_state("");
  EXPECT_EQ(tray.run_steps([&] { open_state_file(tray.s); }), kExitNormal);
  EXPECT_EQ(tray.state(), "");
}

// A.gif on the first line makes B.gif the next slide. The rewrite replaces the whole file, so the
// other lines go with the old one.
TEST(StateFile, OnlyTheFirstOfSeveralLinesCountsAndOneLineIsLeft) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.write_state("A.gif\r\nB.gif\r\nsomething else\r\n");
  EXPECT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.previous_slide, "A.gif");
  EXPECT_EQ(tray.state(), "B.gif\r\n");
}

TEST(StateFile, IsCompleteWhenWriteStateFileReturnsAndStaysSoWhenALaterStepFails) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.write_state("A.gif\r\n");
  std::string seen;
  int status = tray.run_steps([&] {
    tray.open_files();
    select_linear(tray.s);
    write_state_file(tray.s);
    // Read before the failure below, so it shows what was in place when write_state_file returned,
    // not what the end of the run left.
    seen = tray.state();
    EXPECT_EQ(tray.s.error_message, messages::kDefault);
    // Stands in for a copy that fails after the state file is written; the new line must stay and
    // not be rolled back.
    tray.s.error_message = messages::kUpdateDestination;
    fail("the copy failed");
  });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_EQ(seen, "B.gif\r\n");
  EXPECT_EQ(tray.state(), "B.gif\r\n");
}

// The new file is renamed over the old, which needs write permission on the folder only. A
// read-only state file would be replaced all the same if it were not refused by a check of its
// own. In a read-only folder the temporary file cannot be made.
TEST(StateFile, AStateFileThatCannotBeWrittenEndsTheRunUnchanged) {
  struct Case {
    const char* what;
    mode_t file_mode;
    mode_t folder_mode;
  } cases[] = {
      {"a read-only state file", 0444, 0777},
      {"a read-only folder", 0666, 0555},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(kSlides);
    tray.write_state("A.gif\r\n");
    chmod((tray.run.dir / "TRAYS").c_str(), c.folder_mode);
    chmod((tray.run.dir / ("TRAYS/" + tray.state_name)).c_str(), c.file_mode);
    // Root is not held back by permission bits, so the rotation runs unprivileged. It runs in a
    // child whose changes to tray.s are not seen here, so the checks are made there and each
    // failure has its own number.
    int outcome = test::run_unprivileged([&] {
      quiet_child();
      int status = tray.rotate(select_linear);
      if (status != kExitErrorScreen) return 10 + status;
      if (tray.s.error_message != messages::kUpdateState) return 20;
      if (tray.s.chosen_slide != "B.gif") return 21;  // the selection ran first
      return 0;
    });
    EXPECT_EQ(outcome, 0) << c.what;
    EXPECT_EQ(tray.state(), "A.gif\r\n") << c.what;
    EXPECT_EQ(temporaries_in(tray.run.dir / "TRAYS"), 0) << c.what;
  }
}

// With the folder at 0555 the missing file cannot be made. The failure comes from inside the trap,
// so the run ends with the unhandled report and not with the error screen that a failed rewrite
// gives.
TEST(StateFileMissing, AFileTheTrapCannotCreateGivesTheUnhandledReport) {
  TestTray tray;
  tray.write_tray(kSlides);
  chmod((tray.run.dir / "TRAYS").c_str(), 0555);
  int outcome = test::run_unprivileged([&] {
    quiet_child();
    return tray.rotate(select_linear);
  });
  EXPECT_EQ(outcome, kExitUnhandled);
  EXPECT_FALSE(tray.has_state());
}

// Each new file takes over the permissions of the old one, so it is just as unreadable and the
// open fails again. The trap creates the file three times and fails on its fourth call.
TEST(StateFileMissing, AFileThatStaysUnreadableEndsTheRetriesWithTheUnhandledReport) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.write_state("A.gif\r\n");
  chmod((tray.run.dir / "TRAYS").c_str(), 0777);
  chmod((tray.run.dir / ("TRAYS/" + tray.state_name)).c_str(), 0222);  // writable, not readable
  int outcome = test::run_unprivileged([&] {
    quiet_child();
    return tray.rotate(select_linear);
  });
  EXPECT_EQ(outcome, kExitUnhandled);
  chmod((tray.run.dir / ("TRAYS/" + tray.state_name)).c_str(), 0644);  // for an owner who is not root
  // C.gif in place of A.gif shows that the trap did replace the file before it gave up.
  EXPECT_EQ(tray.state(), "C.gif\r\n");
  EXPECT_EQ(temporaries_in(tray.run.dir / "TRAYS"), 0);
}

// A process killed at any moment of its rewrites leaves a whole state file,
// and what it leaves behind does not trouble the next run.
TEST(StateFile, AKillWhileRewritingLeavesAWholeStateFile) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.write_state("C.gif\r\n");
  // write_state_file does not work out the name itself, and open_state_file is not called before
  // it here.
  tray.s.state_file_path = "C:\\TRAYS\\SPRING.DAT";
  const std::string folder = tray.run.dir / "TRAYS";
  // A fixed seed gives the same delays on every run, though where in a rewrite the kill lands
  // still depends on the scheduler.
  std::mt19937 delays(12345);
  int kills = 0, temporaries_left = 0;
  for (int round = 0; round < 300; ++round) {
    pid_t pid = fork();
    if (pid == 0) {
      for (unsigned i = 0;; ++i) {
        // Neighbouring rewrites differ, so a mix of old and new content would not match any whole
        // line.
        tray.s.chosen_slide = i % 2 ? "A.gif" : "B.gif";
        try {
          write_state_file(tray.s);
        } catch (...) {
          // _exit leaves without running the parent's cleanup in the child. It also ends the child
          // without a signal, which the check after waitpid reports as a writer that stopped by
          // itself.
          _exit(3);
        }
      }
    }
    ASSERT_GT(pid, 0);
    usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(delays));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    ++kills;
    std::string content = tray.state();
    // C.gif counts as whole too: a child killed before its first rewrite leaves the line that was
    // there.
    ASSERT_TRUE(content == "A.gif\r\n" || content == "B.gif\r\n" || content == "C.gif\r\n")
        << "round " << round << ": \"" << content << '"';
    // Counts the rounds that end with a temporary file in the folder, not the files. The number is
    // only printed, since no particular count can be expected.
    temporaries_left += temporaries_in(folder) > 0;
  }
  // An ordinary rotation has to work among the leftovers and clear them away, with no separate
  // cleaning step.
  EXPECT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(temporaries_in(folder), 0);
  EXPECT_EQ(entries(folder), (std::vector<std::string>{"SPRING.DAT", "SPRING.LST"}));
  std::cout << kills << " kills, " << temporaries_left << " left a temporary file behind\n";
}

// The rewrite through a file system that records its calls: the new state
// file is on the disk before it takes the old one's place, so a crash
// leaves one whole state file or the other.
TEST(StateFileRewrite, TheNewFileIsFlushedBeforeItIsRenamedOverTheOld) {
  // Declared before the tray that uses it, so it is destroyed after it.
  test::FakeFileSystem files;
  TestTray tray("SPRING.LST", files);
  tray.write_tray(kSlides);
  tray.write_state("A.gif\r\n");
  ASSERT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.state(), "B.gif\r\n");
  EXPECT_EQ(files.replacement_fault(tray.run.dir / ("TRAYS/" + tray.state_name)), "");
}

// A rewrite the file system refuses at any point leaves the old state file
// whole and no temporary file behind, and ends with the rewrite's message.
TEST(StateFileRewrite, ARefusedRewriteKeepsTheOldFile) {
  using Fake = test::FakeFileSystem;
  // The refusals fall at different stages: the folder check, writing, flushing, naming and
  // renaming. Each must end the same way, with the old line in place.
  struct Case {
    const char* what;
    Fake::Op op;
    ErrorKind kind;
  } cases[] = {
      {"the disk is full", Fake::kWrite, ErrorKind::kNoSpace},
      {"the flush fails", Fake::kFlush, ErrorKind::kOther},
      {"the rename is refused", Fake::kRename, ErrorKind::kDenied},
      {"the folder is not writable", Fake::kCheckWritable, ErrorKind::kDenied},
      {"no temporary file can be named", Fake::kNameUnnamed, ErrorKind::kDenied},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fake files;
    TestTray tray("SPRING.LST", files);
    tray.write_tray(kSlides);
    tray.write_state("A.gif\r\n");
    // Set once the tray and state files are in place, and limited to paths with /TRAYS/ in them,
    // so files elsewhere are not affected.
    files.refuse(c.op, c.kind, "/TRAYS/");
    int status = tray.run_steps([&] {
      tray.open_files();
      select_linear(tray.s);
      write_state_file(tray.s);
    });
    // The rewrite runs outside the creating trap, so a refusal ends on the error screen with the
    // rewrite's own message.
    EXPECT_EQ(status, kExitErrorScreen);
    EXPECT_EQ(tray.s.error_message, messages::kUpdateState);
    EXPECT_EQ(tray.state(), "A.gif\r\n");
    EXPECT_EQ(temporaries_in(tray.run.dir / "TRAYS"), 0);
  }
}

}  // namespace
}  // namespace kestrel
