// The time of day the random order's seed comes from.
#include "host/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kestrel {
namespace {

// Sets the time zone for the life of the object.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~TimeZone() {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The hundredths since midnight in a zone `offset` seconds east of UTC,
// counted from the Unix time: days there are 86,400 seconds long.
uint32_t hundredths_at(const timespec& t, long offset) {
  long seconds = ((t.tv_sec + offset) % 86'400 + 86'400) % 86'400;
  return static_cast<uint32_t>(seconds * 100 + t.tv_nsec / 10'000'000);
}

// Zones without summer time, so the offset holds all year.
TEST(HundredthsSinceMidnight, FollowsTheLocalClock) {
  struct Case {
    const char* zone;
    long offset;  // seconds east of UTC
  } cases[] = {
      {"UTC0", 0},
      {"<+0530>-5:30", 5 * 3600 + 30 * 60},
      {"<-0945>9:45", -(9 * 3600 + 45 * 60)},
      {"<+14>-14", 14 * 3600},
  };
  for (const auto& c : cases) {
    TimeZone zone(c.zone);
    timespec before{}, after{};
    clock_gettime(CLOCK_REALTIME, &before);
    uint32_t hundredths = hundredths_since_midnight();
    clock_gettime(CLOCK_REALTIME, &after);
    uint32_t low = hundredths_at(before, c.offset), high = hundredths_at(after, c.offset);
    EXPECT_LT(hundredths, 8'640'000u) << c.zone;
    // Midnight may fall between the two readings.
    bool within = low <= high ? low <= hundredths && hundredths <= high : hundredths >= low || hundredths <= high;
    EXPECT_TRUE(within) << c.zone << ": " << hundredths << " outside " << low << " to " << high;
  }
}

}  // namespace
}  // namespace kestrel
