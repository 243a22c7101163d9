// Kills kestrel with SIGKILL at random moments of runs on a pseudo-terminal,
// with one linear and one random tray of 1 MiB slides, and checks after every
// kill that nothing is lost: each state file is absent or names one of its
// tray's slides, each destination holds one of its slides or its old content
// whole, nothing is left behind that trips a later run, and the next run
// succeeds. KESTREL_KILL_RUNS sets the number of kills, KESTREL_KILL_SEED the
// moments.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "runs.h"
#include "tree_snapshot.h"
#include "two_trays.h"

namespace kestrel::test {
namespace {

struct Seen {
  TreeEntry state;
  TreeEntry destination;
  std::string state_text;
  std::string destination_bytes;
};

Seen look(const Home& home, const TrayFiles& tray) {
  Seen seen{snapshot_entry(home.path(tray.state)), snapshot_entry(home.path(tray.destination)), "", ""};
  if (seen.state.kind == 'f') seen.state_text = home.read(tray.state);
  if (seen.destination.kind == 'f') seen.destination_bytes = home.read(tray.destination);
  return seen;
}

bool changed(const TreeEntry& before, const TreeEntry& after) {
  return before.kind != after.kind || before.inode != after.inode;
}

// Whole: the state file absent (only if it was before) or one line naming a
// slide; the destination one of the slides or what it held before.
void expect_whole(const TrayFiles& tray, const Seen& before, const Seen& after, const std::string& when) {
  if (after.state.kind == '-') {
    EXPECT_EQ(before.state.kind, '-') << when << ": " << tray.state << " disappeared";
  } else {
    EXPECT_EQ(after.state.kind, 'f') << when << ": " << tray.state;
    EXPECT_NE(named_slide(tray, after.state_text), "")
        << when << ": " << tray.state << " holds \"" << after.state_text.substr(0, 40) << "\" (" << after.state_text.size()
        << " bytes)";
  }
  if (after.destination.kind == '-') {
    EXPECT_EQ(before.destination.kind, '-') << when << ": " << tray.destination << " disappeared";
    return;
  }
  ASSERT_EQ(after.destination.kind, 'f') << when << ": " << tray.destination;
  // A destination that was not there may only have come as a whole slide.
  std::string old = before.destination.kind == 'f' ? before.destination_bytes : "(none)";
  EXPECT_TRUE(is_slide_or(tray, after.destination_bytes, old)) << when << ": " << tray.destination << " is neither a slide nor its old content ("
                     << after.destination_bytes.size() << " bytes)";
}

// A destination the run found absent and left as an empty file.
bool left_empty(const Seen& before, const Seen& after) {
  return before.destination.kind == '-' && after.destination.kind == 'f' && after.destination_bytes.empty();
}

const std::string kBannerText = "advancing to next frame";

int banners(const std::string& output) {
  int count = 0;
  for (size_t at = output.find(kBannerText); at != std::string::npos; at = output.find(kBannerText, at + 1)) ++count;
  return count;
}

// The short stretches where files are written: the start-up up to the first
// status screen, the first copy up to the second screen, the second copy to
// the end. Every third kill is aimed at one of them; the others may land
// anywhere in the run.
struct Moments {
  explicit Moments(const KilledRun& whole, uint64_t seed) : generator(seed), span(whole.seconds) {
    double first = whole.time_of(kBannerText, 1);
    double second = whole.time_of(kBannerText, 2);
    stretches = {{0, first + 0.005}, {second - 0.04, second + 0.005}, {span - 0.04, span}};
  }
  double next(int i) {
    auto [from, to] = i % 3 == 2 ? stretches[(i / 3) % 3] : std::pair<double, double>{0, span};
    return std::uniform_real_distribution<double>(from, std::max(from, to))(generator);
  }
  std::mt19937_64 generator;
  double span;
  std::vector<std::pair<double, double>> stretches;
};

bool temporary_of(const std::vector<std::string>& leftovers, const std::string& target) {
  std::string name = target.substr(target.rfind('/') + 1);
  for (const auto& path : leftovers)
    if (path.find("/.~" + name + ".") != std::string::npos) return true;
  return false;
}

// Where the kill landed, told by which files it changed and what the screen showed.
std::string phase_of(const KilledRun& run, const TrayFiles& linear, const TrayFiles& random, const Seen (&before)[2],
                     const Seen (&after)[2], const std::vector<std::string>& leftovers) {
  if (!run.killed) return "run ended before the kill";
  int screens = banners(run.output);
  if (changed(before[1].destination, after[1].destination)) return "9 tray 2 copied, run ending";
  if (temporary_of(leftovers, random.destination)) return "8 tray 2 copy under way";
  if (changed(before[1].state, after[1].state)) return screens >= 2 ? "7 tray 2 status screen" : "6 tray 2 recorded, before its screen";
  if (temporary_of(leftovers, random.state)) return "5 tray 2 state file being written";
  if (changed(before[0].destination, after[0].destination)) return "4 tray 1 copied, tray 2 checks and choice";
  if (temporary_of(leftovers, linear.destination)) return "3 tray 1 copy under way";
  bool created_only = before[0].state.kind == '-' && after[0].state_text == linear.slides.back() + "\r\n";
  if (changed(before[0].state, after[0].state) && !created_only)
    return screens >= 1 ? "2 tray 1 status screen" : "1 tray 1 recorded, before its screen";
  if (created_only) return "0b tray 1 state file created, slide not yet chosen";
  return "0a start-up and tray 1 checks";
}

int run_count() {
  const char* text = std::getenv("KESTREL_KILL_RUNS");
  return text && std::atoi(text) > 0 ? std::atoi(text) : 20;
}

uint64_t seed() {
  const char* text = std::getenv("KESTREL_KILL_SEED");
  return text ? std::strtoull(text, nullptr, 10) : std::random_device{}();
}

// Every run, the killed ones and the next, gets `env` added to its settings.
void kill_at_random_moments(const std::vector<std::string>& env) {
  const RunSettings settings{env};
  Home home;
  TwoTrays two(home);
  const TrayFiles& linear = two.linear;
  const TrayFiles& random = two.random;
  const TrayFiles* trays[2] = {&linear, &random};
  const std::set<std::string>& expected_paths = two.paths;

  // Whole runs on the terminal give the span the kills are spread over; the
  // quickest of three, so that a slow first start does not stretch it.
  KilledRun whole;
  for (int i = 0; i < 3; ++i) {
    KilledRun run = run_on_terminal_and_kill(home, 60, true, settings);
    ASSERT_FALSE(run.killed);
    ASSERT_EQ(run.exit_status, 0) << run.output.substr(0, 2000);
    ASSERT_EQ(banners(run.output), 2);
    if (i == 0 || run.seconds < whole.seconds) whole = run;
  }
  const int runs = run_count();
  const uint64_t moments = seed();
  Moments moment(whole, moments);
  std::map<std::string, int> phases, leftovers_seen;
  int group_kills = 0;
  int runs_without_destinations = 0;
  int empty_destinations = 0;

  for (int i = 0; i < runs && !testing::Test::HasFatalFailure(); ++i) {
    // Every fifth run starts without state files, so the kills also land
    // while the missing ones are created.
    if (i % 5 == 4) {
      std::remove(home.path(linear.state).c_str());
      std::remove(home.path(random.state).c_str());
    }
    // Every fifth, two runs on, starts without destinations: a kill must
    // never leave one empty.
    if (i % 5 == 1) {
      std::remove(home.path(linear.destination).c_str());
      std::remove(home.path(random.destination).c_str());
      ++runs_without_destinations;
    }
    Seen before[2] = {look(home, linear), look(home, random)};
    double at = moment.next(i);
    bool whole_group = i % 2 == 0;
    KilledRun run = run_on_terminal_and_kill(home, at, whole_group, settings);
    group_kills += whole_group && run.killed;
    std::string when = "kill " + std::to_string(i) + " at " + std::to_string(at) + " s (seed " +
                       std::to_string(moments) + ")";

    Seen after[2] = {look(home, linear), look(home, random)};
    for (int t = 0; t < 2; ++t) {
      expect_whole(*trays[t], before[t], after[t], when);
      empty_destinations += left_empty(before[t], after[t]);
    }
    std::vector<std::string> leftovers;
    for (const auto& [path, entry] : snapshot_tree(home.dir().path())) {
      if (expected_paths.count(path)) continue;
      leftovers.push_back("/" + path);
      bool known = is_replacement_temporary(path) || path == "~DIR.TMP";
      EXPECT_TRUE(known) << when << ": left " << path;
      size_t slash = path.rfind('/');
      std::string folder = slash == std::string::npos ? "the home folder" : path.substr(0, slash);
      ++leftovers_seen[is_replacement_temporary(path) ? "a temporary file in " + folder : path];
    }
    ++phases[phase_of(run, linear, random, before, after, leftovers)];
    if (std::getenv("KESTREL_KILL_TRACE")) std::printf("%s: %s, %d screens, %s\n", when.c_str(), phase_of(run, linear, random, before, after, leftovers).c_str(), banners(run.output), run.killed ? "killed" : "not killed");

    // The next run, as a timer would start it, must succeed and clear up.
    Outcome next = run_plain(home, settings);
    ASSERT_EQ(next.exit_status, 0) << when << ": the next run failed: " << next.err;
    EXPECT_EQ(next.err, "") << when;
    for (const auto& [path, entry] : snapshot_tree(home.dir().path()))
      EXPECT_TRUE(expected_paths.count(path)) << when << ": after the next run " << path << " is left";
    for (int t = 0; t < 2; ++t) {
      Seen now = look(home, *trays[t]);
      std::string slide = named_slide(*trays[t], now.state_text);
      ASSERT_NE(slide, "") << when << ": " << trays[t]->state << " after the next run";
      EXPECT_EQ(now.destination_bytes, trays[t]->content.at(slide))
          << when << ": " << trays[t]->destination << " does not hold the slide its state file names";
    }
    // The linear tray goes on from wherever the kill left its state file.
    std::string left_at = named_slide(linear, after[0].state_text);
    size_t position = 0;
    while (position < linear.slides.size() && linear.slides[position] != left_at) ++position;
    std::string expected_next = left_at.empty() ? linear.slides.front() : linear.slides[(position + 1) % 3];
    EXPECT_EQ(home.read(linear.state), expected_next + "\r\n") << when;
  }

  std::printf("%d kills over a whole run of %.2f s on the terminal, seed %llu, %d to the whole process group\n", runs,
              moment.span, static_cast<unsigned long long>(moments), group_kills);
  std::printf("every third aimed at");
  for (const auto& [from, to] : moment.stretches) std::printf(" %.3f-%.3f s", from, to);
  std::printf("; where they landed:\n");
  for (const auto& [phase, count] : phases) std::printf("  %4d  %s\n", count, phase.c_str());
  std::printf("%d runs started without destinations; empty destinations left: %d\n", runs_without_destinations,
              empty_destinations);
  EXPECT_EQ(empty_destinations, 0);
  std::printf("left behind by a kill, then cleared by the next run:\n");
  if (leftovers_seen.empty()) std::printf("  nothing\n");
  for (const auto& [what, count] : leftovers_seen) std::printf("  %4d  %s\n", count, what.c_str());
}

TEST(Kills, EveryKillLeavesWholeFilesAndTheNextRunSucceeds) { kill_at_random_moments({}); }

// As on a file system without unnamed temporary files: a kill leaves named
// temporaries, which the next run's sweep must clear.
TEST(Kills, WithNamedTemporariesEveryKillLeavesWholeFilesAndTheNextRunClearsUp) {
  kill_at_random_moments({"KESTREL_NAMED_TEMPORARIES=1"});
}

}  // namespace
}  // namespace kestrel::test
