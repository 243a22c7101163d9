// The host's clock: the wall-clock time and a sleep, which every pause and
// wait of a run goes through (the screen's, the unhandled report's, the
// waits for a held file, the replacement's retries), so a test can count
// the pauses instead of sleeping; the time of day, as the random order's
// seed takes it; and the local date and time of a moment, as a folder
// listing shows it.
#pragma once

#include <chrono>
#include <cstdint>

namespace kestrel {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time, in nanoseconds since 1970.
  virtual int64_t now_ns() = 0;
  virtual void sleep(std::chrono::milliseconds pause) = 0;
};

// The host's own clock: that of host_file_system() (file_system.h).
Clock& host_clock();

// Seconds since local midnight, in hundredths: 0 to 8,639,999.
uint32_t hundredths_since_midnight();

struct LocalTime {
  int year = 1900;
  int month = 1;  // 1 to 12
  int day = 1;
  int hour = 0;
  int minute = 0;
};

// The local date and time `seconds` after the start of 1970 (UTC).
LocalTime local_time(int64_t seconds);

}  // namespace kestrel
