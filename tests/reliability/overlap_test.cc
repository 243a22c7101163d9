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

#include "runs.h"
#include "tree_snapshot.h"
#include "two_trays.h"

namespace kestrel::test {
namespace {

// Runs started in one folder share its scratch listing ~DIR.TMP: one run
// may delete it before another has opened its own. That ends the other run
// on the error screen of the home directory probe, and nothing is lost. Any
// other message would mean a run saw something half done.
const std::string kSharedListing = "KESTREL ERROR: Unable to determine home directory!";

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

TEST(Overlap, RunsStartedTogetherKeepEveryFileWholeAndEndDefined) {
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
    RunSettings settings;
    settings.start_gate = gate[0];
    Reader reader(home, two);
    std::vector<std::unique_ptr<PlainProcess>> started;
    for (int i = 0; i < runs; ++i) started.push_back(std::make_unique<PlainProcess>(home, settings));
    std::string go(static_cast<size_t>(runs), 'g');
    ASSERT_EQ(write(gate[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    std::vector<Outcome> outcomes;
    for (auto& process : started) outcomes.push_back(process->finish());
    reader.stop();
    close(gate[0]);
    close(gate[1]);

    std::string when = "round " + std::to_string(round);
    for (const auto& fault : reader.faults()) ADD_FAILURE() << when << ": " << fault;
    reads += reader.reads();
    for (const auto& outcome : outcomes) {
      std::string message = outcome.err.empty() ? "" : outcome.err.substr(0, outcome.err.size() - 1);
      bool normal = outcome.exit_status == 0 && outcome.err.empty();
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

}  // namespace
}  // namespace kestrel::test
