#include "run/tray_turn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/messages.h"
#include "config/slide_tray_file.h"
#include "present/destination_update.h"
#include "support/fake_file_system.h"
#include "support/fake_run.h"
#include "support/run_steps.h"

namespace kestrel {
namespace {

using namespace std::chrono_literals;
using Fake = test::FakeFileSystem;

// Another run holds the tray, or another program the destination, for a
// number of attempts: the run waits 100 ms between them for as long as the
// hold lasts, and with a wait limit gives up once it has passed, with the
// sharing error. A tray file that cannot be locked is no reason to wait.
TEST(TrayTurn, WaitsForTheHoldUpToTheLimit) {
  struct Case {
    const char* what;
    Fake::Op op;
    ErrorKind kind;
    int times;
    std::optional<std::chrono::milliseconds> limit;
    int status;
    std::chrono::milliseconds slept;
  } cases[] = {
      {"the tray is free", Fake::kLock, ErrorKind::kHeld, 0, {}, kExitNormal, 0ms},
      {"another run has the tray for three attempts", Fake::kLock, ErrorKind::kHeld, 3, {}, kExitNormal, 300ms},
      {"... within a limit of a second", Fake::kLock, ErrorKind::kHeld, 3, 1000ms, kExitNormal, 300ms},
      {"another run keeps the tray, limit 1 s", Fake::kLock, ErrorKind::kHeld, 1000, 1000ms, kExitErrorScreen, 1000ms},
      {"another run keeps the tray, limit 0", Fake::kLock, ErrorKind::kHeld, 1000, 0ms, kExitErrorScreen, 0ms},
      {"the file system has no locks", Fake::kLock, ErrorKind::kOther, 1000, 0ms, kExitNormal, 0ms},
      {"the tray file cannot be opened", Fake::kOpenToLock, ErrorKind::kDenied, 1000, 0ms, kExitNormal, 0ms},
      {"the destination is held, limit 2 s", Fake::kHeld, ErrorKind::kHeld, 1000, 2000ms, kExitErrorScreen, 2000ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fake files;
    test::FakeRun run(files);
    run.dir.write("T/A.TRY", "DESTINATION=C:\\O.TXT\r\n");
    run.dir.write("T/B.TXT", "slide\r\n");
    run.dir.write("O.TXT", "old\r\n");
    run.state.tray_path = "C:\\T\\A.TRY";
    run.state.tray_directory = "C:\\T";
    run.state.chosen_slide = "B.TXT";
    run.state.destination = "C:\\O.TXT";
    run.state.wait_limit = c.limit;
    if (c.times > 0) files.refuse(c.op, c.kind, "/T/A.TRY", c.times);
    if (c.op == Fake::kHeld) files.hold("/O.TXT", c.times);
    int status = test::run_steps(run.state, [&] {
      take_tray_turn(run.state);
      update_destination(run.state);
      end_tray_turn(run.state);
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(files.slept(), c.slept);
    if (c.status != kExitNormal) {
      EXPECT_EQ(run.state.error_message, messages::kSharing);
    }
    EXPECT_EQ(run.commands.lines.size(), c.status == kExitNormal ? 1u : 0u) << "the copy runs only in turn";
    if (c.status == kExitNormal) {  // the error screen clears it
      EXPECT_EQ(run.screen.row_text(6).find("Please wait") != std::string::npos, c.slept > 0ms);
    }
  }
}

// The tray's record of the names it looked up starts before its turn; what
// it kept of them before a wait for the turn is looked up again after it:
// another program may have renamed the tray file meanwhile, here to other
// letter case.
TEST(TrayTurn, NamesLookedUpBeforeAWaitAreLookedUpAgainAfterIt) {
  Fake files;
  test::FakeRun run(files);
  run.dir.write("T/A.TRY", "DESTINATION=C:\\O.TXT\r\n");
  run.state.tray_path = "C:\\T\\A.TRY";
  files.refuse(Fake::kLock, ErrorKind::kHeld, "/T/A.TRY", 2);
  files.before(Fake::kLock, "/T/A.TRY", [&] { std::filesystem::rename(run.dir / "T/A.TRY", run.dir / "T/a.try"); });
  int status = test::run_steps(run.state, [&] {
    Drives::TrayRecord record(run.drives);
    take_tray_turn(run.state);
    open_tray_file(run.state);
    read_destination(run.state);
    end_tray_turn(run.state);
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(run.state.destination, "C:\\O.TXT");
}

// A file system that refuses flock (ENOLCK) gets the record lock instead,
// held and waited for the same way; only where neither can be had does the
// run go on without a turn, and it says so once, however many trays.
TEST(TrayTurn, TakesARecordLockWhereFlockIsRefusedAndTellsWhenThereIsNone) {
  const Status no_locks = Status::of(std::errc::no_lock_available);
  struct Case {
    const char* what;
    int record_held;     // attempts at which another run holds the record lock
    bool record_refused;  // the file system gives no record lock either
    std::chrono::milliseconds slept;
    std::string told;
  } cases[] = {
      {"the record lock is free", 0, false, 0ms, ""},
      {"another run holds the record lock for two attempts", 2, false, 200ms,
       "kestrel: waiting for another run to finish with C:\\T\\A.TRY\n"},
      {"no lock of either kind", 0, true, 0ms,
       "kestrel: cannot lock C:\\T\\A.TRY (No locks available): runs that overlap do not take turns at it\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fake files;
    test::FakeRun run(files);
    run.dir.write("T/A.TRY", "DESTINATION=C:\\O.TXT\r\n");
    run.state.tray_path = "C:\\T\\A.TRY";
    files.refuse(Fake::kLock, no_locks, "/T/A.TRY");
    if (c.record_held) files.refuse(Fake::kRecordLock, ErrorKind::kHeld, "/T/A.TRY", c.record_held);
    if (c.record_refused) files.refuse(Fake::kRecordLock, no_locks, "/T/A.TRY");
    testing::internal::CaptureStderr();
    int status = test::run_steps(run.state, [&] {
      for (int tray = 0; tray < 3; ++tray) {
        take_tray_turn(run.state);
        EXPECT_EQ(run.state.tray_turn.taken(), !c.record_refused);
        end_tray_turn(run.state);
      }
    });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
    EXPECT_EQ(status, kExitNormal);
    EXPECT_EQ(files.slept(), c.slept);
    EXPECT_EQ(files.count(Fake::kRecordLock, "/T/A.TRY"), 3 + c.record_held);
  }
}

// The wait line names the tray as the files name it, its control characters
// escaped, so a tray file's name cannot write to the terminal.
TEST(TrayTurn, TheWaitLineEscapesTheTraysName) {
  Fake files;
  test::FakeRun run(files);
  run.dir.write("T/A\x1b[2J.TRY", "DESTINATION=C:\\O.TXT\r\n");
  run.state.tray_path = "C:\\T\\A\x1b[2J.TRY";
  files.refuse(Fake::kLock, ErrorKind::kHeld, "/T/A", 1);
  testing::internal::CaptureStderr();
  int status = test::run_steps(run.state, [&] {
    take_tray_turn(run.state);
    end_tray_turn(run.state);
  });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "kestrel: waiting for another run to finish with C:\\T\\A\\x1b[2J.TRY\n");
  EXPECT_EQ(status, kExitNormal);
}

}  // namespace
}  // namespace kestrel
