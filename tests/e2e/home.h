// The whole-program fixture: a scratch folder mapped as drive C: that holds a
// KESTREL.CFG, tray files and slides, and ways to run the real kestrel (with
// its bundled kestrel-command) in it, on a pseudo-terminal read back through
// a terminal emulator, or without a terminal as a timer would run it.
#pragma once

#include <string>
#include <vector>

#include "pty_screen.h"
#include "support/launch.h"
#include "support/scratch_dir.h"

namespace kestrel::test {

// Puts "NAME=value" into `env`, over any NAME= it held; a bare "NAME" takes
// NAME out of it.
void set_variable(std::vector<std::string>& env, const std::string& setting);

// A run without a terminal: its exit status and what it wrote.
using PlainRun = Outcome;

class Home {
 public:
  Home();
  const ScratchDir& dir() const { return dir_; }
  std::string path(const std::string& rel) const { return dir_ / rel; }
  // `text` with each "@" replaced by the folder's path, for the host paths
  // that messages name.
  std::string at_home(std::string text) const;
  void write(const std::string& rel, const std::string& bytes) const { dir_.write(rel, bytes); }
  std::string read(const std::string& rel) const { return dir_.read(rel); }
  bool exists(const std::string& rel) const { return dir_.exists(rel); }

  // A configuration line: the keyword in columns 1 to 6, the path from 17.
  static std::string config_line(const std::string& keyword, const std::string& tray_path);
  // Writes a tray file with its destination line and the slides "NAME,DESC",
  // and creates each slide file holding "slide NAME".
  void tray(const std::string& rel, const std::string& destination, const std::vector<std::string>& slides) const;
  void config(const std::vector<std::string>& lines) const;

  std::vector<std::string> environment() const;
  // Sets "NAME=value" in the environment of the runs, over what it held.
  void set_environment(const std::string& setting) { settings_.push_back(setting); }
  PtyRun run_on_terminal(double timeout_seconds = 30, const std::vector<std::string>& args = {}) const;
  // Without a terminal: standard input /dev/null, standard output into
  // `out_file` when one is named (e.g. /dev/full; kClosedOutput: closed),
  // captured otherwise.
  PlainRun run_plain(const std::vector<std::string>& args = {}, const std::string& out_file = {},
                     double timeout_seconds = 30) const;

  std::string kestrel() const;
  std::string build_dir() const;

 private:
  ScratchDir dir_;
  std::vector<std::string> settings_;
};

}  // namespace kestrel::test
