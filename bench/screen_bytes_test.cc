// What the status screen costs on a terminal: a whole run of one three-slide
// tray on an 80x25 pseudo-terminal, counting every byte kestrel writes. The
// bar grows one cell at a time, so each step should send that cell and not
// the screen again.
#include <gtest/gtest.h>

#include "home.h"

namespace kestrel::test {
namespace {

constexpr size_t kBudget = 8 * 1024;

void make_three_slide_tray(const Home& home) {
  home.config({Home::config_line("LINEAR", "C:\\TRAYS\\MORNING.TRY")});
  home.tray("TRAYS/MORNING.TRY", "C:\\SHOW\\MORNING.TXT",
            {"DAWN.TXT, First light", "NOON.TXT, High noon", "DUSK.TXT, Dusk"});
  home.dir().mkdir("SHOW");
}

TEST(ScreenBytes, OneStatusScreenFitsTheBudget) {
  Home home;
  make_three_slide_tray(home);
  PtyRun run = home.run_on_terminal();
  ASSERT_EQ(run.exit_status, 0) << run.raw_output;
  ASSERT_NE(run.row_text(18).find("\u2592"), std::string::npos) << "the bar was drawn";
  EXPECT_LE(run.raw_output.size(), kBudget);
}

TEST(ScreenBytes, EachBarStepSendsLittleMoreThanItsCell) {
  Home home;
  make_three_slide_tray(home);
  PtyRun run = home.run_on_terminal();
  ASSERT_EQ(run.exit_status, 0);
  // The 72 bar cells, each a three-byte glyph, and at most two cursor moves
  // of eight bytes per step.
  size_t bar = run.raw_output.rfind("\u2592") - run.raw_output.find("\u2592");
  EXPECT_LE(bar, 72u * (3 + 16));
}

}  // namespace
}  // namespace kestrel::test
