#include "run/tray_turn.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/messages.h"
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

}  // namespace
}  // namespace kestrel
