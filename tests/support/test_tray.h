// Test helper: one tray in C:\TRAYS of a scratch run, with its tray file and
// state file, and the tray's rotation steps run the way the run driver runs
// them, returning the exit status the run ends with.
#pragma once

#include <string>
#include <vector>

#include "config/slide_tray_file.h"
#include "core/error_trap.h"
#include "core/messages.h"
#include "rotation/state_file.h"
#include "support/fake_run.h"
#include "support/run_steps.h"

namespace kestrel::test {

using Selection = void (*)(RunState&);

struct TestTray {
  FakeRun run;
  RunState& s = run.state;
  std::string state_name;  // the state file's host name in TRAYS

  explicit TestTray(const std::string& file_name = "SPRING.LST", FileSystem& files = host_file_system())
      : run(files) {
    run.dir.mkdir("TRAYS");
    s.home_directory = "C:\\";
    s.tray_directory = "C:\\TRAYS";
    s.tray_file_name = file_name;
    s.tray_path = "C:\\TRAYS\\" + file_name;
    state_name = file_name.substr(0, file_name.find('.')) + ".DAT";
  }

  // Writes the tray file and sets what the slide check leaves behind.
  void write_tray(const std::vector<std::string>& slide_lines, const std::string& tail = "") {
    std::string bytes = "DESTINATION=C:\\SHOW.GIF\r\n";
    for (const auto& line : slide_lines) bytes += line + "\r\n";
    run.dir.write("TRAYS/" + s.tray_file_name, bytes + tail);
    s.slide_count = static_cast<int16_t>(slide_lines.size());
    s.last_tray_slide = split_slide_line(slide_lines.back()).name;
  }

  void write_state(const std::string& bytes) { run.dir.write("TRAYS/" + state_name, bytes); }
  std::string state() const { return run.dir.read("TRAYS/" + state_name); }
  bool has_state() const { return run.dir.exists("TRAYS/" + state_name); }

  // Runs `body` as steps of a run under the default trap; the run ends
  // normally when the body returns.
  template <class Body>
  int run_steps(Body body) {
    return test::run_steps(s, body);
  }

  // The state file and the tray file opened, as a rotation starts.
  void open_files() {
    open_state_file(s);
    open_tray_file(s);
  }

  // One tray's rotation on a cleared screen: state file, tray file, selection
  // and the state file rewritten.
  int rotate(Selection select) {
    run.screen.clear_screen();
    return run_steps([&] {
      open_files();
      select(s);
      write_state_file(s);
    });
  }

  // Row 9 as the selection leaves it, with `text` printed at column 43.
  static std::string printed_at_43(const std::string& text) { return std::string(42, ' ') + text; }
  std::string row_9() const { return run.screen.row_text(9); }
};

}  // namespace kestrel::test
