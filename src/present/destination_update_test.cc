// The destination update on real files: the probe with the wait for a held
// destination, the refusal of one that can never be written, and the copy
// command as the interpreter receives it.
#include "present/destination_update.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "core/error_trap.h"
#include "core/messages.h"
#include "host/file_system.h"
#include "support/cpu_time.h"
#include "support/fake_file_system.h"
#include "support/fake_run.h"
#include "support/run_steps.h"
#include "support/unprivileged.h"

namespace kestrel {
namespace {

using test::FakeRun;
using namespace std::chrono_literals;

// Takes 55 cells, columns 13 to 67, with a coloured blank at either end. row_text drops the
// closing blank, so the wait test compares the row without it and checks the colours over the full
// length instead.
const std::string kWaitMessage = " \xAE\xAE\xAE The destination file is open ... Please wait! \xAF\xAF\xAF ";

using test::run_steps;

// A tray whose chosen slide C:\TRAYS\PIC2.TXT goes to C:\SHOW\NOW.TXT.
void set_up_tray(FakeRun& run) {
  run.dir.write("TRAYS/PIC2.TXT", "picture two\r\n");
  // The folder is made but not NOW.TXT: the destination is absent until a test writes it.
  run.dir.mkdir("SHOW");
  run.state.tray_directory = "C:\\TRAYS";
  run.state.chosen_slide = "PIC2.TXT";
  run.state.destination = "C:\\SHOW\\NOW.TXT";
}

// Drops the first and last character of the message and looks for the rest wherever it stands in
// row 12. A message of one or two characters would leave an empty text, which is found in any row,
// so the check needs a longer one.
bool error_screen_shows(const Screen& screen, std::string_view message) {
  std::string_view text = message.substr(1, message.size() - 2);
  return screen.row_text(12).find(text) != std::string::npos;
}

using test::cpu_seconds;

TEST(UpdateDestination, AFreeDestinationIsProbedThenCopiedOver) {
  for (bool exists : {true, false}) {
    SCOPED_TRACE(exists ? "existing destination" : "absent destination");
    FakeRun run;
    set_up_tray(run);
    if (exists) run.dir.write("SHOW/NOW.TXT", "old\r\n");
    // The hook runs at the moment the copy would start, between the probe and the clean-up. What
    // it checks cannot be seen later: once update_destination returns, the message and the trap
    // are the default ones again. Its result stands for the command's exit status, 0 for success.
    run.commands.on_run = [&](const std::string&) {
      EXPECT_FALSE(run.channels.is_open(kDestinationChannel)) << "the probe closed it";
      EXPECT_EQ(run.state.error_message, messages::kUpdateDestination);
      EXPECT_EQ(run.dir.exists("SHOW/NOW.TXT"), exists) << "the probe creates nothing";
      if (exists) {
        EXPECT_EQ(run.dir.read("SHOW/NOW.TXT"), "old\r\n") << "the probe writes nothing";
      }
      return 0;
    };

    update_destination(run.state);

    ASSERT_EQ(run.commands.lines.size(), 1u);
    EXPECT_EQ(run.commands.lines[0], "COPY /Y /V \"C:\\TRAYS\\PIC2.TXT\" \"C:\\SHOW\\NOW.TXT\" > NUL");
    // A free destination leaves the screen alone: nothing in row 6, where the wait message goes,
    // and the colours still 7 on 0 instead of the 15 on 1 that a wait leaves behind.
    EXPECT_EQ(run.screen.row_text(6), "") << "no wait message";
    EXPECT_EQ(run.screen.attribute(), 0x07);
    EXPECT_EQ(run.state.error_message, messages::kDefault);
    EXPECT_EQ(run.state.active_trap, &default_trap);
  }
}

TEST(UpdateDestination, CopyCommandAsBuilt) {
  // 124 characters as the command reads without its quotes, 128 with them.
  const std::string dest81 = "C:\\SHOW\\" + std::string(81, 'N');
  struct Case {
    const char* name;
    std::string directory, slide, destination;
    std::string command;  // empty: refused before anything runs
  } cases[] = {
      {"plain", "C:\\TRAYS", "PIC2.TXT", "C:\\SHOW\\NOW.TXT",
       "COPY /Y /V \"C:\\TRAYS\\PIC2.TXT\" \"C:\\SHOW\\NOW.TXT\" > NUL"},
      {"empty tray directory", "", "PIC2.TXT", "C:\\SHOW\\NOW.TXT",
       "COPY /Y /V \"\\PIC2.TXT\" \"C:\\SHOW\\NOW.TXT\" > NUL"},
      {"blanks and redirection stay inside the paths", "C:\\MY TRAYS", "A > B.TXT", "C:\\MY SHOW\\N & W.TXT",
       "COPY /Y /V \"C:\\MY TRAYS\\A > B.TXT\" \"C:\\MY SHOW\\N & W.TXT\" > NUL"},
      {"124 characters", "C:\\TRAYS", "PIC2.TXT", dest81,
       "COPY /Y /V \"C:\\TRAYS\\PIC2.TXT\" \"" + dest81 + "\" > NUL"},
      {"quote in the slide name", "C:\\TRAYS", "PIC\"2.TXT", "C:\\SHOW\\NOW.TXT", ""},
      {"quote in the destination", "C:\\TRAYS", "PIC2.TXT", "C:\\SHOW\\N\"OW.TXT", ""},
      {"quote in the tray directory", "C:\\TR\"AYS", "PIC2.TXT", "C:\\SHOW\\NOW.TXT", ""},
      {"control character", "C:\\TRAYS", "PIC2.TXT", "C:\\SHOW\\N\x01OW.TXT", ""},
      {"line feed", "C:\\TRAYS", "PIC2.TXT\n", "C:\\SHOW\\NOW.TXT", ""},
      {"tab", "C:\\TRAYS", "PIC\t2.TXT", "C:\\SHOW\\NOW.TXT", ""},
      {"DEL", "C:\\TRAYS\x7F", "PIC2.TXT", "C:\\SHOW\\NOW.TXT", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    // Both folders exist in the refused cases too, so a refusal there comes from the characters in
    // the paths and not from a missing folder.
    run.dir.mkdir("SHOW");
    run.dir.mkdir("MY SHOW");
    run.state.tray_directory = c.directory;
    run.state.chosen_slide = c.slide;
    run.state.destination = c.destination;
    int status = run_steps(run.state, [&] { update_destination(run.state); });
    if (c.command.empty()) {
      EXPECT_EQ(status, kExitErrorScreen);
      // The message tells the two kinds of failure apart: a command that is refused shows the
      // update message, while a probe that fails shows the sharing one.
      EXPECT_TRUE(error_screen_shows(run.screen, messages::kUpdateDestination)) << run.screen.row_text(12);
      EXPECT_TRUE(run.commands.lines.empty());
      EXPECT_TRUE(std::filesystem::is_empty(run.dir / "SHOW")) << "nothing was probed";
    } else {
      EXPECT_EQ(status, kExitNormal);
      ASSERT_EQ(run.commands.lines.size(), 1u);
      EXPECT_EQ(run.commands.lines[0], c.command);
    }
  }
}

// One N more than the longest case of CopyCommandAsBuilt: 11 characters up to the slide, 17 for
// its path, a blank, 90 for the destination and 6 for the redirection make 125. The quotes are not
// counted, or the accepted line, 128 with them, would be refused as well.
TEST(UpdateDestination, ACopyCommandOver124CharactersEndsTheRun) {
  FakeRun run;
  set_up_tray(run);
  // COPY /Y /V C:\TRAYS\PIC2.TXT C:\SHOW\NNN... > NUL: 125 characters.
  run.state.destination = "C:\\SHOW\\" + std::string(82, 'N');
  int status = run_steps(run.state, [&] { update_destination(run.state); });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_TRUE(error_screen_shows(run.screen, messages::kUpdateDestination)) << run.screen.row_text(12);
  EXPECT_TRUE(run.commands.lines.empty());
}

TEST(UpdateDestination, ACopyThatFailsEndsTheRun) {
  FakeRun run;
  set_up_tray(run);
  run.dir.write("SHOW/NOW.TXT", "old\r\n");
  run.commands.on_run = [](const std::string&) { return 1; };
  int status = run_steps(run.state, [&] { update_destination(run.state); });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_TRUE(error_screen_shows(run.screen, messages::kUpdateDestination)) << run.screen.row_text(12);
  // The copy was started once and is not tried again. A wait belongs to the probe; a failed copy
  // ends the run.
  EXPECT_EQ(run.commands.lines.size(), 1u);
  EXPECT_EQ(run.dir.read("SHOW/NOW.TXT"), "old\r\n");
}

// Another program that holds `host` until it has slept for `hold`.
struct Holder {
  // The two locks leave the file open to others, so the probe has to ask for them. A running
  // program makes the open for writing itself fail with ETXTBSY.
  enum Kind { kRecordLock, kFlock, kRunning };

  // Returns once the hold is in place, or with `holding` false if it could not be had, so a test
  // must check `holding` before it relies on the wait. A child process takes the hold, since a
  // process's own record locks never conflict with its own probes.
  Holder(const std::string& host, Kind kind, std::chrono::milliseconds hold) {
    int ready[2];
    if (pipe(ready) != 0) std::abort();
    pid = fork();
    if (pid == 0) {
      ::close(ready[0]);
      if (kind == kRunning) {
        ::close(ready[1]);
        // The file at `host` must be a copy of the sleep program, which takes its time in seconds:
        // 500 ms becomes "0.500000".
        std::string seconds = std::to_string(static_cast<double>(hold.count()) / 1000.0);
        execl(host.c_str(), host.c_str(), seconds.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit leaves without running the exit handlers or
        // flushing the buffers copied from the test process.
        _exit(127);
      }
      // A write lock by fcntl needs a descriptor open for writing, hence O_RDWR.
      int fd = ::open(host.c_str(), O_RDWR);
      struct flock lock = {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      // Neither call blocks: if the lock is already taken, the child reports 'n' instead of
      // waiting for it.
      bool held = fd >= 0 && (kind == kRecordLock ? fcntl(fd, F_SETLK, &lock) == 0 : flock(fd, LOCK_EX | LOCK_NB) == 0);
      char c = held ? 'y' : 'n';
      if (::write(ready[1], &c, 1) != 1) _exit(1);
      // No unlock follows, because the end of the process releases either lock. The report goes
      // out before the sleep, so the hold still has nearly its full time to run when the
      // constructor returns.
      std::this_thread::sleep_for(hold);
      _exit(0);
    }
    ::close(ready[1]);
    char c = 'n';
    if (kind == kRunning) {
      // The program runs once its image is the file.
      for (int i = 0; i < 200; ++i) {
        if (std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored) == host) {
          c = 'y';
          break;
        }
        std::this_thread::sleep_for(5ms);
      }
    } else if (::read(ready[0], &c, 1) != 1) {
      // The child ended without a report. The read then returns 0 instead of blocking, since this
      // process has closed its own copy of the write end.
      c = 'n';
    }
    ::close(ready[0]);
    holding = c == 'y';
  }
  // Blocks until the hold is over and the child is gone. In the wait test the holder is declared
  // after the run and so destroyed first, before the folder that the child's file lies in.
  ~Holder() {
    int status;
    waitpid(pid, &status, 0);
  }

  pid_t pid = -1;
  bool holding = false;
  // Takes the error of read_symlink, which would throw without it when the link cannot be read.
  std::error_code ignored;
};

TEST(ProbeDestination, WaitsWhileAnotherProgramHoldsTheDestination) {
  struct Case {
    const char* name;
    Holder::Kind kind;
  } cases[] = {
      {"POSIX record lock", Holder::kRecordLock},
      {"flock lock", Holder::kFlock},
      {"running program", Holder::kRunning},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeRun run;
    set_up_tray(run);
    std::string host = run.dir / "SHOW/NOW.TXT";
    if (c.kind == Holder::kRunning) {
      std::filesystem::copy_file("/bin/sleep", host);
    } else {
      run.dir.write("SHOW/NOW.TXT", "old\r\n");
    }
    std::string before = run.dir.read("SHOW/NOW.TXT");
    run.screen.set_colours(7, 0);

    // Taken before the holder starts, so the time measured covers the whole hold. The lower bound
    // of 400 ms still leaves 100 ms to spare.
    auto start = std::chrono::steady_clock::now();
    double cpu_start = cpu_seconds();
    std::chrono::steady_clock::duration copied_after{};
    Holder holder(host, c.kind, 500ms);
    ASSERT_TRUE(holder.holding);
    run.commands.on_run = [&](const std::string&) {
      copied_after = std::chrono::steady_clock::now() - start;
      // Opening for writing shows that the program no longer runs, and the lock check below that
      // no lock is left. Without O_CREAT or O_TRUNC the open itself changes nothing in the file.
      int fd = ::open(host.c_str(), O_WRONLY);
      EXPECT_GE(fd, 0) << "copy only once the other program let go";
      if (fd >= 0) {
        EXPECT_FALSE(host_file_system().held_by_another_program(fd));
        ::close(fd);
      }
      // DEh is 30 on 5: 30 is colour 14 plus 16 for blinking, so the byte is 80h for the blink,
      // 50h for the background and 0Eh for the colour.
      EXPECT_EQ(run.screen.cell(6, 13).attr, 0xDE) << "wait message shown";
      return 0;
    };
    int status = run_steps(run.state, [&] { update_destination(run.state); });
    double cpu = cpu_seconds() - cpu_start;

    EXPECT_EQ(status, kExitNormal);
    EXPECT_EQ(run.commands.lines.size(), 1u);
    // How long each pause lasts is counted in WaitsOutAHoldAndNothingElse;
    // here only that the wait lasts the hold and ends some time after it.
    EXPECT_GE(copied_after, 400ms);
    EXPECT_LT(copied_after, 10s) << "still waiting long after the other program let go";
    // A probe that spun would use about as much processor time as the half second it waits.
    EXPECT_LT(cpu, 0.1) << "waiting must not spin";
    EXPECT_EQ(run.screen.row_text(6), std::string(12, ' ') + kWaitMessage.substr(0, kWaitMessage.size() - 1));
    for (int col = 13; col < 13 + static_cast<int>(kWaitMessage.size()); ++col)
      EXPECT_EQ(run.screen.cell(6, col).attr, 0xDE) << "column " << col;
    EXPECT_EQ(run.screen.attribute(), 0x1F) << "left at 15 on 1";
    EXPECT_EQ(run.dir.read("SHOW/NOW.TXT"), before);
    std::printf("%s: copy after %.3f s, cpu %.4f s while waiting\n", c.name,
                std::chrono::duration<double>(copied_after).count(), cpu);
  }
}

TEST(ProbeDestination, ADestinationThatCanNeverBeWrittenEndsTheRunAtOnce) {
  struct Case {
    const char* name;
    std::string destination;
  } cases[] = {
      {"missing folder", "C:\\NOPE\\NOW.TXT"},
      {"a folder", "C:\\SHOW"},
      {"below a file", "C:\\TRAYS\\PIC2.TXT\\NOW.TXT"},
      {"FIFO without a reader", "C:\\SHOW\\PIPE"},
      {"drive not in the table", "Q:\\NOW.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeFileSystem files;  // passes every call to the disk, counts the pauses
    FakeRun run(files);
    set_up_tray(run);
    // Opening a FIFO for writing blocks until a reader comes, unless the open is non-blocking and
    // fails at once. A probe that blocked would hang this test.
    ASSERT_EQ(mkfifo((run.dir / "SHOW/PIPE").c_str(), 0666), 0);
    run.state.destination = c.destination;
    int status = run_steps(run.state, [&] { update_destination(run.state); });
    EXPECT_EQ(files.slept(), 0ms) << "ends at once instead of probing again and again";
    EXPECT_EQ(status, kExitErrorScreen);
    EXPECT_EQ(run.state.error_message, messages::kSharing);
    EXPECT_TRUE(error_screen_shows(run.screen, messages::kSharing)) << run.screen.row_text(12);
    EXPECT_TRUE(run.commands.lines.empty());
  }
}

TEST(ProbeDestination, AReadOnlyDestinationEndsTheRunAtOnce) {
  test::FakeFileSystem files;  // passes every call to the disk, counts the pauses
  FakeRun run(files);
  set_up_tray(run);
  run.dir.write("SHOW/NOW.TXT", "old\r\n");
  chmod((run.dir / "SHOW/NOW.TXT").c_str(), 0444);
  // Root may write to a file whatever its mode, so the refusal shows only when the update runs
  // without that privilege. The checks are made inside the function, since the helper hands back a
  // single number.
  int result = test::run_unprivileged([&] {
    int status = run_steps(run.state, [&] { update_destination(run.state); });
    bool sharing = run.state.error_message == messages::kSharing && run.commands.lines.empty();
    bool at_once = files.slept() == 0ms;
    // Three answers in one number: the exit status in the hundreds, the sharing message without a
    // copy in the tens, and no pause in the units.
    return status * 100 + (sharing ? 10 : 0) + (at_once ? 1 : 0);
  });
  EXPECT_EQ(result, kExitErrorScreen * 100 + 11)
      << "error screen with the sharing message, no copy, no probing again and again";
  EXPECT_EQ(run.dir.read("SHOW/NOW.TXT"), "old\r\n");
}

// Holds and refusals made by a fake file system: the probe waits, a pause of
// 100 ms between tries, exactly as long as a hold lasts, and gives up at once
// on a refusal that cannot clear by itself.
TEST(ProbeDestination, WaitsOutAHoldAndNothingElse) {
  using Fake = test::FakeFileSystem;
  struct Case {
    const char* what;
    Fake::Op op;
    ErrorKind kind;
    // How many calls are refused before the fake lets them through: three refusals cost three
    // pauses, 300 ms, and the fourth probe succeeds. The refusals that end the run are given once,
    // so a run that wrongly tried again would get through, exit normally and fail its case.
    int times;
    int status;
    std::chrono::milliseconds slept;
  } cases[] = {
      {"the open is refused three times as busy", Fake::kOpen, ErrorKind::kHeld, 3, kExitNormal, 300ms},
      {"a lock is held for two probes", Fake::kHeld, ErrorKind::kHeld, 2, kExitNormal, 200ms},
      {"the open is denied", Fake::kOpen, ErrorKind::kDenied, 1, kExitErrorScreen, 0ms},
      {"the disk is full", Fake::kOpen, ErrorKind::kNoSpace, 1, kExitErrorScreen, 0ms},
      {"the folder is missing", Fake::kOpen, ErrorKind::kNotFound, 1, kExitErrorScreen, 0ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fake files;
    FakeRun run(files);
    set_up_tray(run);
    run.dir.write("SHOW/NOW.TXT", "old\r\n");
    files.refuse(c.op, c.kind, "/SHOW/NOW.TXT", c.times);
    int status = run_steps(run.state, [&] { update_destination(run.state); });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(files.slept(), c.slept);
    EXPECT_EQ(run.commands.lines.size(), c.status == kExitNormal ? 1u : 0u);
    // The wait message appears exactly when there was a pause.
    EXPECT_EQ(run.screen.row_text(6).find("Please wait") != std::string::npos, c.slept > 0ms);
    if (c.status != kExitNormal) {
      EXPECT_EQ(run.state.error_message, messages::kSharing);
    }
    EXPECT_EQ(run.dir.read("SHOW/NOW.TXT"), "old\r\n") << "the probe writes nothing";
  }
}

}  // namespace
}  // namespace kestrel
