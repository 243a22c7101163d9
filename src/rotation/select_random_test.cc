// Tests of the random order with the draw set by the test, and once with the
// clock-seeded generator.
#include "rotation/select_random.h"

#include <unistd.h>

#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "host/clock.h"
#include "pc/letter_case.h"
#include "rotation/random_draw.h"
#include "rotation/select_linear.h"
#include "support/test_tray.h"

namespace kestrel {
namespace {

using test::TestTray;

// Names and descriptions all differ, so a match on either one tells which line was taken.
const std::vector<std::string> kSlides = {"a.gif,first", "b.gif,second", "c.gif,third"};

TEST(SelectRandom, TheDrawPicksTheSlideLine) {
  struct Case {
    double r;
    const char* chosen;
    const char* description;
  } cases[] = {
      {0.0, "a.gif", "first"},
      {0.5, "b.gif", "second"},
      {std::nextafter(1.0, 0.0), "c.gif", "third"},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(kSlides);
    // The state names b.gif, so in the first and last cases the final check passes only if the
    // rotation rewrote the file.
    tray.write_state("b.gif\r\n");
    tray.s.draw_uniform = [&] { return c.r; };
    ASSERT_EQ(tray.rotate(select_random), kExitNormal) << "r = " << c.r;
    EXPECT_EQ(tray.s.chosen_slide, c.chosen) << "r = " << c.r;
    EXPECT_EQ(tray.s.slide_description, c.description) << "r = " << c.r;
    EXPECT_EQ(tray.row_9(), TestTray::printed_at_43(upper_case(c.chosen))) << "r = " << c.r;
    EXPECT_EQ(tray.state(), std::string(c.chosen) + "\r\n") << "r = " << c.r;
    EXPECT_EQ(tray.s.error_message, messages::kDefault);
  }
}

TEST(SelectRandom, TheStateFileIsReadButPlaysNoPart) {
  // A slide of the tray, a name not in it, an empty first line and extra lines must all lead to
  // the same b.gif for a draw of 0.5.
  for (const char* state : {"b.gif\r\n", "c.gif\r\n", "gone.gif\r\n", "\r\n", "any text at all\r\nmore\r\n"}) {
    TestTray tray;
    tray.write_tray(kSlides);
    tray.write_state(state);
    tray.s.draw_uniform = [] { return 0.5; };
    ASSERT_EQ(tray.rotate(select_random), kExitNormal) << '"' << state << '"';
    EXPECT_EQ(tray.s.chosen_slide, "b.gif") << '"' << state << '"';
    EXPECT_EQ(tray.state(), "b.gif\r\n") << '"' << state << '"';
  }
  // No state is written here. The trap creates the file with the tray's last slide, which is why
  // c.gif is read back as the previous slide.
  TestTray tray;
  tray.write_tray(kSlides);
  tray.s.draw_uniform = [] { return 0.0; };
  ASSERT_EQ(tray.rotate(select_random), kExitNormal) << "a state file created by the trap";
  EXPECT_EQ(tray.s.previous_slide, "c.gif");
  EXPECT_EQ(tray.s.chosen_slide, "a.gif");
}

TEST(SelectRandom, ClosesBothChannels) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.s.draw_uniform = [] { return 0.9; };
  int status = tray.run_steps([&] {
    tray.open_files();
    select_random(tray.s);
    // Looked at inside the steps, straight after select_random returns, so that nothing done at
    // the end of the run can account for a closed channel.
    EXPECT_FALSE(tray.run.channels.is_open(kTrayChannel));
    EXPECT_FALSE(tray.run.channels.is_open(kStateChannel));
  });
  // Also shows that the steps ran to their end, since a failure earlier on would have skipped the
  // two checks.
  EXPECT_EQ(status, kExitNormal);
}

// The first two cases fail while lines are still being read; the third reads its line and fails
// only when that line is split, under another message.
TEST(SelectRandom, FailuresShowTheMessageOfTheirStage) {
  struct Case {
    const char* what;
    std::vector<std::string> slides;
    int16_t slide_count;
    std::string state;
    double r;
    std::string_view message;
  } cases[] = {
      {"an empty state file", kSlides, 3, "", 0.0, messages::kRandomSlide},
      {"a tray shortened after the check", kSlides, 5, "a.gif\r\n", std::nextafter(1.0, 0.0), messages::kRandomSlide},
      {"a chosen line without a comma", {"a.gif,first", "b.gif second", "c.gif,third"}, 3, "a.gif\r\n", 0.5,
       messages::kDescription},
  };
  for (const auto& c : cases) {
    TestTray tray;
    tray.write_tray(c.slides);
    // The draw runs over this count, not over the lines written: with 5 and a draw just below 1.0,
    // the fifth line is asked for in a file of three.
    tray.s.slide_count = c.slide_count;
    tray.write_state(c.state);
    tray.s.draw_uniform = [&] { return c.r; };
    EXPECT_EQ(tray.rotate(select_random), kExitErrorScreen) << c.what;
    EXPECT_EQ(tray.s.error_message, c.message) << c.what;
    // A failed selection ends the run before the state file is rewritten.
    EXPECT_EQ(tray.state(), c.state) << c.what;
  }
}

// Without a draw set by the test, each choice is the one the generator
// seeded anew from that moment's hundredths gives. Rotations go on until the
// moments have called for each of the three slides, so a selection that
// ignores the draw, or seeds only once, cannot pass.
TEST(SelectRandom, TheClockSeededDrawChoosesASlideOfTheTray) {
  TestTray tray;
  tray.write_tray(kSlides);
  const char* names[] = {"a.gif", "b.gif", "c.gif"};
  std::set<int> called_for;
  for (int round = 0; round < 2000 && called_for.size() < 3; ++round) {
    uint32_t before = hundredths_since_midnight();
    ASSERT_EQ(tray.rotate(select_random), kExitNormal);
    uint32_t after = hundredths_since_midnight();
    // The rotation reads the clock itself. Only when the hundredth is the same before and after is
    // its seed known, so other rounds are not judged.
    if (after == before) {
      int position = slide_position(draw_from_seed(before), 3);
      ASSERT_EQ(tray.s.chosen_slide, names[position - 1]) << "seed " << before;
      called_for.insert(position);
    }
    // A hundredth lasts 10 ms, so the pause moves later rounds on to new seeds.
    usleep(3000);
  }
  EXPECT_EQ(called_for.size(), 3u) << "too few single-hundredth rotations to see every slide called for";
}

// The draw of 0.5 leaves b.gif in the state file, and the linear order must take the line after
// it.
TEST(SelectRandom, ATraySwitchedToLinearGoesOnAfterTheRandomChoice) {
  TestTray tray;
  tray.write_tray(kSlides);
  tray.s.draw_uniform = [] { return 0.5; };
  ASSERT_EQ(tray.rotate(select_random), kExitNormal);
  ASSERT_EQ(tray.rotate(select_linear), kExitNormal);
  EXPECT_EQ(tray.s.chosen_slide, "c.gif");
}

}  // namespace
}  // namespace kestrel
