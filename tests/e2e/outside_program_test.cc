// The outside program the status screen starts on each tray, as programs
// the trays themselves start put it in place and take it away: each tray
// finds it as the folders are when that tray starts, in any letter case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

#include "home.h"

namespace kestrel::test {
namespace {

TEST(OutsideProgram, EachTrayFindsItAsTheFoldersAreNow) {
  Home home;
  std::vector<std::string> lines;
  for (const char* n : {"1", "2", "3", "4", "5"}) {
    std::string tray = std::string("T") + n + ".TRY";
    home.tray("TRAYS/" + tray, std::string("C:\\OUT\\") + n + ".TXT", {"A.TXT, first", "B.TXT, second"});
    lines.push_back(Home::config_line("LINEAR", "C:\\TRAYS\\" + tray));
  }
  home.config(lines);
  home.dir().mkdir("OUT");
  home.dir().mkdir("FIRST");
  home.dir().mkdir("LATER");
  // Each copy of the program logs its name, takes itself away and puts the
  // next in place: in a later folder of PATH, then in the folder the run
  // starts in, each in another letter case.
  std::string log = home.path("RAN.LOG");
  struct Copy {
    std::string at;
    std::string next;
  } copies[] = {{"FIRST/\x9e-GUARD.COM", "LATER/\x9e-Guard.Com"}, {"LATER/\x9e-Guard.Com", "\x9e-guard.com"},
                {"\x9e-guard.com", ""}};
  home.dir().mkdir("STAGED");
  for (int i = 0; i < 3; ++i) {
    std::string text = "#!/bin/sh\necho '" + copies[i].at + "' >> " + log + "\nrm -f '" + home.path(copies[i].at) + "'\n";
    if (i < 2) text += "cp STAGED/" + std::to_string(i + 1) + " '" + home.path(copies[i].next) + "'\n";
    home.write("STAGED/" + std::to_string(i), text);
    chmod(home.path("STAGED/" + std::to_string(i)).c_str(), 0755);
  }
  std::rename(home.path("STAGED/0").c_str(), home.path(copies[0].at).c_str());
  home.set_environment("PATH=" + home.path("FIRST") + ":" + home.path("LATER") + ":/usr/bin:/bin");
  PlainRun run = home.run_plain();
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Trays 1 to 3 each found the copy there was; trays 4 and 5 found none.
  EXPECT_EQ(home.read("RAN.LOG"), "FIRST/\x9e-GUARD.COM\nLATER/\x9e-Guard.Com\n\x9e-guard.com\n");
}

}  // namespace
}  // namespace kestrel::test
