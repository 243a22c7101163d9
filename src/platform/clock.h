// The time of day, as the random order's seed takes it.
#pragma once

#include <cstdint>

namespace kestrel {

// Seconds since local midnight, in hundredths: 0 to 8,639,999.
uint32_t hundredths_since_midnight();

}  // namespace kestrel
