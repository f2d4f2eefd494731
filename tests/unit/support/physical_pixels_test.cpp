/*
 * Table and single checks fix how logical sizes times a scale become integers: signed for
 * ToPhysical, unsigned for ToPhysicalLength.
 */
#include "support/physical_pixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pavo {
namespace {

TEST(PhysicalPixels, RoundHalvesAwayFromZeroAndClamp) {
  struct Case {
    double logical, scale;
    std::int32_t physical;
  };
  // 1.25 x 2.0 is exactly 2.5 in binary, so it tests a true half and gives 3; its negative gives
  // -3.
  const Case cases[] = {
      {100, 1.5, 150},
      {0.5, 1.0, 1},
      {-0.5, 1.0, -1},
      {1.25, 2.0, 3},
      {-1.25, 2.0, -3},
      {1e12, 1.0, std::numeric_limits<std::int32_t>::max()},
      {-1e12, 1.0, std::numeric_limits<std::int32_t>::min()},
      {std::nan(""), 1.0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToPhysical(c.logical, c.scale), c.physical) << c.logical << " x " << c.scale;
  }
  EXPECT_EQ(ToPhysicalLength(560, 1.5), 840u);
  // An unsigned length has no negative range, so negative values clamp to 0.
  EXPECT_EQ(ToPhysicalLength(-5, 1.0), 0u);
  EXPECT_EQ(ToPhysicalLength(std::nan(""), 1.0), 0u);
  EXPECT_EQ(ToPhysicalLength(1e12, 1.0), std::numeric_limits<std::uint32_t>::max());
}

}  // namespace
}  // namespace pavo
