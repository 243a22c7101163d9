#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_run.h"

namespace kestrel {
namespace {

std::vector<int16_t> g_seen;
void record_pass(RunState& s) { g_seen.push_back(s.tray_index); }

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

}  // namespace
}  // namespace kestrel
