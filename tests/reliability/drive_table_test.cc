// A drive table that cannot be right is refused before anything happens.
#include <gtest/gtest.h>

#include <algorithm>

#include "home.h"
#include "pty_screen.h"
#include "tree_snapshot.h"

namespace kestrel::test {
namespace {

// A linear tray C:\TRAYS\T.TRY of slides A.TXT and B.TXT, its destination
// C:\SHOW\NOW.TXT holding "old".
void one_tray(Home& home) {
  home.tray("TRAYS/T.TRY", "C:\\SHOW\\NOW.TXT", {"A.TXT,a", "B.TXT,b"});
  home.write("SHOW/NOW.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\TRAYS\\T.TRY")});
}

// `text` with each "@" replaced by the scratch folder.
std::string with_home(const Home& home, std::string text) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, home.dir().path());
  return text;
}

TEST(DriveTable, ABadTableIsRefusedBeforeAnythingIsReadOrWritten) {
  struct Case {
    std::string table;  // "@" stands for the scratch folder
    std::string message;
  } cases[] = {
      {"C", "kestrel: KESTREL_DRIVES entry 'C' is not X=/absolute/folder"},
      {"C=", "kestrel: KESTREL_DRIVES entry 'C=' is not X=/absolute/folder"},
      {"C=slides", "kestrel: KESTREL_DRIVES entry 'C=slides' is not X=/absolute/folder"},
      {"CD=@", "kestrel: KESTREL_DRIVES entry 'CD=@' is not X=/absolute/folder"},
      {"1=@", "kestrel: KESTREL_DRIVES entry '1=@' is not X=/absolute/folder"},
      {"C:=@", "kestrel: KESTREL_DRIVES entry 'C:=@' is not X=/absolute/folder"},
      {"C=@;D=@/SHOW;c=/tmp", "kestrel: KESTREL_DRIVES entry 'c=/tmp': drive C: is given twice"},
      {"C=@;D=@/NOWHERE", "kestrel: KESTREL_DRIVES entry 'D=@/NOWHERE': No such file or directory"},
      {"C=@/KESTREL.CFG", "kestrel: KESTREL_DRIVES entry 'C=@/KESTREL.CFG': not a folder"},
  };
  for (const auto& c : cases) {
    Home home;
    one_tray(home);
    SCOPED_TRACE(c.table);
    home.set_environment("KESTREL_DRIVES=" + with_home(home, c.table));
    Tree before = snapshot_tree(home.dir().path());
    PlainRun plain = home.run_plain();
    EXPECT_EQ(plain.exit_status, 2);
    EXPECT_EQ(plain.err, with_home(home, c.message) + "\n");
    EXPECT_EQ(plain.out, "");
    EXPECT_TRUE(changed_paths(before, snapshot_tree(home.dir().path())).empty());
    // On a terminal nothing is drawn either: the line alone.
    PtyRun run = home.run_on_terminal();
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.raw_output, with_home(home, c.message) + "\r\n");
  }
}

TEST(DriveTable, GoodTablesRun) {
  // An empty table is no table: C: is the folder kestrel starts in.
  for (std::string table : {"", "C=@", "C=@;", "c=@;D=@/SHOW", ";C=@;;D=/", "C=/"}) {
    Home home;
    one_tray(home);
    table = with_home(home, table);
    SCOPED_TRACE(table);
    if (table == "C=/") {
      // With C: at the host's root, the tray path must say so.
      auto dos = [](std::string path) {
        std::replace(path.begin(), path.end(), '/', '\\');
        return "C:" + path;
      };
      home.config({Home::config_line("LINEAR", dos(home.path("TRAYS/T.TRY")))});
      std::string tray = home.read("TRAYS/T.TRY");
      home.write("TRAYS/T.TRY", "DESTINATION=" + dos(home.path("SHOW/NOW.TXT")) + tray.substr(tray.find("\r\n")));
    }
    home.set_environment("KESTREL_DRIVES=" + table);
    PlainRun run = home.run_plain();
    EXPECT_EQ(run.exit_status, 0) << run.err;
    EXPECT_EQ(home.read("SHOW/NOW.TXT"), "slide A.TXT\n");
  }
}

}  // namespace
}  // namespace kestrel::test
