// Where the system refuses to link an unnamed file's descriptor by itself
// (before Linux 6.10, a process without CAP_DAC_READ_SEARCH), a run names
// its new files through /proc/self/fd instead. strace refuses the first such
// link as those systems do; the run must still replace the state file and
// the destination, and ask the refused way no more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "home.h"
#include "runs.h"

namespace kestrel::test {
namespace {

std::string whole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(UnnamedFiles, WhereADescriptorCannotBeLinkedItselfTheRunLinksItThroughProc) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "needs strace to refuse the link";
  Home home;
  home.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, first", "B.TXT, second"});
  home.write("T/A.DAT", "A.TXT\r\n");
  home.write("O.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY"), Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  const std::string trace = home.path("linkat.trace");

  RunSettings settings;
  settings.extra_env = {"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"};  // LeakSanitizer cannot work under ptrace
  settings.wrapper = {strace, "-f", "-qq", "-o", trace, "-e", "trace=linkat", "-e", "inject=linkat:error=ENOENT:when=1"};
  Outcome run = run_plain(home, settings);
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  // Two trays: the tray advanced twice and the destination holds its slide.
  EXPECT_EQ(home.read("T/A.DAT"), "A.TXT\r\n");
  EXPECT_EQ(home.read("O.TXT"), "slide A.TXT\n");
  std::string links = whole(trace);
  EXPECT_EQ(count(links, "AT_EMPTY_PATH"), 1u) << links;
  EXPECT_EQ(count(links, "/proc/self/fd/"), count(links, "linkat(") - 1) << links;
  EXPECT_GE(count(links, "/proc/self/fd/"), 4u) << links;  // the listing, two state files, two copies
}

}  // namespace
}  // namespace kestrel::test
