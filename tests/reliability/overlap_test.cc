// Many runs at once on the same home folder and trays, as overlapping timers
// or log-ins would start them: 8 runs without a terminal, started together,
// 20 times over (KESTREL_OVERLAP_RUNS and KESTREL_OVERLAP_ROUNDS change
// that). While they run, a reader keeps reading every state file and
// destination: none may ever be seen half-written. Each run must end normally
// or on the one error screen that sharing the home folder can cause, and the
// home is left whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <thread>

#include "host/file_lock.h"
#include "runs.h"
#include "tree_snapshot.h"
#include "two_trays.h"

namespace kestrel::test {
namespace {

// How long a run started here may take before it is killed.
constexpr double kRunSeconds = 20;

// Runs started in one folder share its scratch listing ~DIR.TMP: one run
// may delete it before another has opened its own. That ends the other run
// on the error screen of the home directory probe, and nothing is lost. Any
// other message would mean a run saw something half done.
const std::string kSharedListing = "KESTREL ERROR: Unable to determine home directory!";

// A run that found another at a tray says so, once for each tray it waited at.
bool waited_for_turn(const std::string& err) {
  const std::string lead = "kestrel: waiting for another run to finish with C:\\";
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    if (end == std::string::npos || err.compare(at, lead.size(), lead) != 0) return false;
    at = end + 1;
  }
  return true;
}

int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// Reads the trays' files over and over until told to stop, and counts every
// read that found a file not whole.
class Reader {
 public:
  Reader(const Home& home, const TwoTrays& two) : home_(home), two_(two), thread_([this] { loop(); }) {}
  ~Reader() { stop(); }
  void stop() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  int reads() const { return reads_; }
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  void loop() {
    while (!done_) {
      for (const auto* tray : {&two_.linear, &two_.random}) {
        std::string state = home_.read(tray->state);
        if (home_.exists(tray->state) && !state.empty() && named_slide(*tray, state).empty())
          faults_.push_back(tray->state + " read as \"" + state.substr(0, 40) + "\"");
        std::string bytes = home_.read(tray->destination);
        if (!is_slide_or(*tray, bytes, std::string(kSlideBytes, 'o')))
          faults_.push_back(tray->destination + " read as " + std::to_string(bytes.size()) + " bytes of no slide");
        reads_ += 2;
      }
    }
  }
  const Home& home_;
  const TwoTrays& two_;
  std::atomic<bool> done_{false};
  int reads_ = 0;
  std::vector<std::string> faults_;
  std::thread thread_;
};

void run_together_keeping_files_whole(const std::vector<std::string>& env) {
  const int runs = setting("KESTREL_OVERLAP_RUNS", 8);
  const int rounds = setting("KESTREL_OVERLAP_ROUNDS", 20);
  Home home;
  TwoTrays two(home);
  std::map<std::string, int> endings;
  std::map<std::string, int> left;
  int reads = 0;

  for (int round = 0; round < rounds; ++round) {
    // Every fourth round starts without state files: the runs race to create them.
    if (round % 4 == 3) {
      std::remove(home.path(two.linear.state).c_str());
      std::remove(home.path(two.random.state).c_str());
    }
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    RunSettings settings{env};
    settings.start_gate = gate[0];
    Reader reader(home, two);
    std::vector<std::unique_ptr<Launched>> started;
    for (int i = 0; i < runs; ++i) started.push_back(std::make_unique<Launched>(launch_options(home, settings)));
    std::string go(static_cast<size_t>(runs), 'g');
    ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    std::vector<Outcome> outcomes;
    for (auto& process : started) outcomes.push_back(process->finish(kRunSeconds));
    reader.stop();
    close(gate[0]);
    close(gate[1]);

    std::string when = "round " + std::to_string(round);
    for (const auto& fault : reader.faults()) ADD_FAILURE() << when << ": " << fault;
    reads += reader.reads();
    for (const auto& outcome : outcomes) {
      std::string message = outcome.err.empty() ? "" : outcome.err.substr(0, outcome.err.size() - 1);
      bool normal = outcome.exit_status == 0 && (outcome.err.empty() || waited_for_turn(outcome.err));
      bool defined = outcome.exit_status == 1 && !outcome.err.empty() && outcome.err.back() == '\n' &&
                     message == kSharedListing;
      EXPECT_TRUE(normal || defined) << when << ": exit " << outcome.exit_status << ", stderr \"" << outcome.err
                                     << "\", stdout \"" << outcome.out << "\"";
      EXPECT_EQ(outcome.out, "") << when;
      ++endings[normal ? "normal run (exit 0)" : "exit " + std::to_string(outcome.exit_status) + ": " + message];
    }
    for (const auto* tray : {&two.linear, &two.random}) {
      EXPECT_NE(named_slide(*tray, home.read(tray->state)), "") << when << ": " << tray->state;
      EXPECT_TRUE(is_slide_or(*tray, home.read(tray->destination), std::string(kSlideBytes, 'o')))
          << when << ": " << tray->destination;
    }
    for (const auto& [path, entry] : snapshot_tree(home.dir().path())) {
      if (two.paths.count(path)) continue;
      ++left[path];
      // A scratch listing left by a run that failed in the probe is
      // overwritten by the next run; anything else must not stay.
      EXPECT_EQ(path, "~DIR.TMP") << when << ": left behind";
    }
  }

  std::printf("%d rounds of %d runs started together; %d reads of state files and destinations while they ran\n",
              rounds, runs, reads);
  for (const auto& [ending, count] : endings) std::printf("  %4d  %s\n", count, ending.c_str());
  for (const auto& [path, count] : left) std::printf("  left after %d rounds: %s\n", count, path.c_str());
}

// A linear tray of 40 slides named in two homes: the home folder and H2,
// each with a KESTREL.CFG naming C:\\C\\SHOW.TRY.
constexpr int kCountedSlides = 40;
const std::string kCountedTray = "C:\\C\\SHOW.TRY";
const std::string kTurnWait = "kestrel: waiting for another run to finish with " + kCountedTray + "\n";

struct CountedTray {
  explicit CountedTray(const Home& home) {
    std::vector<std::string> lines;
    for (int i = 0; i < kCountedSlides; ++i) {
      slides.push_back("S" + std::to_string(i) + ".BIN");
      lines.push_back(slides.back() + ", slide " + std::to_string(i));
    }
    home.tray("C/SHOW.TRY", "C:\\OUT\\SHOW.BIN", lines);
    home.write("C/SHOW.DAT", slides[0] + "\r\n");
    home.write("OUT/SHOW.BIN", "old\n");
    home.config({Home::config_line("LINEAR", kCountedTray)});
    home.write("H2/KESTREL.CFG", Home::config_line("LINEAR", kCountedTray) + "\r\n");
  }
  // The slide the state file names, or -1.
  int position(const Home& home) const {
    std::string text = home.read("C/SHOW.DAT");
    for (int i = 0; i < kCountedSlides; ++i)
      if (text == slides[static_cast<size_t>(i)] + "\r\n") return i;
    return -1;
  }
  std::vector<std::string> slides;
};

// Runs that overlap take turns at the tray: N runs started together advance
// it exactly N slides, and afterwards the destination holds the slide the
// state file names. Half the runs start in the second home, which names the
// same tray file. A run that waited for its turn says so, once, on standard
// error. KESTREL_OVERLAP_COUNT_ROUNDS sets the rounds of each size.
void overlap_and_count(const std::vector<std::string>& env, const std::vector<std::string>& wrapper = {}) {
  const int rounds = setting("KESTREL_OVERLAP_COUNT_ROUNDS", 3);
  Home home;
  CountedTray tray(home);
  std::map<int, std::pair<int, int>> waited;  // runs started together: runs that waited, of all

  for (int runs : {4, 8, 16}) {
    for (int round = 0; round < rounds; ++round) {
      std::string when = std::to_string(runs) + " runs, round " + std::to_string(round);
      int before = tray.position(home);
      ASSERT_GE(before, 0) << when;
      int gate[2];
      ASSERT_EQ(pipe(gate), 0);
      std::vector<std::unique_ptr<Launched>> started;
      for (int i = 0; i < runs; ++i) {
        RunSettings settings{env};
        settings.start_gate = gate[0];
        settings.wrapper = wrapper;
        if (i % 2) settings.folder = "H2";
        started.push_back(std::make_unique<Launched>(launch_options(home, settings)));
      }
      std::string go(static_cast<size_t>(runs), 'g');
      ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
      for (auto& process : started) {
        Outcome outcome = process->finish(kRunSeconds);
        EXPECT_EQ(outcome.exit_status, 0) << when << ": stderr \"" << outcome.err << "\"";
        EXPECT_TRUE(outcome.err.empty() || outcome.err == kTurnWait) << when << ": stderr \"" << outcome.err << "\"";
        EXPECT_EQ(outcome.out, "") << when;
        waited[runs].first += outcome.err == kTurnWait;
        ++waited[runs].second;
      }
      close(gate[0]);
      close(gate[1]);
      int after = tray.position(home);
      EXPECT_EQ(after, (before + runs) % kCountedSlides) << when << ": the tray advanced from " << before << " to " << after;
      ASSERT_GE(after, 0) << when;
      EXPECT_EQ(home.read("OUT/SHOW.BIN"), "slide " + tray.slides[static_cast<size_t>(after)] + "\n")
          << when << ": the destination is not the slide the state file names";
    }
  }
  for (const auto& [runs, counts] : waited)
    std::printf("%d x %d runs started together: each advanced the tray once; %d of %d waited for their turn\n",
                rounds, runs, counts.first, counts.second);
}

const std::vector<std::string> kNamedTemporaries = {"KESTREL_NAMED_TEMPORARIES=1"};

TEST(Overlap, RunsStartedTogetherKeepEveryFileWholeAndEndDefined) { run_together_keeping_files_whole({}); }
TEST(Overlap, WithNamedTemporariesRunsStartedTogetherKeepEveryFileWhole) {
  run_together_keeping_files_whole(kNamedTemporaries);
}
TEST(Overlap, RunsThatOverlapEachAdvanceTheTrayOnce) { overlap_and_count({}); }
TEST(Overlap, WithNamedTemporariesRunsThatOverlapEachAdvanceTheTrayOnce) { overlap_and_count(kNamedTemporaries); }

// A file system without flock (ENOLCK, as strace makes every flock fail):
// the runs take turns by the record lock instead. LeakSanitizer cannot work
// under strace's ptrace, so a sanitized build's runs do without it here.
TEST(Overlap, WhereFlockIsRefusedRunsThatOverlapStillEachAdvanceTheTrayOnce) {
  const std::string strace = "/usr/bin/strace";
  if (access(strace.c_str(), X_OK) != 0) GTEST_SKIP() << "needs strace to make flock fail with ENOLCK";
  overlap_and_count({"ASAN_OPTIONS=detect_leaks=0:abort_on_error=1"}, {strace, "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e",
                         "inject=flock:error=ENOLCK"});
}

// Another program, or a stopped run, holds the tray file or the destination:
// the run without a terminal says once what it waits for, goes on when the
// hold ends, and with --wait-limit gives up after it with the sharing error.
TEST(Overlap, AWaitIsToldOnceAndEndsWithTheHoldOrTheLimit) {
  struct Case {
    const char* held;  // the file locked, relative to the home
    std::string told;     // the line on standard error
    std::string ended;    // the message after --wait-limit=1
    bool state_recorded;  // the run has written the state file before it waits
  };
  const Case cases[] = {
      {"T/A.TRY", "kestrel: waiting for another run to finish with C:\\T\\A.TRY\n",
       "KESTREL ERROR: File sharing error! (C:\\T\\A.TRY, host path @/T/A.TRY)\n", false},
      {"O.TXT", "kestrel: waiting for C:\\O.TXT, which another program holds\n",
       "KESTREL ERROR: File sharing error! (C:\\T\\A.TRY:1: C:\\O.TXT, host path @/O.TXT)\n", true},
  };
  for (const Case& c : cases) {
    for (bool limited : {false, true}) {
      SCOPED_TRACE(std::string(c.held) + (limited ? ", --wait-limit=1" : ", no limit"));
      Home home;
      home.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, first", "B.TXT, second"});
      home.write("T/A.DAT", "A.TXT\r\n");
      home.write("O.TXT", "old\n");
      home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
      FileLock hold(host_file_system());
      ASSERT_EQ(hold.try_take(home.path(c.held)), FileLock::Attempt::kTaken);
      RunSettings settings;
      if (limited) settings.arguments = {"--wait-limit=1"};
      double started = monotonic_seconds();
      Launched run(launch_options(home, settings));
      if (!limited) {
        double give_up = monotonic_seconds() + 20;
        while (run.err_so_far().empty() && monotonic_seconds() < give_up) usleep(10000);
        ASSERT_EQ(run.err_so_far(), c.told);
        usleep(300000);  // several more attempts, none of them told again
        hold.release();
      }
      Outcome outcome = run.finish(settings.timeout_seconds);
      // The limit is in seconds: the run gives up no sooner. A lower bound
      // only, so a slow machine cannot fail it.
      if (limited) {
        EXPECT_GE(monotonic_seconds() - started, 1.0);
      }
      EXPECT_EQ(outcome.exit_status, limited ? 1 : 0);
      EXPECT_EQ(outcome.err, limited ? c.told + home.at_home(c.ended) : c.told);
      EXPECT_EQ(home.read("T/A.DAT"), !limited || c.state_recorded ? "B.TXT\r\n" : "A.TXT\r\n");
      EXPECT_EQ(home.read("O.TXT"), limited ? "old\n" : "slide B.TXT\n");
    }
  }
}

// The turn at a tray lasts until its copy is done. The first run has
// written the state file and waits for the destination, which another
// program holds; a second run started meanwhile waits for the tray, not for
// the destination, and the state file stays as the first run left it until
// the hold ends. Afterwards the destination is the slide the state file names.
TEST(Overlap, TheTurnAtATrayLastsUntilItsCopyIsDone) {
  Home home;
  home.tray("T/A.TRY", "C:\\O.TXT", {"A.TXT, first", "B.TXT, second"});
  home.write("T/A.DAT", "A.TXT\r\n");
  home.write("O.TXT", "old\n");
  home.config({Home::config_line("LINEAR", "C:\\T\\A.TRY")});
  FileLock hold(host_file_system());
  ASSERT_EQ(hold.try_take(home.path("O.TXT")), FileLock::Attempt::kTaken);
  // The first line a run writes to standard error.
  auto said = [](const Launched& run) {
    double give_up = monotonic_seconds() + 20;
    while (run.err_so_far().find('\n') == std::string::npos && monotonic_seconds() < give_up) usleep(10000);
    return run.err_so_far();
  };
  const std::string destination_wait = "kestrel: waiting for C:\\O.TXT, which another program holds\n";
  const std::string turn_wait = "kestrel: waiting for another run to finish with C:\\T\\A.TRY\n";

  Launched first(launch_options(home));
  ASSERT_EQ(said(first), destination_wait);
  EXPECT_EQ(home.read("T/A.DAT"), "B.TXT\r\n");
  Launched second(launch_options(home));
  ASSERT_EQ(said(second), turn_wait);
  usleep(300000);  // several more attempts by both runs
  EXPECT_EQ(home.read("T/A.DAT"), "B.TXT\r\n") << "the state file moved before the first run's copy";
  EXPECT_EQ(home.read("O.TXT"), "old\n");
  hold.release();

  Outcome one = first.finish(kRunSeconds), two = second.finish(kRunSeconds);
  EXPECT_EQ(one.exit_status, 0);
  EXPECT_EQ(one.err, destination_wait);
  EXPECT_EQ(two.exit_status, 0);
  EXPECT_EQ(two.err, turn_wait);
  EXPECT_EQ(home.read("T/A.DAT"), "A.TXT\r\n");
  EXPECT_EQ(home.read("O.TXT"), "slide A.TXT\n");
}

}  // namespace
}  // namespace kestrel::test
