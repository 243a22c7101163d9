// Hostile and broken input, one table: every row is a set of files (and at
// times a setting or an unprivileged user), and the outcome it must give
// without a terminal: the exit status, the message on standard error, and
// exactly which files change, to what. Every row must end within two seconds
// and write nothing but the tray's state file and destination; the whole
// scratch tree is compared before and after, and so are /dev/null and
// /dev/zero.
//
// Three messages cannot be caused by files that stay put during a run: the
// default message, "A specified tray file path is invaild!" (the tray folder
// was entered once already to open the tray file) and "Description for slide
// not found!" (every slide line was split by the slide check first). "Error
// accessing screen display!" needs an interpreter that starts for the
// listing but not for the outside program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "runs.h"
#include "support/unprivileged.h"
#include "tree_snapshot.h"

namespace kestrel::test {
namespace {

// Turns each Row that rows() returns into one BadInput test. The test makes a fresh Home, lets the
// row's setup shape it, mostly by calling base and then spoiling one thing, and takes its snapshot
// after that, so the setup's own writes do not count as changes. It then runs kestrel through
// run_plain and checks status, message and changed paths. The expected changes show how far a run
// must get: none, the state file alone (recorded), or state file and destination (rotated).
constexpr size_t kMiB = 1 << 20;
constexpr double kMostSeconds = 2.0;

// The listed paths must match the changed ones exactly: a change that is not listed fails the row,
// and so does a listed path that stayed the same. one_of has two entries where the slide is picked
// at random. An entry of "" stands for an empty file, and in one row for a folder that took the
// file's place.
struct Change {
  std::string path;                 // relative to the home fixture
  std::vector<std::string> one_of;  // what it may hold afterwards
};

// settings comes last and has a default, so a row that needs no special environment, home folder
// or user leaves it out. setup may use ASSERT and GTEST_SKIP; the test body looks for both before
// it runs anything.
struct Row {
  std::string name;
  std::function<void(Home&)> setup;
  int status;            // 0 normal run, 1 error screen, 3 unhandled-failure report
  std::string message;   // the line on standard error after the error screen, less its place
  std::vector<Change> changes;
  RunSettings settings{};
};

// GoogleTest finds this overload through Row's namespace and prints the name; otherwise it would
// show the parameter as raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

std::string line(const std::string& text) { return text + "\r\n"; }
// The text a slide file of this name holds, so the destination's contents tell which slide was
// copied there.
std::string slide(const std::string& name) { return "slide " + name + "\n"; }

// Bytes of every value except those in `avoid`, the same on every run.
std::string garbage(size_t size, unsigned seed, const std::string& avoid = "") {
  // The standard fixes this generator's sequence for a given seed. The row with a garbage slide
  // relies on that: it calls garbage(65536, 7) once to write the slide and again for the expected
  // destination.
  std::mt19937 generator(seed);
  std::string bytes;
  while (bytes.size() < size) {
    char c = static_cast<char>(generator() & 0xFF);
    // An avoided byte is dropped and another drawn, so the result still has exactly `size` bytes.
    if (avoid.find(c) == std::string::npos) bytes += c;
  }
  return bytes;
}

// The usual home: one linear tray at C:\T\A.TRY with slides A.TXT and
// B.TXT, its state file naming A.TXT, and the destination C:\O.TXT.
void base(Home& h) {
  h.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, first", "B.TXT, second"});
  // With A.TXT recorded as the current slide, a linear run must move on to B.TXT, which is why so
  // many rows expect rotated("B.TXT") or recorded("B.TXT").
  h.write("T/A.DAT", line("A.TXT"));
  h.write("O.TXT", "old\n");
  h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
}

void random_base(Home& h) {
  base(h);
  // Replaces the configuration that base wrote; tray, slides and state file stay the same.
  h.config({Home::config_line("RANDOM", "C:\\T\\A.TRY")});
}

// Replaces the tray file alone. The slides that base made stay on disk, so the new text can name
// A.TXT and B.TXT without creating them.
void tray_text(Home& h, const std::string& text) { h.write("T/A.TRY", text); }

const std::string kDestinationLine = line("DESTINATION=C:\\O.TXT");

// Lets the unprivileged user into every folder and every file.
void open_up(Home& h) {
  namespace fs = std::filesystem;
  // Resets the mode of everything in the tree, so a row that takes a permission away must call
  // this first and chmod afterwards.
  fs::permissions(h.dir().path(), fs::perms::all);
  // Symbolic links are passed over because fs::permissions follows them and would change the mode
  // of the target, which may lie outside the scratch tree.
  for (const auto& entry : fs::recursive_directory_iterator(h.dir().path()))
    if (!entry.is_symlink()) fs::permissions(entry.path(), fs::perms::all);
}

void make_fifo(Home& h, const std::string& rel) {
  h.dir().mkdir(std::filesystem::path(rel).parent_path().string());
  // mkfifo fails if the name exists, and base has usually put an ordinary file there.
  std::remove(h.path(rel).c_str());
  // A failed ASSERT returns from this helper alone and the setup goes on; the test body stops at
  // its HasFatalFailure check.
  ASSERT_EQ(mkfifo(h.path(rel).c_str(), 0666), 0) << rel;
}

// A device node like /dev/null, inside the scratch tree. Only root may make
// one: a row that does skips first, for a skip here would end this helper
// alone, and the row's setup would go on.
void make_device(Home& h, const std::string& rel) {
  h.dir().mkdir(std::filesystem::path(rel).parent_path().string());
  std::remove(h.path(rel).c_str());
  ASSERT_EQ(mknod(h.path(rel).c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << rel << " (mknod needs root)";
}

void make_link(Home& h, const std::string& rel, const std::string& target) {
  // The target is stored as written and is resolved from the link's own folder: a link at T/A.DAT
  // needs "../KEEP/STATE.TXT", while one at O.TXT needs "SHOW/REAL.TXT".
  std::remove(h.path(rel).c_str());
  ASSERT_EQ(symlink(target.c_str(), h.path(rel).c_str()), 0) << rel;
}

// Makes `uid` the owner of the link itself; only root may, so a row that
// does skips first.
void give_link(Home& h, const std::string& rel, uid_t uid) {
  // chown would follow the link and change the owner of its target instead.
  ASSERT_EQ(lchown(h.path(rel).c_str(), uid, uid), 0) << rel;
}

void make_folder(Home& h, const std::string& rel) {
  // std::remove deletes a file or an empty folder, which clears the name for the new folder.
  std::remove(h.path(rel).c_str());
  h.dir().mkdir(rel);
}

// An interpreter that runs the shell command `first` before each copy, then
// hands the line to the bundled one: a script RUN.SH in the home folder.
void interpreter_that_first(Home& h, const std::string& first) {
  // The script may be started from another working directory, so the path to the bundled
  // interpreter has to be absolute.
  std::string bundled = std::filesystem::absolute(h.build_dir() + "/kestrel-command");
  // The command line arrives as the second argument, and `first` runs only when it begins with
  // COPY, so other commands go straight through. exec replaces the shell, which hands the bundled
  // interpreter's exit status back unchanged.
  h.write("RUN.SH", "#!/bin/sh\ncase \"$2\" in COPY*) " + first + " ;; esac\nexec '" + bundled + "' \"$@\"\n");
  chmod(h.path("RUN.SH").c_str(), 0755);
}

// The usual home with another destination.
void own_destination(Home& h, const std::string& destination) {
  // base records A.TXT, so B.TXT is the slide to be copied. The tray is valid apart from the
  // destination, which leaves that as the one thing a row can fail on.
  base(h);
  tray_text(h, line("DESTINATION=" + destination) + line("A.TXT, first") + line("B.TXT, second"));
}

// The name, in the home folder, of a destination that makes the copy
// command of the usual home `length` characters long: "COPY /Y /V ", the
// slide C:\T\B.TXT, a blank, C:\ and the name, " > NUL".
std::string long_destination(size_t length) {
  // The fixed parts come to 31 characters and ".TXT" to 4. For a length of 124 that leaves 89
  // letters N, and for 125 it leaves 90. length must be at least 35, since the subtraction is
  // unsigned and would wrap round below that.
  constexpr size_t kRest = 11 + 10 + 1 + 3 + 6;
  return std::string(length - kRest - 4, 'N') + ".TXT";
}

// The message of the one line on standard error, without the place in
// parentheses that follows it (the whole-program failure table checks the
// places exactly); "" for nothing on standard error, and the whole text when
// it is not one such line.
std::string message_of(const std::string& err) {
  if (err.empty()) return err;
  // Text without a final newline, or with more than one line, is returned whole, so the comparison
  // fails and shows everything that was written.
  if (!err.ends_with("\n") || err.find('\n') != err.size() - 1) return err;
  std::string text = err.substr(0, err.size() - 1);
  size_t bang = text.find("! ");
  // The cut falls just after the exclamation mark: "File sharing error! (place)" becomes "File
  // sharing error!". Text that does not end in a closing parenthesis is left as it is.
  if (bang != std::string::npos && text.compare(bang + 1, 2, " (") == 0 && text.ends_with(")")) text.resize(bang + 1);
  return text;
}

// For runs that choose a slide and then fail on the copy: the state file is written before the
// destination, so it already names the new slide.
std::vector<Change> recorded(const std::string& next) { return {{"T/A.DAT", {line(next)}}}; }
// For runs that finish: the state file names the slide and the destination holds its text.
std::vector<Change> rotated(const std::string& next) {
  return {{"T/A.DAT", {line(next)}}, {"O.TXT", {slide(next)}}};
}
// Either slide is a right answer here, so each file may hold the value for A.TXT or for B.TXT.
std::vector<Change> rotated_at_random() {
  return {{"T/A.DAT", {line("A.TXT"), line("B.TXT")}}, {"O.TXT", {slide("A.TXT"), slide("B.TXT")}}};
}

std::string deep_folder(int depth) {
  std::string path;
  // A depth of 3 gives "D/D/D". Nested folders may share a name, which keeps a path of 30 levels
  // short.
  for (int i = 1; i <= depth; ++i) path += i > 1 ? "/D" : "D";
  return path;
}
// Turns a path within the home fixture into the form that tray and configuration lines use: "D/D"
// becomes "D\D", and the caller adds the drive.
std::string dos(std::string path) {
  for (auto& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The messages end at their exclamation mark, the form in which message_of returns them.
const std::string kHome = "KESTREL ERROR: Unable to determine home directory!";
const std::string kOpenConfiguration = "KESTREL ERROR: Could not open KESTREL.CFG!";
const std::string kCountTrays = "KESTREL ERROR: Error determining the number of slide trays!";
const std::string kNoTrays = "KESTREL ERROR: No slide trays specified in KESTREL.CFG!";
const std::string kReadTrayLine = "KESTREL ERROR: Error reading slide tray file data!";
const std::string kOpenTrayFile = "KESTREL ERROR: Error opening slide tray file!";
const std::string kReadDestination = "KESTREL ERROR: Error reading Destination= line!";
const std::string kBadDestination = "KESTREL ERROR: Incorrect Destination= line in slide tray file!";
const std::string kSlideNotFound = "KESTREL ERROR: A specified slide could not be found!";
const std::string kSlideName = "KESTREL ERROR: Unable to determine slide file name!";
const std::string kTooFewSlides = "KESTREL ERROR: Not enough slides to rotate!";
const std::string kReturnHome = "KESTREL ERROR: Could not return to origin directory!";
const std::string kOpenState = "KESTREL ERROR: Error opening DAT file!";
const std::string kRandomSlide = "KESTREL ERROR: Error setting new RANDOM slide file!";
const std::string kNewSlide = "KESTREL ERROR: Error setting new slide file!";
const std::string kUpdateState = "KESTREL ERROR: Error updating DAT file!";
const std::string kSharing = "KESTREL ERROR: File sharing error!";
const std::string kUpdateDestination = "KESTREL ERROR: Error updating destination file!";

// For rows that rest on permission bits or on a folder that may not be written: root is not held
// back by those, so such a run has to be made as an ordinary user.
const RunSettings kUnprivileged{{}, "", true};

// The groups follow the order of a run: home folder, KESTREL.CFG, tray file, state file,
// destination, then slides and unusual names. A setup with no fault in it expects status 0 and an
// empty message.
std::vector<Row> rows() {
  // 246 + 4 = 250 stays within the 255 bytes that common Linux file systems allow for a name.
  // Setups that use it capture by value, because they run after rows() has returned.
  const std::string long_name(246, 'N');  // 250 characters with ".TRY" or ".TXT"
  return {
      // The home directory probe.
      {"~DIR.TMP is a folder", [](Home& h) { base(h); h.dir().mkdir("~DIR.TMP"); }, 1, kHome, {}},
      {"~DIR.TMP is a link to a file: the link goes, the file is untouched",
       [](Home& h) {
         base(h);
         // This file is not among the row's changes, so a run that wrote through the link would
         // fail. ~DIR.TMP itself does count as changed, from a link to an empty file.
         h.write("KEEP/SECRET.TXT", "secret\n");
         make_link(h, "~DIR.TMP", "KEEP/SECRET.TXT");
       },
       0, "", {{"~DIR.TMP", {""}}, {"T/A.DAT", {line("B.TXT")}}, {"O.TXT", {slide("B.TXT")}}}},
      {"~DIR.TMP is a link to a missing file: none is made",
       [](Home& h) {
         base(h);
         make_link(h, "~DIR.TMP", "KEEP/NEW.TXT");
         // The folder has to exist: without it, opening the link for writing could not create
         // NEW.TXT, and the row would pass even if the link were followed.
         h.dir().mkdir("KEEP");
       },
       0, "", {{"~DIR.TMP", {""}}, {"T/A.DAT", {line("B.TXT")}}, {"O.TXT", {slide("B.TXT")}}}},
      {"COMSPEC names no interpreter", base, 1, kHome, {}, {{"COMSPEC=C:\\NOWHERE\\COMMAND.COM"}}},
      {"COMSPEC names a folder", base, 1, kHome, {}, {{"COMSPEC=C:\\T"}}},
      {"the home folder is not writable",
       [](Home& h) {
         base(h);
         // This comes last because an ordinary user running the tests could add no more files to
         // the folder afterwards.
         chmod(h.dir().path().c_str(), 0555);  // its owner may not write it either
       },
       1, kHome, {}, kUnprivileged},
      {"the home folder's name holds a CR",
       [](Home& h) {
         base(h);
         h.dir().mkdir("H\rX");
         // The row's settings make this folder the home, so KESTREL.CFG moves into it. The tray
         // stays where it was, since the configuration names it by its full path.
         std::rename(h.path("KESTREL.CFG").c_str(), h.path("H\rX/KESTREL.CFG").c_str());
       },
       1, kReturnHome, {}, {{}, "H\rX"}},

      // KESTREL.CFG.
      {"no KESTREL.CFG", [](Home& h) { base(h); std::remove(h.path("KESTREL.CFG").c_str()); }, 1,
       kOpenConfiguration, {}},
      {"KESTREL.CFG is a folder", [](Home& h) { base(h); make_folder(h, "KESTREL.CFG"); }, 1, kOpenConfiguration, {}},
      {"KESTREL.CFG is a named pipe", [](Home& h) { base(h); make_fifo(h, "KESTREL.CFG"); }, 1, kOpenConfiguration,
       {}},
      {"KESTREL.CFG is a link to /dev/zero", [](Home& h) { base(h); make_link(h, "KESTREL.CFG", "/dev/zero"); }, 1,
       kOpenConfiguration, {}},
      {"KESTREL.CFG cannot be read",
       [](Home& h) {
         base(h);
         open_up(h);
         // Has to follow open_up, which would give the access back.
         chmod(h.path("KESTREL.CFG").c_str(), 0);
       },
       1, kOpenConfiguration, {}, kUnprivileged},
      {"empty KESTREL.CFG", [](Home& h) { base(h); h.write("KESTREL.CFG", ""); }, 1, kCountTrays, {}},
      {"KESTREL.CFG starting with 1Ah",
       [](Home& h) { base(h); h.write("KESTREL.CFG", "\x1A" + line(Home::config_line("LINEAR", "C:\\T\\A.TRY"))); },
       1, kCountTrays, {}},
      {"KESTREL.CFG of 32,768 lines",
       [](Home& h) {
         base(h);
         std::string text;
         // 32,768 is one more than 32,767, the largest signed 16-bit number. Each line is valid by
         // itself, so the count alone leads to the expected message, the one for no trays.
         for (int i = 0; i < 32768; ++i) text += line(Home::config_line("LINEAR", "C:\\T\\A.TRY"));
         h.write("KESTREL.CFG", text);
       },
       1, kNoTrays, {}},
      {"a configuration line of 16 characters", [](Home& h) { base(h); h.config({"LINEAR          "}); }, 1,
       kReadTrayLine, {}},
      {"a tray path without a backslash", [](Home& h) { base(h); h.config({Home::config_line("LINEAR", "A.TRY")}); },
       1, kReadTrayLine, {}},
      {"KESTREL.CFG of binary garbage", [](Home& h) { base(h); h.write("KESTREL.CFG", "G" + garbage(4096, 1, "\\")); },
       1, kReadTrayLine, {}},
      {"a 1 MiB configuration line", [](Home& h) { base(h); h.config({std::string(kMiB, 'L')}); }, 1, kReadTrayLine,
       {}},
      {"a 1 MiB tray path",
       [](Home& h) { base(h); h.config({Home::config_line("LINEAR", "C:\\T\\" + std::string(kMiB, 'A') + ".TRY")}); },
       1, kOpenTrayFile, {}},
      {"NUL bytes inside the tray path",
       [](Home& h) { base(h); h.write("KESTREL.CFG", line(Home::config_line("LINEAR", std::string("C:\\T\\A\0\0.TRY", 12)))); },
       0, "", rotated("B.TXT")},
      {"1Ah in mid-line ends KESTREL.CFG",
       [](Home& h) {
         base(h);
         // 1Ah is the DOS end-of-file character. The garbage after it must not be read as a second
         // line, and the tray line before it must count although it has no line end.
         h.write("KESTREL.CFG", Home::config_line("LINEAR", "C:\\T\\A.TRY") + "\x1A" + garbage(200, 2));
       },
       0, "", rotated("B.TXT")},
      {"1Ah in the middle of the tray path",
       [](Home& h) { base(h); h.write("KESTREL.CFG", line(Home::config_line("LINEAR", "C:\\T\\A.T\x1ARY"))); }, 1,
       kOpenTrayFile, {}},

      // The slide tray file.
      {"no tray file", [](Home& h) { base(h); std::remove(h.path("T/A.TRY").c_str()); }, 1, kOpenTrayFile, {}},
      {"the tray file is a folder", [](Home& h) { base(h); make_folder(h, "T/A.TRY"); }, 1, kOpenTrayFile, {}},
      {"the tray file is a named pipe", [](Home& h) { base(h); make_fifo(h, "T/A.TRY"); }, 1, kOpenTrayFile, {}},
      {"the tray file is a link to /dev/zero", [](Home& h) { base(h); make_link(h, "T/A.TRY", "/dev/zero"); }, 1,
       kOpenTrayFile, {}},
      {"a tray path ending in a backslash", [](Home& h) { base(h); h.config({Home::config_line("LINEAR", "C:\\T\\")}); },
       1, kOpenTrayFile, {}},
      {"an empty tray file", [](Home& h) { base(h); tray_text(h, ""); }, 1, kReadDestination, {}},
      {"a tray file of 1Ah alone", [](Home& h) { base(h); tray_text(h, "\x1A"); }, 1, kReadDestination, {}},
      {"a first tray line that is not a destination line",
       [](Home& h) { base(h); tray_text(h, line("DESTINATON=C:\\O.TXT") + line("A.TXT,a") + line("B.TXT,b")); }, 1,
       kBadDestination, {}},
      {"a tray file of binary garbage", [](Home& h) { base(h); tray_text(h, "G" + garbage(4096, 3)); }, 1,
       kBadDestination, {}},
      {"a 1 MiB first tray line", [](Home& h) { base(h); tray_text(h, line(std::string(kMiB, 'D'))); }, 1,
       kBadDestination, {}},
      {"a 1 MiB destination path",
       [](Home& h) {
         base(h);
         // The tray and its slides are in order, so B.TXT is chosen and recorded first; the
         // oversized path shows up when the destination is tried.
         tray_text(h, line("DESTINATION=C:\\" + std::string(kMiB, 'O')) + line("A.TXT, first") + line("B.TXT, second"));
       },
       1, kSharing, recorded("B.TXT")},
      {"only the destination line", [](Home& h) { base(h); tray_text(h, kDestinationLine); }, 1, kSlideNotFound, {}},
      {"a slide that does not exist",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line("GONE.TXT,b")); }, 1,
       kSlideNotFound, {}},
      {"a 1 MiB slide name",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line(std::string(kMiB, 'S') + ",b")); },
       1, kSlideNotFound, {}},
      {"a slide line without a comma",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line("B.TXT")); }, 1, kSlideName, {}},
      {"an empty line between slides",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line("") + line("B.TXT,b")); }, 1,
       kSlideName, {}},
      {"one slide", [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a")); }, 1, kTooFewSlides, {}},
      {"32,768 slide lines",
       [](Home& h) {
         base(h);
         std::string text = kDestinationLine;
         // The lines name the two existing slides in turn, so each passes the check for a missing
         // slide. As with KESTREL.CFG, the count is one past the signed 16-bit range, and the run
         // must end as if there were too few.
         for (int i = 0; i < 32768; ++i) text += line(i % 2 ? "B.TXT,b" : "A.TXT,a");
         tray_text(h, text);
       },
       1, kTooFewSlides, {}},
      {"NUL bytes in a slide name",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT, first") + line(std::string("B\0.TXT, second", 15))); },
       0, "", rotated("B.TXT")},
      {"1Ah after the slides, then garbage",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line("B.TXT,b") + "\x1A" + garbage(300, 4)); },
       0, "", rotated("B.TXT")},
      {"a 1 MiB description",
       [](Home& h) { base(h); tray_text(h, kDestinationLine + line("A.TXT,a") + line("B.TXT," + std::string(kMiB, 'd'))); },
       0, "", rotated("B.TXT")},

      // The tray state file.
      {"a tray file name without a dot",
       [](Home& h) {
         base(h);
         // A.TRY keeps its state in A.DAT, the same name with another extension. TRAY has no
         // extension to replace, and the run must stop before it writes anything.
         std::rename(h.path("T/A.TRY").c_str(), h.path("T/TRAY").c_str());
         h.config({Home::config_line("LINEAR", "C:\\T\\TRAY")});
       },
       1, kOpenState, {}},
      {"a tray file named like its state file",
       [](Home& h) {
         base(h);
         // The rename overwrites the state file that base made, so A.DAT is now the tray file and
         // its state file would have the same name. With no changes listed, the tray must survive
         // intact.
         std::rename(h.path("T/A.TRY").c_str(), h.path("T/A.DAT").c_str());
         h.config({Home::config_line("LINEAR", "C:\\T\\A.DAT")});
       },
       1, kOpenState, {}},
      {"an empty state file, linear", [](Home& h) { base(h); h.write("T/A.DAT", ""); }, 1, kNewSlide, {}},
      {"an empty state file, random", [](Home& h) { random_base(h); h.write("T/A.DAT", ""); }, 1, kRandomSlide, {}},
      {"a state file naming a slide not in the tray", [](Home& h) { base(h); h.write("T/A.DAT", line("GONE.TXT")); }, 1,
       kNewSlide, {}},
      {"a state file of binary garbage, linear", [](Home& h) { base(h); h.write("T/A.DAT", "ZZ" + garbage(4096, 5)); }, 1,
       kNewSlide, {}},
      {"a state file of binary garbage, random",
       [](Home& h) { random_base(h); h.write("T/A.DAT", "ZZ" + garbage(4096, 6)); }, 0, "", rotated_at_random()},
      {"a 1 MiB state line, linear", [](Home& h) { base(h); h.write("T/A.DAT", line(std::string(kMiB, 'A'))); }, 1,
       kNewSlide, {}},
      {"a 1 MiB state line, random", [](Home& h) { random_base(h); h.write("T/A.DAT", line(std::string(kMiB, 'A'))); },
       0, "", rotated_at_random()},
      {"NUL bytes and 1Ah in the state line",
       [](Home& h) { base(h); h.write("T/A.DAT", std::string("A\0.TXT\x1A" "B.TXT\r\n", 14)); }, 0, "",
       rotated("B.TXT")},
      {"a read-only state file",
       [](Home& h) {
         base(h);
         open_up(h);
         // The run may still read which slide is current but may not record the next one. No
         // change is listed, so the destination must not be updated either.
         chmod(h.path("T/A.DAT").c_str(), 0444);
       },
       1, kUpdateState, {}, kUnprivileged},
      {"a read-only state file, as root",
       [](Home& h) {
         // GTEST_SKIP returns from this lambda alone; the test body then sees IsSkipped and ends
         // before the run.
         if (!running_as_root()) GTEST_SKIP() << "the case is root's; an ordinary user has the row above";
         base(h);
         // Root could write this file whatever its mode, so the refusal has to come from kestrel
         // heeding the mode itself.
         chmod(h.path("T/A.DAT").c_str(), 0444);
       },
       1, kUpdateState, {}},
      // There, but no file to read: reported for what it is, not as a
      // state file that could not be created.
      {"the state file is a folder", [](Home& h) { base(h); make_folder(h, "T/A.DAT"); }, 1, kOpenState, {}},
      {"the state file is a named pipe", [](Home& h) { base(h); make_fifo(h, "T/A.DAT"); }, 1, kOpenState, {}},
      {"the state file is a link to /dev/zero", [](Home& h) { base(h); make_link(h, "T/A.DAT", "/dev/zero"); }, 1,
       kOpenState, {}},
      {"the state file is a link to a device",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "making a device node needs root";
         base(h);
         make_device(h, "DEV/NULL.DEV");
         // The link leads to a node made inside the scratch tree, so unlike the /dev/zero row this
         // one does not touch the system's own devices.
         make_link(h, "T/A.DAT", "../DEV/NULL.DEV");
       },
       1, kOpenState, {}},
      // A link is followed only when it belongs to the user kestrel runs as or
      // to root, or in a sticky folder to the folder's owner: root's run,
      // here, over a link another user made in root's folder.
      {"the state file is another user's link in root's folder: refused",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "giving a link to another user needs root";
         base(h);
         // The target is a proper state file naming A.TXT, so nothing but the link's owner can
         // make the run fail. It is not among the changes and must keep its text.
         h.write("KEEP/STATE.TXT", line("A.TXT"));
         make_link(h, "T/A.DAT", "../KEEP/STATE.TXT");
         give_link(h, "T/A.DAT", kUnprivilegedId);
       },
       1, kUpdateState, {}},
      // Root's run does not act in a folder another user keeps, so the
      // owner's link there is not followed either: the tray is refused whole.
      {"the state file is a link of its folder's owner, not root: refused",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "giving a link to another user needs root";
         base(h);
         h.write("KEEP/STATE.TXT", line("A.TXT"));
         make_link(h, "T/A.DAT", "../KEEP/STATE.TXT");
         give_link(h, "T/A.DAT", kUnprivilegedId);
         // The change of owner comes last and covers T itself. That is what sets this row apart
         // from the one above: the run now stops at the tray file, with another message, instead
         // of at the state file.
         ASSERT_EQ(chown(h.path("T").c_str(), kUnprivilegedId, kUnprivilegedId), 0);
       },
       1, kOpenTrayFile, {}},
      {"the state file is a link to a file: the file is replaced, the link stays",
       [](Home& h) {
         base(h);
         h.write("KEEP/STATE.TXT", line("A.TXT"));
         // The link belongs to the user who runs the test, so it is followed. T/A.DAT is not among
         // the changes: it must still be the same link afterwards.
         make_link(h, "T/A.DAT", "../KEEP/STATE.TXT");
       },
       0, "", {{"KEEP/STATE.TXT", {line("B.TXT")}}, {"O.TXT", {slide("B.TXT")}}}},

      // The destination.
      {"the destination's folder is missing",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\NOWHERE\\O.TXT") + line("A.TXT,a") + line("B.TXT,b")); },
       1, kSharing, recorded("B.TXT")},
      {"the destination is a folder", [](Home& h) { base(h); make_folder(h, "O.TXT"); }, 1, kSharing,
       recorded("B.TXT")},
      {"the destination is a named pipe", [](Home& h) { base(h); make_fifo(h, "O.TXT"); }, 1, kSharing,
       recorded("B.TXT")},
      {"the destination is a device",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "making a device node needs root";
         base(h);
         // make_device removes the O.TXT that base wrote and puts the node in its place. The slide
         // is recorded before the copy is refused.
         make_device(h, "O.TXT");
       }, 1, kUpdateDestination,
       recorded("B.TXT")},
      {"the destination is a link to /dev/zero", [](Home& h) { base(h); make_link(h, "O.TXT", "/dev/zero"); }, 1,
       kUpdateDestination, recorded("B.TXT")},
      {"the destination is another user's link in root's folder: refused",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "giving a link to another user needs root";
         base(h);
         h.write("SHOW/REAL.TXT", "old\n");
         make_link(h, "O.TXT", "SHOW/REAL.TXT");
         // SHOW/REAL.TXT must keep "old": it is not among the changes, though the state file
         // already names B.TXT.
         give_link(h, "O.TXT", kUnprivilegedId);
       },
       1, kUpdateDestination, recorded("B.TXT")},
      {"the destination is a link to a file: the file is replaced, the link stays",
       [](Home& h) {
         base(h);
         h.write("SHOW/REAL.TXT", "old\n");
         // The change is expected at SHOW/REAL.TXT and not at O.TXT, which shows that the copy
         // went through the link and did not replace it.
         make_link(h, "O.TXT", "SHOW/REAL.TXT");
       },
       0, "", {{"T/A.DAT", {line("B.TXT")}}, {"SHOW/REAL.TXT", {slide("B.TXT")}}}},
      // A destination that is one of the tray's own files is refused before
      // anything is written: no slide, tray, state file or KESTREL.CFG is lost.
      {"the destination is a slide the run does not choose", [](Home& h) { own_destination(h, "C:\\T\\A.TXT"); }, 1,
       kUpdateDestination, {}},
      {"the destination is the slide the run chooses", [](Home& h) { own_destination(h, "C:\\T\\B.TXT"); }, 1,
       kUpdateDestination, {}},
      {"the destination is the tray file", [](Home& h) { own_destination(h, "C:\\T\\A.TRY"); }, 1,
       kUpdateDestination, {}},
      {"the destination is the state file", [](Home& h) { own_destination(h, "C:\\T\\A.DAT"); }, 1,
       kUpdateDestination, {}},
      {"the destination is the state file, not made yet",
       [](Home& h) {
         own_destination(h, "C:\\T\\A.DAT");
         // own_destination calls base, which writes the state file, so the removal comes after it.
         // With no file there to compare, the clash has to be found from the paths.
         std::remove(h.path("T/A.DAT").c_str());
       },
       1, kUpdateDestination, {}},
      {"the destination is KESTREL.CFG", [](Home& h) { own_destination(h, "C:\\KESTREL.CFG"); }, 1,
       kUpdateDestination, {}},
      {"the destination is KESTREL.CFG, named from the home folder", [](Home& h) { own_destination(h, "kestrel.cfg"); },
       1, kUpdateDestination, {}},
      {"the destination is a link to KESTREL.CFG",
       [](Home& h) {
         base(h);
         // The names differ, so the clash shows only once the link is followed.
         make_link(h, "O.TXT", "KESTREL.CFG");
       },
       1, kUpdateDestination, {}},
      {"the destination is a hard link to KESTREL.CFG",
       [](Home& h) {
         base(h);
         // link() fails when the new name exists, so O.TXT has to go first.
         std::remove(h.path("O.TXT").c_str());
         // A hard link has no target to follow: both names are equal, and only the identity of the
         // file, its device and inode, shows that they are one.
         ASSERT_EQ(link(h.path("KESTREL.CFG").c_str(), h.path("O.TXT").c_str()), 0);
       },
       1, kUpdateDestination, {}},
      {"the destination is a slide, named through ..",
       [](Home& h) { own_destination(h, "C:\\O\\..\\T\\.\\A.TXT"); h.dir().mkdir("O"); }, 1, kUpdateDestination, {}},
      {"the destination is a hard link to a slide",
       [](Home& h) {
         base(h);
         std::remove(h.path("O.TXT").c_str());
         // The same check as for KESTREL.CFG, here for A.TXT, a slide that this run would not
         // copy.
         ASSERT_EQ(link(h.path("T/A.TXT").c_str(), h.path("O.TXT").c_str()), 0);
       },
       1, kUpdateDestination, {}},
      {"the destination is a link to a slide",
       [](Home& h) {
         base(h);
         make_link(h, "O.TXT", "T/A.TXT");
       },
       1, kUpdateDestination, {}},
      {"the destination is a link to the state file, not made yet",
       [](Home& h) {
         base(h);
         std::remove(h.path("T/A.DAT").c_str());
         // The link points at a file that does not exist yet, so neither following it to a file
         // nor comparing identities can work; its target path has to be matched with the state
         // file's.
         make_link(h, "O.TXT", "T/A.DAT");
       },
       1, kUpdateDestination, {}},
      {"the destination is a slide of another tray: allowed",
       [](Home& h) {
         base(h);
         // KESTREL.CFG does not name this second tray, so to the run X.TXT is an ordinary file,
         // and only the running tray's own files are barred as destinations.
         h.tray("U/B.TRY", "C:\\O.TXT", {"X.TXT, x", "Y.TXT, y"});
         tray_text(h, line("DESTINATION=C:\\U\\X.TXT") + line("A.TXT, first") + line("B.TXT, second"));
       },
       0, "", {{"T/A.DAT", {line("B.TXT")}}, {"U/X.TXT", {slide("B.TXT")}}}},
      {"a read-only destination",
       [](Home& h) {
         base(h);
         open_up(h);
         // The folder is open to the user and the file is not, so the failure is the file's. The
         // state file was opened up too, which is why B.TXT is recorded.
         chmod(h.path("O.TXT").c_str(), 0444);
       },
       1, kSharing, recorded("B.TXT"), kUnprivileged},
      {"a read-only destination, as root",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "the case is root's; an ordinary user has the row above";
         base(h);
         // As with the state file, root's own rights would let the write through, so the mode
         // itself has to be respected.
         chmod(h.path("O.TXT").c_str(), 0444);
       },
       1, kSharing, recorded("B.TXT")},
      {"blanks after the destination path: the file without them is updated",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\O.TXT  ") + line("A.TXT, first") + line("B.TXT, second")); },
       0, "", rotated("B.TXT")},
      {"blanks after a new destination's name: it is made without them",
       [](Home& h) {
         base(h);
         // With the old file gone the copy has to create the destination. rotated names O.TXT, so
         // a file made with the blank in its name would fail the row.
         std::remove(h.path("O.TXT").c_str());
         tray_text(h, line("DESTINATION=C:\\O.TXT ") + line("A.TXT, first") + line("B.TXT, second"));
       },
       0, "", rotated("B.TXT")},
      {"the destination is NUL.TXT, the null device",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\T\\nul.txt") + line("A.TXT, first") + line("B.TXT, second")); },
       0, "", recorded("B.TXT")},
      {"the destination is NUL in a missing folder",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\NOWHERE\\NUL") + line("A.TXT, first") + line("B.TXT, second")); },
       0, "", recorded("B.TXT")},
      {"a destination with a wildcard is refused at once",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\*.TXT") + line("A.TXT, first") + line("B.TXT, second")); },
       1, kSharing, recorded("B.TXT")},
      {"a destination with a question mark is refused at once",
       [](Home& h) { base(h); tray_text(h, line("DESTINATION=C:\\O?.TXT") + line("A.TXT, first") + line("B.TXT, second")); },
       1, kSharing, recorded("B.TXT")},
      {"a copy command of 124 characters runs",
       [](Home& h) {
         base(h);  // COPY /Y /V C:\T\B.TXT C:\NNN...N.TXT > NUL
         // The destination is made beforehand, so the row shows that the command runs at its
         // greatest length, not that a new file can be made.
         h.write(long_destination(124), "old\n");
         tray_text(h, line("DESTINATION=C:\\" + long_destination(124)) + line("A.TXT, first") + line("B.TXT, second"));
       },
       0, "", {{"T/A.DAT", {line("B.TXT")}}, {long_destination(124), {slide("B.TXT")}}}},
      {"a copy command of 125 characters is refused",
       [](Home& h) {
         base(h);
         // One letter N more than in the row above, 90 instead of 89. The existing file must keep
         // its text, while the state file already names B.TXT.
         h.write(long_destination(125), "old\n");
         tray_text(h, line("DESTINATION=C:\\" + long_destination(125)) + line("A.TXT, first") + line("B.TXT, second"));
       },
       1, kUpdateDestination, recorded("B.TXT")},
      {"a destination 30 folders deep",
       [](Home& h) {
         base(h);
         // Writing the file also sets up the 30 folders above it, so the copy has somewhere to go.
         h.write(deep_folder(30) + "/O.TXT", "old\n");
         tray_text(h, line("DESTINATION=C:\\" + dos(deep_folder(30)) + "\\O.TXT") + line("A.TXT,a") + line("B.TXT,b"));
       },
       0, "", {{"T/A.DAT", {line("B.TXT")}}, {deep_folder(30) + "/O.TXT", {slide("B.TXT")}}}},

      {"the destination becomes a folder between the probe and the copy",
       [](Home& h) {
         base(h);
         // At the probe O.TXT is still a file, so the message for a sharing error does not come
         // up. When the copy runs it is a folder, and the slide lands inside it as O.TXT/B.TXT;
         // the run must notice this and report that the destination was not updated.
         interpreter_that_first(h, "rm O.TXT && mkdir O.TXT");
       },
       1, kUpdateDestination, {{"T/A.DAT", {line("B.TXT")}}, {"O.TXT", {""}}, {"O.TXT/B.TXT", {slide("B.TXT")}}},
       {{"COMSPEC=C:\\RUN.SH"}}},

      // The slides.
      {"a slide that is a folder", [](Home& h) { base(h); make_folder(h, "T/B.TXT"); }, 1, kUpdateDestination,
       recorded("B.TXT")},
      {"a slide that is a folder, the destination absent: none is left",
       [](Home& h) {
         base(h);
         // O.TXT is absent before the run and not among the changes, so a failed copy must not
         // leave an empty file behind.
         std::remove(h.path("O.TXT").c_str());
         make_folder(h, "T/B.TXT");
       },
       1, kUpdateDestination, recorded("B.TXT")},
      {"a slide that is a named pipe", [](Home& h) { base(h); make_fifo(h, "T/B.TXT"); }, 1, kUpdateDestination,
       recorded("B.TXT")},
      {"a slide that is a device",
       [](Home& h) {
         if (!running_as_root()) GTEST_SKIP() << "making a device node needs root";
         base(h);
         // make_device replaces the slide with the node; the old O.TXT must keep its text, as it
         // is not listed.
         make_device(h, "T/B.TXT");
       }, 1, kUpdateDestination,
       recorded("B.TXT")},
      {"a slide that is a link to /dev/zero", [](Home& h) { base(h); make_link(h, "T/B.TXT", "/dev/zero"); }, 1,
       kUpdateDestination, recorded("B.TXT")},
      {"a slide of binary garbage", [](Home& h) { base(h); h.write("T/B.TXT", garbage(65536, 7)); }, 0, "",
       {{"T/A.DAT", {line("B.TXT")}}, {"O.TXT", {garbage(65536, 7)}}}},
      {"a slide name of 250 characters: the copy command is too long",
       [=](Home& h) { base(h); h.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT,a", long_name + ".TXT,b"}); }, 1,
       kUpdateDestination, recorded(long_name + ".TXT")},
      {"a slide name with a double quote",
       [](Home& h) { base(h); h.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT,a", "B\"Q.TXT,b"}); }, 1, kUpdateDestination,
       recorded("B\"Q.TXT")},

      // Names.
      {"blanks in folder, tray, slide and destination names",
       [](Home& h) {
         h.tray("MY TRAYS/MY TRAY.TRY", "C:\\MY SHOW\\NOW SHOWING.TXT", {"MY SLIDE.TXT, a", "OTHER ONE.TXT, b"});
         h.write("MY SHOW/NOW SHOWING.TXT", "old\n");
         // This setup does not call base, so there is no state file yet. The run must make one and
         // start with the first slide, MY SLIDE.TXT.
         h.config({Home::config_line("LINEAR", "C:\\MY TRAYS\\MY TRAY.TRY")});
       },
       0, "",
       {{"MY TRAYS/MY TRAY.DAT", {line("MY SLIDE.TXT")}}, {"MY SHOW/NOW SHOWING.TXT", {slide("MY SLIDE.TXT")}}}},
      {"quotes, >, | and & in slide and destination names",
       [](Home& h) {
         h.tray("T/A.TRY", "C:\\X>Y|Z&'.TXT", {"A>B.TXT, a", "C|D&E'F.TXT, b"});
         h.write("T/A.DAT", line("A>B.TXT"));
         // These characters mean something to a command line, as redirection, pipe or quote. The
         // row passes only if they reach the copy as parts of the file names.
         h.write("X>Y|Z&'.TXT", "old\n");
         h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
       },
       0, "", {{"T/A.DAT", {line("C|D&E'F.TXT")}}, {"X>Y|Z&'.TXT", {slide("C|D&E'F.TXT")}}}},
      {"blanks after the tray path in KESTREL.CFG",
       [](Home& h) { base(h); h.config({Home::config_line("LINEAR", "C:\\T\\A.TRY   ")}); },
       0, "", rotated("B.TXT")},
      {"a tray file name of 250 characters",
       [=](Home& h) {
         base(h);
         std::rename(h.path("T/A.TRY").c_str(), h.path("T/" + long_name + ".TRY").c_str());
         // The state file is renamed along with the tray; otherwise the run would find no state
         // and start at A.TXT instead of moving on to B.TXT.
         std::rename(h.path("T/A.DAT").c_str(), h.path("T/" + long_name + ".DAT").c_str());
         h.config({Home::config_line("LINEAR", "C:\\T\\" + long_name + ".TRY")});
       },
       0, "", {{"T/" + long_name + ".DAT", {line("B.TXT")}}, {"O.TXT", {slide("B.TXT")}}}},
      {"a tray 30 folders deep",
       [](Home& h) {
         std::string folder = deep_folder(30);
         // No state file is written here either, so the expected slide is the first, A.TXT.
         h.tray(folder + "/A.TRY", "C:\\O.TXT", {"A.TXT,a", "B.TXT,b"});
         h.write("O.TXT", "old\n");
         h.config({Home::config_line("LINEAR", "C:\\" + dos(folder) + "\\A.TRY")});
       },
       0, "", {{deep_folder(30) + "/A.DAT", {line("A.TXT")}}, {"O.TXT", {slide("A.TXT")}}}},
  };
}

// Some rows link to /dev/zero and copy commands send their output to NUL, so a run with root's
// rights could damage these entries; the test compares them too.
const std::vector<std::string> kOutsideEntries = {"/dev/null", "/dev/zero"};

// Each row is a test of its own: a row whose setup fails, or that needs root
// where there is none, stops only itself.
class BadInput : public testing::TestWithParam<Row> {};

TEST_P(BadInput, EndsDefinedQuicklyAndChangesOnlyItsFiles) {
  const Row& row = GetParam();
  SCOPED_TRACE(row.name);
  Home home;
  row.setup(home);
  // A failed ASSERT or a skip inside setup ends only the function it stands in, so the test has to
  // stop here itself, before it judges a half-made home.
  if (HasFatalFailure() || IsSkipped()) return;
  Tree before = snapshot_tree(home.dir().path());
  std::vector<TreeEntry> outside_before;
  for (const auto& path : kOutsideEntries) outside_before.push_back(snapshot_entry(path));

  // A copy, since the parameter is const and the time limit has to be added.
  RunSettings settings = row.settings;
  // Well above kMostSeconds, so a run that is merely slow, say 3 seconds, ends by itself and fails
  // with its real time and status instead of being killed.
  settings.timeout_seconds = 10;
  Outcome run = run_plain(home, settings);

  EXPECT_FALSE(run.timed_out);
  EXPECT_LT(run.seconds, kMostSeconds);
  EXPECT_EQ(run.exit_status, row.status) << "stderr: " << run.err << "stdout: " << run.out;
  if (row.status == 3) {
    EXPECT_NE(run.out.find("Unhandled failure"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  } else {
    // A row that expects status 0 wants nothing on standard error, whatever its message field
    // holds.
    EXPECT_EQ(message_of(run.err), row.status == 1 ? row.message : "") << run.err;
    EXPECT_EQ(run.out, "");
  }

  Tree after = snapshot_tree(home.dir().path());
  std::set<std::string> expected;
  for (const auto& change : row.changes) expected.insert(change.path);
  std::vector<std::string> changed = changed_paths(before, after);
  // Sets are compared, so the order in which the paths are found does not matter, and both missing
  // and surplus changes fail.
  EXPECT_EQ(std::set<std::string>(changed.begin(), changed.end()), expected)
      << "changed: " << testing::PrintToString(changed);
  for (const auto& change : row.changes) {
    std::string now = home.read(change.path);
    bool known = std::find(change.one_of.begin(), change.one_of.end(), now) != change.one_of.end();
    // Cut to 80 characters because some rows handle files of a mebibyte.
    EXPECT_TRUE(known) << change.path << " holds \"" << now.substr(0, 80) << "\"";
  }
  for (size_t i = 0; i < kOutsideEntries.size(); ++i)
    EXPECT_EQ(snapshot_entry(kOutsideEntries[i]), outside_before[i]) << kOutsideEntries[i];
  std::printf("  %5.3f s  exit %d  %s\n", run.seconds, run.exit_status, row.name.c_str());
}

// The row's name in letters, digits and underscores, as a test name must be.
std::string test_name(const testing::TestParamInfo<Row>& info) {
  // GoogleTest wants these names to be unique, so two rows may not differ in punctuation alone.
  // "KESTREL.CFG of 32,768 lines" becomes "KESTREL_CFG_of_32_768_lines".
  std::string name;
  for (char c : info.param.name) {
    // The cast is needed because isalnum is undefined for negative values, which a plain char can
    // hold.
    bool word = std::isalnum(static_cast<unsigned char>(c));
    if (word) name += c;
    else if (!name.empty() && name.back() != '_') name += '_';
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInput, testing::ValuesIn(rows()), test_name);

}  // namespace
}  // namespace kestrel::test
