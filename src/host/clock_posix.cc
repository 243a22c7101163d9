#include <time.h>

#include "host/clock.h"

namespace kestrel {

uint32_t hundredths_since_midnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  uint32_t seconds = static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  // A leap second (second 60) must not give a time past the end of the day.
  uint32_t hundredths = seconds * 100 + static_cast<uint32_t>(now.tv_nsec / 10'000'000);
  return hundredths < 8'640'000 ? hundredths : 8'639'999;
}

LocalTime local_time(int64_t seconds) {
  time_t when = static_cast<time_t>(seconds);
  tm t{};
  localtime_r(&when, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min};
}

}  // namespace kestrel
