// Tests of the linear order: which slide follows the state file's, the wrap,
// and the failures after a match.
#include "rotation/select_linear.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "pc/letter_case.h"
#include "support/test_tray.h"

namespace kestrel {
namespace {

using test::TestTray;

const std::vector<std::string> kABC = {"A.gif,first", "B.gif,second", "C.gif,third"};
const std::vector<std::string> kABAC = {"A.gif,first", "B.gif,second", "A.gif,again", "C.gif,third"};
// A name is what comes before a line's last comma, so "A,B" is a name.
const std::vector<std::string> kCommas = {"A,B,first", "A,second", "B,third", "A,B,C,fourth"};

TEST(SelectLinear, ChoosesTheSlideAfterTheOneTheStateFileNames) {
  const std::string kMissing = "(none)";
  struct Case {
    const char* tray;
    std::vector<std::string> slides;
    std::string state;       // the state file's bytes, or kMissing
    const char* chosen;      // nullptr: the run ends on the error screen
    const char* description;
    bool printed;
  } cases[] = {
      {"A,B,C", kABC, "A.gif\r\n", "B.gif", "second", true},
      {"A,B,C", kABC, "C.gif\r\n", "A.gif", "first", true},
      {"A,B,C", kABC, kMissing, "A.gif", "first", true},
      {"A,B,C", kABC, "\r\n", "A.gif", "first", false},
      {"A,B,C", kABC, " \r\n", "A.gif", "first", false},
      {"A,B,C", kABC, "  \r\n", nullptr, nullptr, false},
      {"A,B,C", kABC, "a.gif\r\n", nullptr, nullptr, false},
      {"A,B,C", kABC, "D.gif\r\n", nullptr, nullptr, false},
      {"A,B,C", kABC, "B.gif", "C.gif", "third", true},
      {"A,B,C", kABC, "", nullptr, nullptr, false},
      {"A,B,A,C", kABAC, "A.gif\r\n", "B.gif", "second", true},
      {"A,B,A,C", kABAC, "B.gif\r\n", "A.gif", "again", true},
      {"A,B,A,C", kABAC, "C.gif\r\n", "A.gif", "first", true},
      {"A,B,A,C", kABAC, kMissing, "A.gif", "first", true},
      {"A,B / A / B / A,B,C", kCommas, "A\r\n", "B", "third", true},
      {"A,B / A / B / A,B,C", kCommas, "A,B\r\n", "A", "second", true},
      {"A,B / A / B / A,B,C", kCommas, "A,B,C\r\n", "A,B", "first", true},
      {"A,B / A / B / A,B,C", kCommas, "A,\r\n", nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(c.slides);
    if (c.state != kMissing) tray.write_state(c.state);
    std::string label = std::string(c.tray) + " with state \"" + c.state + "\"";
    int status = tray.rotate(select_linear);
    if (!c.chosen) {
      EXPECT_EQ(status, kExitErrorScreen) << label;
      EXPECT_EQ(tray.s.error_message, messages::kNewSlide) << label;
      EXPECT_EQ(tray.state(), c.state) << label << ": the state file is only read";
      continue;
    }
    EXPECT_EQ(status, kExitNormal) << label;
    EXPECT_EQ(tray.s.chosen_slide, c.chosen) << label;
    EXPECT_EQ(tray.s.slide_description, c.description) << label;
    EXPECT_EQ(tray.state(), std::string(c.chosen) + "\r\n") << label;
    EXPECT_EQ(tray.row_9(), c.printed ? TestTray::printed_at_43(upper_case(c.chosen)) : "") << label;
  }
}

// Names of eight bytes and more are first compared by their last eight: a
// name that shares those, or all but one of its bytes, with another is not
// taken for it, and letter case and blanks still count.
TEST(SelectLinear, LongNamesMatchOnlyWhole) {
  const std::vector<std::string> slides = {
      "X00001.TXT,one",   "S00001.TXT,two",    "S00001.TXU,three", "S10001.TXT,four",  "ABCDEFGH,five",
      "ABCDEFGHI,six",    "BCDEFGHI,seven",    "S00002.TXT ,eight", "s00003.txt,nine", "S00003.TXT,ten"};
  struct Case {
    std::string state;
    const char* chosen;  // nullptr: the state names no slide of the tray
  } cases[] = {
      {"S00001.TXT", "S00001.TXU"},  // not X00001.TXT, though its last eight bytes are alike
      {"X00001.TXT", "S00001.TXT"},
      {"S00001.TXU", "S10001.TXT"},  // the first byte of the last eight differs
      {"S10001.TXT", "ABCDEFGH"},    // all but the second byte alike
      {"ABCDEFGH", "ABCDEFGHI"},     // exactly eight bytes
      {"ABCDEFGHI", "BCDEFGHI"},
      {"BCDEFGHI", "S00002.TXT "},   // not ABCDEFGHI, whose last eight bytes these are
      {"S00002.TXT ", "s00003.txt"},
      {"S00002.TXT", nullptr},       // the line's name ends in a blank
      {"S00003.TXT", "X00001.TXT"},  // the wrap; not s00003.txt
      {"s00003.txt", "S00003.TXT"},
      {"S00003.TXt", nullptr},
      {"00001.TXT", nullptr},        // a line's name ends the same
      {"S00001.TX", nullptr},        // a line's name starts the same
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(slides);
    tray.write_state(c.state + "\r\n");
    int status = tray.rotate(select_linear);
    if (!c.chosen) {
      EXPECT_EQ(status, kExitErrorScreen) << c.state;
      continue;
    }
    EXPECT_EQ(status, kExitNormal) << c.state;
    EXPECT_EQ(tray.s.chosen_slide, c.chosen) << c.state;
  }
}

TEST(SelectLinear, ClosesBothChannelsAndRestoresTheDefaultMessage) {
  TestTray tray;
  tray.write_tray(kABC);
  tray.write_state("B.gif\r\n");
  int status = tray.run_steps([&] {
    tray.open_files();
    select_linear(tray.s);
    EXPECT_FALSE(tray.run.channels.is_open(kTrayChannel));
    EXPECT_FALSE(tray.run.channels.is_open(kStateChannel));
    EXPECT_EQ(tray.s.error_message, messages::kDefault);
    EXPECT_EQ(tray.run.screen.cursor_row(), 10);
    EXPECT_EQ(tray.run.screen.cursor_column(), 1);
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(tray.s.previous_slide, "B.gif");
  EXPECT_EQ(tray.row_9(), TestTray::printed_at_43("C.GIF"));
}

TEST(SelectLinear, TheWrapOpensTheTrayFileAgainByItsPath) {
  TestTray tray;
  tray.write_tray(kABC);
  tray.write_state("C.gif\r\n");
  int status = tray.run_steps([&] {
    tray.open_files();
    // Replaced while the first opening is still being read: only opening the
    // path again can see the new first slide.
    tray.run.dir.write("TRAYS/NEW.LST", "DESTINATION=C:\\SHOW.GIF\r\nX.gif,new\r\n");
    std::filesystem::rename(tray.run.dir / "TRAYS/NEW.LST", tray.run.dir / "TRAYS/SPRING.LST");
    select_linear(tray.s);
  });
  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "X.gif");
  EXPECT_EQ(tray.row_9(), TestTray::printed_at_43("X.GIF"));
}

TEST(SelectLinear, TheTrayDataEndsAtAnEndOfFileByte) {
  TestTray tray;
  tray.write_tray(kABC, "\x1A" "D.gif,after the end\r\n");
  tray.write_state("C.gif\r\n");
  EXPECT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "A.gif");
}

TEST(SelectLinear, FailuresAfterTheMatchShowTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(TestTray&)> meddle;  // after the tray file is opened
    std::string_view message;
  } cases[] = {
      {"the tray file gone before the wrap",
       [](TestTray& t) { std::filesystem::remove(t.run.dir / "TRAYS/SPRING.LST"); }, messages::kNewSlide},
      {"a first slide line without a comma after the wrap",
       [](TestTray& t) { t.run.dir.write("TRAYS/SPRING.LST", "DESTINATION=C:\\SHOW.GIF\r\nA.gif first\r\n"); },
       messages::kDescription},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(kABC);
    tray.write_state("C.gif\r\n");
    int status = tray.run_steps([&] {
      tray.open_files();
      c.meddle(tray);
      select_linear(tray.s);
    });
    EXPECT_EQ(status, kExitErrorScreen) << c.what;
    EXPECT_EQ(tray.s.error_message, c.message) << c.what;
    EXPECT_EQ(tray.state(), "C.gif\r\n") << c.what;
  }
  for (const char* state : {"A.gif\r\n", "C.gif\r\n"}) {
    TestTray tray;
    tray.write_tray({"A.gif,first", "B.gif second", "C.gif,third"});
    tray.write_state(state);
    EXPECT_EQ(tray.rotate(select_linear), kExitErrorScreen) << state;
    EXPECT_EQ(tray.s.error_message, messages::kDescription) << state << ": a line without a comma on the way";
    EXPECT_EQ(tray.s.where.line, 3) << state;
    EXPECT_EQ(tray.s.where.piece, "B.gif second") << state;
  }
}

TEST(SelectLinear, TwoSlidesAlternateFromANewStateFile) {
  TestTray tray;
  tray.write_tray({"One.png,first", "Two.png,second"});
  std::vector<std::string> chosen;
  for (int run = 0; run < 5; ++run) {
    ASSERT_EQ(tray.rotate(select_linear), kExitNormal) << "run " << run;
    chosen.push_back(tray.s.chosen_slide);
    EXPECT_EQ(tray.state(), tray.s.chosen_slide + "\r\n") << "run " << run;
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"One.png", "Two.png", "One.png", "Two.png", "One.png"}));
}

TEST(SelectLinear, ABlankBeforeTheCommaStaysInTheNameAcrossRuns) {
  TestTray tray;
  tray.write_tray({"A.gif,first", "B.gif ,second", "C.gif,third"});
  tray.write_state("A.gif\r\n");
  ASSERT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "B.gif ");
  EXPECT_EQ(tray.state(), "B.gif \r\n");
  ASSERT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "C.gif");
}

TEST(SelectLinear, AnEmptyDescriptionIsKept) {
  TestTray tray;
  tray.write_tray({"A.gif,first", "B.gif,"});
  tray.write_state("A.gif\r\n");
  ASSERT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "B.gif");
  EXPECT_EQ(tray.s.slide_description, "");
}

}  // namespace
}  // namespace kestrel
