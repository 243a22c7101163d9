// Tests of the home directory probe, with the listing written by a fake
// interpreter.
#include "config/home_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "support/run_steps.h"
#include "support/fake_run.h"
#include "support/unprivileged.h"

namespace kestrel {
namespace {

using test::FakeRun;
// The steps under test leave the channels as they are, so tests can see what
// each step closed.
constexpr auto run_steps = [](RunState& s, auto body) { return test::run_steps_keeping_channels(s, body); };

// Three complete lines, the first of them empty, so whatever a test appends begins the fourth
// line, the one the probe keeps.
const std::string kLeadIn = "\r\n Volume in drive C is WORK\r\n Volume Serial Number is 1A2B-3C4D\r\n";

// A run whose "interpreter" writes `listing` as ~DIR.TMP.
struct ListingRun : FakeRun {
  // The listing is copied into the callback, which runs long after the constructor has returned.
  // The callback also holds `this`, so a ListingRun must stay where it was built and not be copied
  // or moved. With no listing the command still reports success but leaves no file, and the probe
  // then fails at opening it.
  explicit ListingRun(std::optional<std::string> listing) {
    commands.on_run = [this, listing](const std::string&) {
      if (listing) dir.write("~DIR.TMP", *listing);
      return 0;
    };
  }
  int probe() {
    return run_steps(state, [&] { find_home_directory(state); });
  }
};

// The home directory is the fourth line without its first 14 characters, upper-cased. " Directory
// of " is exactly 14 long, so a line of just that gives an empty path and still succeeds. The 14
// characters are counted, not compared, so a lead-in in other words works as well. Reading stops
// after four lines, which is why the 100,000 characters and the 1Ah behind them change nothing.
TEST(FindHomeDirectory, TakesTheFourthLineAfterItsLeadIn) {
  struct Case {
    const char* what;
    std::string listing;
    const char* home;
  } cases[] = {
      {"c:\\work", kLeadIn + " Directory of c:\\work\r\n\r\nSUB          <DIR>\r\n", "C:\\WORK"},
      {"exactly 14 characters", kLeadIn + " Directory of \r\n", ""},
      {"no line end", kLeadIn + " Directory of C:\\", "C:\\"},
      {"lead-in not compared", kLeadIn + "xxxxxxxxxxxxxxd:\\Caf\x82\r\n", "D:\\CAF\x82"},
      {"lines after the fourth", kLeadIn + " Directory of C:\\A\r\n" + std::string(100000, 'x') + "\r\n\x1A junk",
       "C:\\A"},
  };
  for (const auto& c : cases) {
    ListingRun run(c.listing);
    EXPECT_EQ(run.probe(), kExitNormal) << c.what;
    EXPECT_EQ(run.state.home_directory, c.home) << c.what;
    EXPECT_EQ(run.state.error_message, messages::kDefault) << c.what;
    // One command only: a listing that opens at the first attempt must not be asked for again.
    EXPECT_EQ(run.commands.lines, std::vector<std::string>{"DIR *. > ~DIR.TMP"}) << c.what;
    EXPECT_FALSE(run.dir.exists("~DIR.TMP")) << c.what;
    EXPECT_FALSE(run.channels.is_open(kConfigChannel)) << c.what;
  }
}

// The listing is tried three times at most. In the row for 4 it would appear on a fourth command
// that is never given, so it ends like the row in which it never appears, after 3 commands.
TEST(FindHomeDirectory, RunsTheListingAgainWhenAnotherRunDeletedIt) {
  struct Case {
    int written_on;  // the command that writes the listing; 0 for none
    int status;
    size_t commands;
  } cases[] = {{1, kExitNormal, 1}, {2, kExitNormal, 2}, {3, kExitNormal, 3}, {4, kExitErrorScreen, 3}, {0, kExitErrorScreen, 3}};
  for (const auto& c : cases) {
    FakeRun run;
    int calls = 0;
    run.commands.on_run = [&](const std::string&) {
      // The count runs on across the attempts of one probe, so the file appears on the chosen
      // command and on no other.
      if (++calls == c.written_on) run.dir.write("~DIR.TMP", kLeadIn + " Directory of C:\\W\r\n");
      return 0;
    };
    EXPECT_EQ(run_steps(run.state, [&] { find_home_directory(run.state); }), c.status) << c.written_on;
    EXPECT_EQ(run.commands.lines.size(), c.commands) << c.written_on;
    if (c.status == kExitNormal) {
      EXPECT_EQ(run.state.home_directory, "C:\\W");
    } else {
      EXPECT_EQ(run.state.error_message, messages::kHomeDirectory);
    }
  }
}

// A fourth line shorter than 14 characters is refused, 13 being the nearest miss, and so is a
// listing that ends before its fourth line.
TEST(FindHomeDirectory, FailsWhenTheListingGivesNoDirectoryLine) {
  struct Case {
    const char* what;
    std::optional<std::string> listing;
  } cases[] = {
      {"blank fourth line", kLeadIn + "\r\n"},
      {"fourth line of 13 characters", kLeadIn + " Directory of"},
      {"only three lines", kLeadIn},
      {"empty listing", ""},
      {"no listing written", std::nullopt},
  };
  for (const auto& c : cases) {
    ListingRun run(c.listing);
    EXPECT_EQ(run.probe(), kExitErrorScreen) << c.what;
    EXPECT_EQ(run.state.error_message, messages::kHomeDirectory) << c.what;
    // The scratch file is removed only after the path has been taken from it, so a failure before
    // that leaves it in the folder. Where none was written, none may appear.
    EXPECT_EQ(run.dir.exists("~DIR.TMP"), c.listing.has_value()) << c.what << ": left behind";
  }
}

TEST(FindHomeDirectory, AnInterpreterThatCannotStartShowsTheProbesMessage) {
  FakeRun run;
  // The return type has to be spelt out: the body only throws, so it would otherwise be taken as
  // void. The command runs outside the part of the probe that catches failures, so this one ends
  // it at once, without another attempt.
  run.commands.on_run = [](const std::string&) -> int { fail("no interpreter"); };
  EXPECT_EQ(run_steps(run.state, [&] { find_home_directory(run.state); }), kExitErrorScreen);
  EXPECT_EQ(run.state.error_message, messages::kHomeDirectory);
}

TEST(FindHomeDirectory, DeletesTheListingInEveryLetterCase) {
  FakeRun run;
  run.commands.on_run = [&](const std::string&) {
    run.dir.write("~DIR.TMP", kLeadIn + " Directory of C:\\HOME\r\n");
    return 0;
  };
  // A second file beside the new listing, where the host tells letter cases apart. It has no
  // fourth line, so the normal status shows that the probe read the new one.
  run.dir.write("~dir.tmp", "left by an older run");
  run.dir.mkdir("SUB/~DIR.TMP");  // only the current directory is cleaned
  EXPECT_EQ(run_steps(run.state, [&] { find_home_directory(run.state); }), kExitNormal);
  EXPECT_EQ(run.state.home_directory, "C:\\HOME");
  EXPECT_FALSE(run.dir.exists("~DIR.TMP"));
  EXPECT_FALSE(run.dir.exists("~dir.tmp"));
  EXPECT_TRUE(run.dir.exists("SUB/~DIR.TMP"));
}

// The listing is written beforehand because the folder is read-only by the time the probe runs.
// Deleting a file needs write permission on its folder, so mode 0555 lets the listing be read but
// not removed. A privileged user would pass over the mode, hence the unprivileged run, whose
// verdict comes back as a number, 0 for success.
TEST(FindHomeDirectory, AListingThatCannotBeDeletedFails) {
  FakeRun run;
  run.dir.write("~DIR.TMP", kLeadIn + " Directory of C:\\HOME\r\n");
  chmod(run.dir.path().c_str(), 0555);
  int result = test::run_unprivileged([&] {
    int status = run_steps(run.state, [&] { find_home_directory(run.state); });
    // The listing was read; only its deletion was refused.
    bool ok = status == kExitErrorScreen && run.state.error_message == messages::kHomeDirectory &&
              run.state.home_directory == "C:\\HOME";
    return ok ? 0 : 1;
  });
  chmod(run.dir.path().c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(run.dir.exists("~DIR.TMP"));
}

}  // namespace
}  // namespace kestrel
