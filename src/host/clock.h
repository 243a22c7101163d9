// The time of day, as the random order's seed takes it, and the local date
// and time of a moment, as a folder listing shows it.
#pragma once

#include <cstdint>

namespace kestrel {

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
