/*
 * Drives the error path from failure to screen on a fake run. A step that fails reaches the
 * installed trap, which shows the current message, returns for a retry or fails in turn; run_steps
 * gives back the exit status, and the tests then look at the screen, channels and files left
 * behind. The later tests call message_line directly, to check how the place recorded in the state
 * becomes text.
 */
#include "core/error_trap.h"

#include <gtest/gtest.h>

#include "core/messages.h"
#include "host/atomic_file.h"
#include "support/fake_run.h"
#include "support/run_steps.h"

namespace kestrel {
namespace {

using test::FakeRun;
using test::run_steps;

TEST(ErrorScreen, MessageIsCentredWithHalvesGoingToEven) {
  struct Case {
    std::string_view message;
    // One-based column of the message's leading blank: (80 - length) / 2, a half going to the even
    // number. 47 characters give 16.5 and column 16; 41 give 19.5 and column 20.
    int column;
  } cases[] = {
      {messages::kOpenTrayFile, 16},     // 47 characters
      {messages::kScreen, 16},           // 49
      {messages::kDefault, 15},          // 50
      {messages::kHomeDirectory, 14},    // 52
      {messages::kBadDestination, 8},    // 64
      {messages::kUpdateState, 20},      // 41
      {messages::kSharing, 22},          // 36
  };
  for (const auto& c : cases) {
    FakeRun run;
    // Other colours and an old line of text, so that a screen not cleared, or cleared in the old
    // colours, fails the checks below.
    run.screen.set_colours(30, 5);
    run.screen.print_line("left over");
    run.state.error_message = c.message;
    show_error_screen(run.state);
    std::string expected = std::string(c.column - 1, ' ') + std::string(c.message);
    expected.erase(expected.find_last_not_of(' ') + 1);
    EXPECT_EQ(run.screen.row_text(12), expected) << c.message.size();
    EXPECT_EQ(run.screen.cell(12, c.column).attr, 0x0B) << "light cyan on black";
    for (int row = 1; row <= 25; ++row) {
      if (row != 12) {
        EXPECT_EQ(run.screen.row_text(row), "") << "row " << row;
      }
    }
    EXPECT_EQ(run.screen.cell(1, 1).attr, 0x0B);
    EXPECT_EQ(run.screen.cursor_row(), 24);
    EXPECT_EQ(run.screen.cursor_column(), 1);
    EXPECT_EQ(run.screen.attribute(), 0x07);
  }
}

TEST(ErrorTrap, AFailureShowsTheCurrentMessageAndClosesEveryChannel) {
  FakeRun run;
  run.dir.write("A.TXT", "a\r\n");
  run.dir.write("D.TXT", "old\r\n");
  int status = run_steps(run.state, [&] {
    run.channels.open_for_reading(1, "A.TXT");
    run.channels.open_for_reading(3, "A.TXT");
    run.channels.open_for_probe(4, "D.TXT");
    replace_file(run.dir / "S.DAT", "NEW\r\n");
    // The screen shows this text although the open that fails is on the tray channel: the message
    // comes from the state, not from the failure, so a step sets it beforehand.
    run.state.error_message = messages::kOpenState;
    run.channels.open_for_reading(2, "MISSING.TRY");
    ADD_FAILURE() << "ran on after the failure";
  });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_NE(run.screen.row_text(12).find("Error opening DAT file!"), std::string::npos);
  EXPECT_FALSE(run.channels.is_open(1));
  EXPECT_FALSE(run.channels.is_open(3));
  EXPECT_FALSE(run.channels.is_open(4));
  EXPECT_EQ(run.dir.read("S.DAT"), "NEW\r\n");  // what was written stays
  EXPECT_EQ(run.dir.read("D.TXT"), "old\r\n");  // the probe changes nothing
}

TEST(ErrorTrap, FailWithMessageEndsTheRunOnTheErrorScreen) {
  FakeRun run;
  run.dir.write("X.DAT", "x\r\n");
  int status = run_steps(run.state, [&] {
    run.channels.open_for_reading(2, "X.DAT");
    fail_with_message(run.state, messages::kTooFewSlides);
  });
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_EQ(run.state.error_message, messages::kTooFewSlides);
  // 17 blanks bring the message to column 18, and its own leading blank is the 18th.
  EXPECT_EQ(run.screen.row_text(12), std::string(18, ' ') + "KESTREL ERROR: Not enough slides to rotate!");
  EXPECT_FALSE(run.channels.is_open(2));
}

// A trap is a plain function pointer and can capture nothing, so the count is a global, which the
// test sets to 0 first.
int g_handled = 0;
void counting_trap(RunState&) { ++g_handled; }

TEST(ErrorTrap, OnlyTheCoveredOperationIsRetried) {
  FakeRun run;
  g_handled = 0;
  int before = 0, attempts = 0, after = 0;
  int status = run_steps(run.state, [&] {
    ++before;
    install_trap(run.state, counting_trap);
    retry_covered(run.state, [&] {
      ++attempts;
      // The flag must be down again before each retry, or the next failure would count as one
      // inside a trap and end the run unhandled.
      EXPECT_FALSE(run.state.handling);
      if (attempts < 3) fail("busy");
    });
    install_trap(run.state, default_trap);
    ++after;
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(before, 1);
  // Attempts 1 and 2 fail and call the trap once each; the third succeeds and calls none.
  EXPECT_EQ(attempts, 3);
  EXPECT_EQ(g_handled, 2);
  EXPECT_EQ(after, 1);
}

void failing_trap(RunState& s) { s.channels.open_for_probe(2, "NO\\SUCH\\FOLDER\\X.DAT"); }

TEST(ErrorTrap, AFailureWhileATrapHandlesOneGivesTheUnhandledReport) {
  FakeRun run;
  testing::internal::CaptureStdout();
  int status = run_steps(run.state, [&] {
    replace_file(run.dir / "KEEP.DAT", "KEPT\r\n");
    // The report pairs this task with the reason of the second failure, the trap's own, and not
    // with "state file missing".
    run.state.trap_task = "creating the state file C:\\NO\\X.DAT";
    install_trap(run.state, failing_trap);
    retry_covered(run.state, [&] { fail("state file missing"); });
    ADD_FAILURE() << "ran on after the unhandled failure";
  });
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, kExitUnhandled);
  // What was being done in plain words, and the host's reason for the failure.
  EXPECT_EQ(out.substr(0, out.find("\r\n", 2) + 2),
            "\r\nUnhandled failure while creating the state file C:\\NO\\X.DAT: No such file or directory\r\n");
  EXPECT_EQ(out.find("Hit any key"), std::string::npos) << "no key prompt without a console";
  EXPECT_EQ(run.screen.row_text(12), "") << "no error screen";
  EXPECT_EQ(run.dir.read("KEEP.DAT"), "KEPT\r\n");
}

TEST(ErrorTrap, TheMessageLineCarriesThePlaceAsCompilersWriteIt) {
  struct Case {
    // Each place below has a line or a piece, so the default HostPathOf::kFile adds no host path
    // to these texts.
    Whereabouts where;
    std::string line;
  } cases[] = {
      {{}, "KESTREL ERROR: A specified slide could not be found!"},
      {{"C:\\T\\W.TRY", 1, ""}, "KESTREL ERROR: A specified slide could not be found! (C:\\T\\W.TRY:1)"},
      {{"C:\\T\\W.TRY", 3, "RED.PPM"},
       "KESTREL ERROR: A specified slide could not be found! (C:\\T\\W.TRY:3: RED.PPM)"},
      {{"C:\\T\\W.TRY", 0, "A to B"}, "KESTREL ERROR: A specified slide could not be found! (C:\\T\\W.TRY: A to B)"},
      // A line of megabytes shows its first 200 characters and a mark.
      {{"C:\\T\\W.DAT", 1, std::string(10'000'000, 'A')},
       "KESTREL ERROR: A specified slide could not be found! (C:\\T\\W.DAT:1: " + std::string(200, 'A') + "...)"},
      {{"C:\\" + std::string(300, 'P'), 2, "X"},
       "KESTREL ERROR: A specified slide could not be found! (C:\\" + std::string(197, 'P') + "...:2: X)"},
  };
  // File and piece are cut separately, at 200 characters each: of the long path "C:\" and 197
  // letters stay, and the line number and piece still follow.
  for (const auto& c : cases) {
    FakeRun run;
    run.state.error_message = messages::kSlideNotFound;
    run.state.where = c.where;
    EXPECT_EQ(message_line(run.state), c.line);
  }
}

// Where the place names a DOS path, the line also names the host path it
// led to, in the host's own letter case where the parts exist, read from the
// home folder wherever the run stands when it fails.
TEST(ErrorTrap, TheMessageLineNamesTheHostPathOfThePlace) {
  FakeRun run;
  run.dir.mkdir("Sub/trays");
  run.dir.mkdir("elsewhere");
  run.state.home_directory = "C:\\SUB";
  run.state.tray_directory = "TRAYS";
  // Makes the current folder the wrong base: TRAYS\W.TRY has to lead to Sub/trays, never to a
  // folder under elsewhere.
  run.drives.change_directory("C:\\ELSEWHERE");
  struct Case {
    Whereabouts where;
    std::string place;  // the text between the parentheses
  } cases[] = {
      {{"C:\\SUB\\TRAYS\\W.TRY", 0, ""}, "C:\\SUB\\TRAYS\\W.TRY, host path " + run.dir / "Sub/trays/W.TRY"},
      {{"TRAYS\\W.TRY", 0, ""}, "TRAYS\\W.TRY, host path " + run.dir / "Sub/trays/W.TRY"},
      {{"\\W.TRY", 0, ""}, "\\W.TRY, host path " + run.dir / "W.TRY"},
      {{"KESTREL.CFG", 1, "LINEAR", HostPathOf::kFile}, "KESTREL.CFG:1: LINEAR"},
      {{"KESTREL.CFG", 1, "C:TRAYS\\W.TRY", HostPathOf::kPiece},
       "KESTREL.CFG:1: C:TRAYS\\W.TRY, host path " + run.dir / "Sub/trays/W.TRY"},
      {{"KESTREL.CFG", 1, "Q:\\W.TRY", HostPathOf::kPiece}, "KESTREL.CFG:1: Q:\\W.TRY"},  // no such drive
      {{"T.TRY", 3, "RED.PPM", HostPathOf::kSlide}, "T.TRY:3: RED.PPM, host path " + run.dir / "Sub/trays/RED.PPM"},
      {{"T.TRY", 3, "", HostPathOf::kSlide}, "T.TRY:3"},
  };
  run.state.error_message = messages::kSlideNotFound;
  // kFile adds a host path only without line and piece, kPiece reads the piece as a path, and
  // kSlide looks for it in tray_directory. An unknown drive or an empty piece adds none.
  for (const auto& c : cases) {
    run.state.where = c.where;
    EXPECT_EQ(message_line(run.state), "KESTREL ERROR: A specified slide could not be found! (" + c.place + ")");
  }
}

TEST(ErrorTrap, APlaceKeepsOnlyWhatAMessageShows) {
  FakeRun run;
  // The cut is made on recording, so the state never holds on to a line of megabytes.
  note_place(run.state, "C:\\T\\W.DAT", 1, std::string(10'000'000, 'A'));
  EXPECT_EQ(run.state.where.piece, std::string(200, 'A') + "...");
}

TEST(ErrorTrap, TheDefaultMessageForgetsThePlace) {
  FakeRun run;
  run.state.error_message = messages::kSlideNotFound;
  note_place(run.state, "C:\\T\\W.TRY", 3, "RED.PPM");
  // The place has to go with the message, or a later failure would name the file and slide of an
  // earlier step.
  restore_default_message(run.state);
  EXPECT_EQ(message_line(run.state), "KESTREL ERROR: An unexpected error has occurred!");
}

}  // namespace
}  // namespace kestrel
