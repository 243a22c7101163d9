/*
 * Checks the tray loop alone, then with the configuration reader behind it. The passes given to
 * run_tray_loop are plain functions, so they leave what they saw in globals, which each test
 * clears before its loop. The second test counts, reopens and loops in that order, then checks the
 * state a failing read leaves.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/configuration_file.h"
#include "core/messages.h"
#include "support/fake_run.h"
#include "support/run_steps.h"

namespace kestrel {
namespace {

std::vector<int16_t> g_seen;
void record_pass(RunState& s) { g_seen.push_back(s.tray_index); }

// At 32767, the largest int16_t, tray_index has no room for a value one past the end.
TEST(TrayLoop, RunsOncePerTrayAndEndsAtTheLargestCount) {
  struct Case {
    int16_t count;
    size_t passes;
  } cases[] = {{1, 1}, {5, 5}, {0, 0}, {-3, 0}, {32767, 32767}};
  for (const auto& c : cases) {
    test::FakeRun run;
    run.state.tray_count = c.count;
    g_seen.clear();
    run_tray_loop(run.state, record_pass);
    ASSERT_EQ(g_seen.size(), c.passes) << "tray_count " << c.count;
    for (size_t i = 0; i < g_seen.size(); ++i) ASSERT_EQ(g_seen[i], static_cast<int16_t>(i + 1));
  }
}

// The steps under test leave the channels as they are.
constexpr auto run_steps = [](RunState& s, auto body) { return test::run_steps_keeping_channels(s, body); };

std::vector<std::string> g_paths;
void read_one_tray(RunState& s) {
  read_tray_line(s);
  // Reached only when the read succeeds, so the failing third tray adds no path.
  g_paths.push_back(s.tray_path);
}

TEST(CountTrays, AnEmptyLastLineIsATrayThatFailsOnlyWhenItsTurnComes) {
  test::FakeRun run;
  run.dir.write("KESTREL.CFG", "LINEAR          C:\\T\\A.TRY\r\nRANDOM          C:\\T\\B.TRY\r\n\r\n");
  g_paths.clear();
  int status = run_steps(run.state, [&] {
    open_configuration_file(run.state);
    count_trays(run.state);
    open_configuration_file(run.state);
    run_tray_loop(run.state, read_one_tray);
  });
  EXPECT_EQ(run.state.tray_count, 3);
  EXPECT_EQ(g_paths, (std::vector<std::string>{"C:\\T\\A.TRY", "C:\\T\\B.TRY"}));
  EXPECT_EQ(run.state.tray_index, 3);
  EXPECT_EQ(status, kExitErrorScreen);
  EXPECT_EQ(run.state.error_message, messages::kReadTrayLine);
}

}  // namespace
}  // namespace kestrel
