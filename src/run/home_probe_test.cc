// The home directory probe run through the bundled interpreter, as a run
// starts it: the listing it writes is the one the probe reads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "config/home_directory.h"
#include "interpreter/process_runner.h"
#include "support/run_steps.h"
#include "support/fake_run.h"

namespace kestrel {
namespace {

constexpr auto run_steps = [](RunState& s, auto body) { return test::run_steps_keeping_channels(s, body); };

// The listing written by the bundled interpreter itself, found through COMSPEC.
TEST(FindHomeDirectory, ReadsTheListingOfTheBundledInterpreter) {
  const char* build = std::getenv("KESTREL_BUILD_DIR");
  std::string interpreter = build ? std::string(build) + "/kestrel-command" : "";
  if (interpreter.empty() || !std::filesystem::exists(interpreter)) GTEST_SKIP() << "kestrel-command not built";

  test::ScratchDir dir;
  dir.mkdir("Work/Sub");
  test::WorkingDirectory cwd(dir / "Work");
  Drives drives("C=" + dir.path() + ";Z=/", dir / "Work");
  Channels channels(drives);
  Screen screen;
  Environment env = Environment::of_this_process();
  std::unique_ptr<CommandRunner> runner = make_process_runner(drives, screen, env);
  RunState state(drives, channels, screen, *runner);

  std::string comspec = "Z:" + std::filesystem::canonical(interpreter).string();
  for (char& ch : comspec)
    if (ch == '/') ch = '\\';
  env.set("COMSPEC", comspec);
  int status = run_steps(state, [&] { find_home_directory(state); });

  EXPECT_EQ(status, kExitNormal);
  EXPECT_EQ(state.home_directory, "C:\\WORK");
  EXPECT_FALSE(dir.exists("Work/~DIR.TMP"));
}

}  // namespace
}  // namespace kestrel
