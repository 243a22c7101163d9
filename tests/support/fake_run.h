// A run in a scratch folder mapped as drive C:, with the screen as a model
// only and a command runner that records the lines it is given instead of
// starting processes. Tests of single steps build on it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/run_state.h"
#include "pc/channels.h"
#include "pc/command_runner.h"
#include "pc/drives.h"
#include "pc/screen.h"
#include "support/scratch_dir.h"

namespace kestrel::test {

class FakeCommandRunner : public CommandRunner {
 public:
  int run(std::string_view line) override {
    lines.emplace_back(line);
    return on_run ? on_run(std::string(line)) : 0;
  }
  std::vector<std::string> lines;
  // What the "interpreter" does and the status it returns.
  std::function<int(const std::string&)> on_run;
};

struct FakeRun {
  // Every file is reached through `files`.
  explicit FakeRun(FileSystem& files = host_file_system()) : drives("C=" + dir.path(), dir.path(), files) {}

  ScratchDir dir;
  WorkingDirectory cwd{dir.path()};
  Drives drives;
  Channels channels{drives};
  Screen screen;
  FakeCommandRunner commands;
  RunState state{drives, channels, screen, commands};
};

}  // namespace kestrel::test
