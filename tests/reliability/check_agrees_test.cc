// What --check says against what a run then does: for each fault a user
// meets, the run ends with a line on standard error, and --check, run just
// before on the same files, printed that same line. --check may say more
// (it goes on after the first problem), never less, nor the same problem
// in other words.
//
// To add a row (a new refusal, say): give it a name, a setup that changes the
// usual home (`base`: the linear tray C:\T\A.TRY, slides A.TXT and B.TXT, the
// state file naming A.TXT, the destination C:\O.TXT) into one with the
// fault, and the line the run ends with, place and all (@ for the home
// folder's host path). Set `unprivileged`
// where the fault is one only an ordinary user meets (root may write and
// read anything); the setup then leaves the files open to that user but the
// one at fault. The row checks the rest itself: the run's exit status 1, its
// last line, and that line among --check's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "runs.h"
#include "support/unprivileged.h"

namespace kestrel::test {
namespace {

std::string line(const std::string& text) { return text + "\r\n"; }

void base(Home& h) {
  h.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, first", "B.TXT, second"});
  h.write("T/A.DAT", line("A.TXT"));
  h.write("O.TXT", "old\n");
  h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
}

void tray_text(Home& h, const std::string& text) { h.write("T/A.TRY", text); }

// Lets an ordinary user into every folder and every file of the home.
void open_up(Home& h) {
  namespace fs = std::filesystem;
  fs::permissions(h.dir().path(), fs::perms::all);
  for (const auto& entry : fs::recursive_directory_iterator(h.dir().path()))
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
}

struct Row {
  std::string name;
  std::function<void(Home&)> setup;
  // The run's last line on standard error, without its line end; @ stands
  // for the home folder's host path.
  std::string ends_with;
  bool unprivileged = false;
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

const std::string kSlideNotFound = "KESTREL ERROR: A specified slide could not be found!";
const std::string kSlideName = "KESTREL ERROR: Unable to determine slide file name!";
const std::string kTooFewSlides = "KESTREL ERROR: Not enough slides to rotate!";
const std::string kNewSlide = "KESTREL ERROR: Error setting new slide file!";
const std::string kUpdateDestination = "KESTREL ERROR: Error updating destination file!";
const std::string kSharing = "KESTREL ERROR: File sharing error!";
const std::string kOpenTrayFile = "KESTREL ERROR: Error opening slide tray file!";
const std::string kReadTrayLine = "KESTREL ERROR: Error reading slide tray file data!";
const std::string kOpenState = "KESTREL ERROR: Error opening DAT file!";
const std::string kUpdateState = "KESTREL ERROR: Error updating DAT file!";

// As root, the folder `rel` of the home is another user's (see root_safety_test.cc).
void give_to_another_user(Home& h, const std::string& rel) {
  if (!running_as_root()) GTEST_SKIP() << "only root's run refuses another user's folder";
  ASSERT_EQ(chown(h.path(rel).c_str(), kUnprivilegedId, kUnprivilegedId), 0) << rel;
}

// A state file that is there but is no file to read.
void state_file_is(Home& h, const std::function<int(const char*)>& make) {
  base(h);
  std::remove(h.path("T/A.DAT").c_str());
  ASSERT_EQ(make(h.path("T/A.DAT").c_str()), 0);
}

std::vector<Row> rows() {
  return {
      {"a missing slide", [](Home& h) { base(h); std::remove(h.path("T/B.TXT").c_str()); },
       kSlideNotFound + " (C:\\T\\A.TRY:3: B.TXT, host path @/T/B.TXT)"},
      {"a slide line without a comma",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\O.TXT") + line("A.TXT, first") + line("B.TXT")); },
       kSlideName + " (C:\\T\\A.TRY:3: B.TXT)"},
      {"one slide only", [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\O.TXT") + line("A.TXT, first")); },
       kTooFewSlides + " (C:\\T\\A.TRY, host path @/T/A.TRY)"},
      {"a state file naming no slide of the tray", [](Home& h) { base(h); h.write("T/A.DAT", line("GONE.TXT")); },
       kNewSlide + " (C:\\T\\A.DAT:1: GONE.TXT)"},
      {"the destination is a slide of the tray",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\T\\B.TXT") + line("A.TXT, first") + line("B.TXT, second")); },
       kUpdateDestination + " (C:\\T\\A.TRY:1: C:\\T\\B.TXT, host path @/T/B.TXT)"},
      {"the destination is the tray's state file",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\T\\A.DAT") + line("A.TXT, first") + line("B.TXT, second")); },
       kUpdateDestination + " (C:\\T\\A.TRY:1: C:\\T\\A.DAT, host path @/T/A.DAT)"},
      {"the destination is the tray file",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\T\\A.TRY") + line("A.TXT, first") + line("B.TXT, second")); },
       kUpdateDestination + " (C:\\T\\A.TRY:1: C:\\T\\A.TRY, host path @/T/A.TRY)"},
      {"the destination's folder is missing",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\NOWHERE\\O.TXT") + line("A.TXT, first") + line("B.TXT, second")); },
       kSharing + " (C:\\T\\A.TRY:1: C:\\NOWHERE\\O.TXT, host path @/NOWHERE/O.TXT)"},
      {"the destination is a folder",
       [](Home& h) {
         base(h);
         std::remove(h.path("O.TXT").c_str());
         h.dir().mkdir("O.TXT");
       },
       kSharing + " (C:\\T\\A.TRY:1: C:\\O.TXT, host path @/O.TXT)"},
      {"a show folder the user may not write",
       [](Home& h) {
         base(h);
         tray_text(h, line("DESTINATION=C:\\SHOW\\O.TXT") + line("A.TXT, first") + line("B.TXT, second"));
         h.write("SHOW/O.TXT", "old\n");
         open_up(h);
         chmod(h.path("SHOW").c_str(), 0555);
       },
       kUpdateDestination + " (C:\\T\\A.TRY: C:\\T\\B.TXT to C:\\SHOW\\O.TXT)", true},
      {"a slide the user may not read",
       [](Home& h) {
         base(h);
         open_up(h);
         chmod(h.path("T/B.TXT").c_str(), 0);
       },
       kUpdateDestination + " (C:\\T\\A.TRY: C:\\T\\B.TXT to C:\\O.TXT)", true},
      // A newcomer's first faults: the line names the host file a DOS path
      // led to, and a tab before column 17, which an editor shows wider
      // than the one column it counts as, is told.
      {"the tray file is missing",
       [](Home& h) { base(h); h.config({Home::config_line("LINEAR", "C:\\TRAYS\\A.TRY")}); },
       kOpenTrayFile + " (KESTREL.CFG:1: C:\\TRAYS\\A.TRY, host path @/TRAYS/A.TRY)"},
      {"a tab before column 17 moves the tray path",
       [](Home& h) { base(h); h.write("KESTREL.CFG", line("LINEAR\t\tC:\\ABCDE\\A.TRY")); },
       kOpenTrayFile + " (KESTREL.CFG:1: \\A.TRY, host path @/A.TRY; a tab counts as one column: column 17 holds '\\')"},
      {"a tab before column 17 leaves no backslash in the tray path",
       [](Home& h) { base(h); h.write("KESTREL.CFG", line("LINEAR\t\tC:\\T\\A.TRY")); },
       kReadTrayLine + " (KESTREL.CFG:1: LINEAR\\x09\\x09C:\\T\\A.TRY; a tab counts as one column: column 17 holds 'R')"},
      {"the state file is a named pipe",
       [](Home& h) { state_file_is(h, [](const char* path) { return mkfifo(path, 0666); }); },
       kOpenState + " (C:\\T\\A.DAT, host path @/T/A.DAT)"},
      {"the state file is a link to /dev/zero",
       [](Home& h) { state_file_is(h, [](const char* path) { return symlink("/dev/zero", path); }); },
       kOpenState + " (C:\\T\\A.DAT, host path @/T/A.DAT)"},
      {"the state file is a folder",
       [](Home& h) { state_file_is(h, [](const char* path) { return mkdir(path, 0755); }); },
       kOpenState + " (C:\\T\\A.DAT, host path @/T/A.DAT)"},
      // Control characters in a name are escapes in both, and a line of
      // megabytes shows its first 200 characters in both.
      {"a missing slide named with escape sequences",
       [](Home& h) {
         base(h);
         tray_text(h, line("DESTINATION=C:\\O.TXT") + line("A.TXT, first") + line("A\x1b]0;PWNED\x07\x1b[2J.TXT, x"));
       },
       kSlideNotFound + " (C:\\T\\A.TRY:3: A\\x1b]0;PWNED\\x07\\x1b[2J.TXT, host path @/T/A\\x1b]0;PWNED\\x07\\x1b[2J.TXT)"},
      {"a state file line of 10 MB", [](Home& h) { base(h); h.write("T/A.DAT", line(std::string(10'000'000, 'A'))); },
       kNewSlide + " (C:\\T\\A.DAT:1: " + std::string(200, 'A') + "...)"},
      // The walk: root acts in no folder another user may change, and
      // follows no other user's link.
      {"as root, the tray folder is another user's",
       [](Home& h) {
         base(h);
         give_to_another_user(h, "T");
       },
       kOpenTrayFile + " (KESTREL.CFG:1: C:\\T\\A.TRY, host path @/T/A.TRY)"},
      {"as root, the destination's folder is another user's",
       [](Home& h) {
         base(h);
         tray_text(h, line("DESTINATION=C:\\SHOW\\O.TXT") + line("A.TXT, first") + line("B.TXT, second"));
         h.dir().mkdir("SHOW");
         give_to_another_user(h, "SHOW");
       },
       kUpdateDestination + " (C:\\T\\A.TRY: C:\\T\\B.TXT to C:\\SHOW\\O.TXT)"},
      {"as root, the state file is another user's link",
       [](Home& h) {
         base(h);
         if (!running_as_root()) GTEST_SKIP() << "only root may give a link away";
         h.write("KEEP.TXT", line("A.TXT"));
         std::filesystem::remove(h.path("T/A.DAT"));
         ASSERT_EQ(symlink("../KEEP.TXT", h.path("T/A.DAT").c_str()), 0);
         ASSERT_EQ(lchown(h.path("T/A.DAT").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       },
       kUpdateState + " (C:\\T\\A.DAT, host path @/T/A.DAT)"},
  };
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

class CheckAgrees : public testing::TestWithParam<Row> {};

TEST_P(CheckAgrees, TheLineARunEndsWithWasPrintedByCheck) {
  const Row& row = GetParam();
  Home home;
  row.setup(home);
  if (HasFatalFailure() || IsSkipped()) return;
  RunSettings settings;
  settings.unprivileged = row.unprivileged;
  settings.arguments = {"--check"};
  Outcome check = run_plain(home, settings);
  settings.arguments = {"-q"};
  Outcome run = run_plain(home, settings);

  EXPECT_EQ(run.exit_status, 1) << run.err;
  std::vector<std::string> ended = lines_of(run.err);
  ASSERT_FALSE(ended.empty()) << "the run said nothing";
  EXPECT_EQ(ended.back(), home.at_home(row.ends_with));
  EXPECT_EQ(check.exit_status, 1) << check.out;
  std::vector<std::string> said = lines_of(check.out);
  bool printed = std::find(said.begin(), said.end(), ended.back()) != said.end();
  EXPECT_TRUE(printed) << "the run ended with\n  " << ended.back() << "\n--check said\n" << check.out;
}

std::string test_name(const testing::TestParamInfo<Row>& info) {
  std::string name;
  for (char c : info.param.name) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Faults, CheckAgrees, testing::ValuesIn(rows()), test_name);

}  // namespace
}  // namespace kestrel::test
