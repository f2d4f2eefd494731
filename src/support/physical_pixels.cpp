#include "support/physical_pixels.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pavo {

std::int32_t ToPhysical(double logical, double scale) {
  double physical = std::round(logical * scale);
  if (std::isnan(physical)) return 0;
  return static_cast<std::int32_t>(std::clamp<double>(physical,
                                                      std::numeric_limits<std::int32_t>::min(),
                                                      std::numeric_limits<std::int32_t>::max()));
}

std::uint32_t ToPhysicalLength(double logical, double scale) {
  double physical = std::round(logical * scale);
  if (!(physical > 0)) return 0;  // also NaN
  return static_cast<std::uint32_t>(
      std::min<double>(physical, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace pavo
