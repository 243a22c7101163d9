/*
 * Reads the local time of day and splits Unix seconds into a local date and time, through the
 * Win32 time calls.
 */
#include <windows.h>

#include "host/clock.h"

namespace kestrel {

uint32_t hundredths_since_midnight() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  // 23:59:59.999 gives 8,639,999, the largest result, since 999 / 10 is cut to 99.
  return static_cast<uint32_t>(t.wHour * 360'000 + t.wMinute * 6'000 + t.wSecond * 100 + t.wMilliseconds / 10);
}

LocalTime local_time(int64_t seconds) {
  // 100 ns ticks from 1601; the zone's rule for that day, summer time included.
  uint64_t ticks = static_cast<uint64_t>(seconds + 11'644'473'600) * 10'000'000;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME universal, local;
  // A moment either call refuses comes back as LocalTime's defaults, 1900-01-01 00:00.
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local))
    return {};
  return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute};
}

}  // namespace kestrel
