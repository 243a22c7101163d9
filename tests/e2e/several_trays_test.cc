// A run of three trays whose middle one fails: the run stops at that tray
// with its message, the tray before it is complete (state file and
// destination), the tray after it untouched.
#include <gtest/gtest.h>

#include <functional>

#include "home.h"

namespace kestrel::test {
namespace {

// Linear trays C:\N\N.TRY for N = 1, 2, 3, each with slides A.TXT and B.TXT,
// its state file naming A.TXT and its destination C:\OUT\N.TXT holding "old".
void three_trays(Home& home) {
  std::vector<std::string> lines;
  for (const char* n : {"1", "2", "3"}) {
    std::string folder = n;
    home.tray(folder + "/" + folder + ".TRY", "C:\\OUT\\" + folder + ".TXT", {"A.TXT, first", "B.TXT, second"});
    home.write(folder + "/" + folder + ".DAT", "A.TXT\r\n");
    home.write("OUT/" + folder + ".TXT", "old\n");
    lines.push_back(Home::config_line("LINEAR", "C:\\" + folder + "\\" + folder + ".TRY"));
  }
  home.config(lines);
}

TEST(SeveralTrays, AFailingMiddleTrayEndsTheRunBetweenTheOthers) {
  struct Case {
    const char* name;
    std::function<void(Home&)> break_middle;
    std::string message;       // with the middle tray's place: line 2 of KESTREL.CFG and C:\2
    std::string middle_state;  // the middle tray's state file afterwards
  } cases[] = {
      {"its tray file is missing", [](Home& h) { std::remove(h.path("2/2.TRY").c_str()); },
       "KESTREL ERROR: Error opening slide tray file! (KESTREL.CFG:2: C:\\2\\2.TRY, host path @/2/2.TRY)", "A.TXT\r\n"},
      {"one of its slides is missing", [](Home& h) { std::remove(h.path("2/B.TXT").c_str()); },
       "KESTREL ERROR: A specified slide could not be found! (C:\\2\\2.TRY:3: B.TXT, host path @/2/B.TXT)", "A.TXT\r\n"},
      {"its state file names no slide of the tray", [](Home& h) { h.write("2/2.DAT", "GONE.TXT\r\n"); },
       "KESTREL ERROR: Error setting new slide file! (C:\\2\\2.DAT:1: GONE.TXT)", "GONE.TXT\r\n"},
      {"its destination's folder is missing",
       [](Home& h) { h.tray("2/2.TRY", "C:\\NOWHERE\\2.TXT", {"A.TXT, first", "B.TXT, second"}); },
       "KESTREL ERROR: File sharing error! (C:\\2\\2.TRY:1: C:\\NOWHERE\\2.TXT, host path @/NOWHERE/2.TXT)", "B.TXT\r\n"},
      {"its copy fails: the next slide is a folder",
       [](Home& h) {
         std::remove(h.path("2/B.TXT").c_str());
         h.dir().mkdir("2/B.TXT");
       },
       "KESTREL ERROR: Error updating destination file! (C:\\2\\2.TRY: C:\\2\\B.TXT to C:\\OUT\\2.TXT)", "B.TXT\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home home;
    three_trays(home);
    c.break_middle(home);
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 1) << run.err;
    EXPECT_EQ(run.err, home.at_home(c.message) + "\n");
    EXPECT_EQ(home.read("1/1.DAT"), "B.TXT\r\n") << "the first tray is complete";
    EXPECT_EQ(home.read("OUT/1.TXT"), "slide B.TXT\n") << "the first tray is complete";
    EXPECT_EQ(home.read("2/2.DAT"), c.middle_state);
    EXPECT_EQ(home.read("OUT/2.TXT"), "old\n");
    EXPECT_EQ(home.read("3/3.DAT"), "A.TXT\r\n") << "the last tray is untouched";
    EXPECT_EQ(home.read("OUT/3.TXT"), "old\n") << "the last tray is untouched";
  }
}

}  // namespace
}  // namespace kestrel::test
