// The CPU time this process has used, for tests that check a wait sleeps
// rather than spins.
#pragma once

#include <sys/resource.h>

namespace kestrel::test {

inline double cpu_seconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace kestrel::test
