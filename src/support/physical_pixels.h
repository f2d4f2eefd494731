// Logical (device-independent) to physical (device) pixels, the one
// conversion every host uses for what it reports.
#pragma once

#include <cstdint>

namespace pavo {

// Multiplies by the scale and rounds halves away from zero, clamped to the
// range of std::int32_t.
std::int32_t ToPhysical(double logical, double scale);
// The same for a length, clamped to 0 ... 4294967295.
std::uint32_t ToPhysicalLength(double logical, double scale);

}  // namespace pavo
