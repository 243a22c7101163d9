// The system calls a tray makes beyond those it must, counted with strace:
// what one tray adds is the growth from a run of two trays to one of four.
// A tray clears no file's O_NONBLOCK where its file system reads regular
// files alike with it, asks for the working directory once for its two
// commands, and gives the files it replaces no owner and no permission bits
// they get by being made.
#include <gtest/gtest.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <linux/magic.h>

#include <fstream>
#include <map>
#include <string>

#include "home.h"
#include "runs.h"

namespace kestrel::test {
namespace {

// The calls of the run traced in `trace`, by name; fcntl's by its command.
std::map<std::string, int> calls(const std::string& trace) {
  std::ifstream in(trace);
  std::map<std::string, int> count;
  for (std::string line; std::getline(in, line);) {
    size_t open = line.find('(');
    if (open == std::string::npos) continue;
    size_t start = line.find_last_of(' ', open);
    std::string name = line.substr(start == std::string::npos ? 0 : start + 1, open - start - 1);
    if (name == "fcntl") name += line.find("F_SETFL") != std::string::npos   ? " F_SETFL"
                                 : line.find("F_GETLK") != std::string::npos ? " F_GETLK"
                                                                             : " other";
    ++count[name];
  }
  return count;
}

std::map<std::string, int> traced_run(int trays) {
  Home home;
  std::vector<std::string> lines;
  for (int t = 1; t <= trays; ++t) {
    std::string tray = "T" + std::to_string(t);
    home.tray("TRAYS/" + tray + ".TRY", "C:\\SHOW\\" + tray + ".TXT", {tray + "A.TXT, one", tray + "B.TXT, two"});
    home.write("TRAYS/" + tray + ".DAT", tray + "A.TXT\r\n");
    home.write("SHOW/" + tray + ".TXT", "old\n");
    lines.push_back(Home::config_line("LINEAR", "C:\\TRAYS\\" + tray + ".TRY"));
  }
  home.config(lines);
  const std::string trace = home.path("calls.trace");
  RunSettings settings;
  settings.extra_env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};  // LeakSanitizer cannot work under ptrace
  settings.wrapper = {"/usr/bin/strace", "-f", "-qq", "-o", trace, "-e",
                      "trace=fcntl,getcwd,fchown,fchmod"};
  Outcome run = run_plain(home, settings);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(home.read("TRAYS/T1.DAT"), "T1B.TXT\r\n");
  EXPECT_EQ(home.read("SHOW/T1.TXT"), "slide T1B.TXT\n");
  struct statfs fs {};
  statfs(home.path("TRAYS").c_str(), &fs);
  auto count = calls(trace);
  count["on a file system that ignores O_NONBLOCK"] =
      fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC || fs.f_type == XFS_SUPER_MAGIC ||
      fs.f_type == BTRFS_SUPER_MAGIC;
  return count;
}

TEST(SystemCalls, ATrayAsksNothingItKnowsAlready) {
  if (access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "needs strace";
  auto two = traced_run(2), four = traced_run(4);
  auto per_tray = [&](const std::string& name) { return (four[name] - two[name]) / 2; };
  EXPECT_EQ(per_tray("getcwd"), 1);
  EXPECT_EQ(per_tray("fchown"), 0);
  EXPECT_EQ(per_tray("fchmod"), 0);
  EXPECT_EQ(per_tray("fcntl F_GETLK"), 1) << "the probe of the destination";
  if (four["on a file system that ignores O_NONBLOCK"]) {
    EXPECT_EQ(per_tray("fcntl F_SETFL"), 0);
  } else {
    EXPECT_EQ(per_tray("fcntl F_SETFL"), 3) << "the tray file, the state file and COPY's source";
  }
}

}  // namespace
}  // namespace kestrel::test
