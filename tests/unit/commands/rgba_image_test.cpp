/*
 * Checks that image creation accepts 2x3 pixels with 24 bytes, four per pixel, and refuses one
 * byte fewer or more.
 */
#include "commands/rgba_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pavo {
namespace {

TEST(RgbaImage, SizeMustMatchThePixels) {
  struct Case {
    std::uint32_t width, height;
    std::size_t bytes;
    bool ok;
  };
  // Zero width fails even though 0 bytes would match 0 pixels.
  const Case kCases[] = {
      {2, 3, 24, true},
      {2, 3, 23, false},
      {2, 3, 25, false},
      {0, 3, 0, false},
      {1u << 13, 1u << 13, 4, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_EQ(RgbaImage::Make(c.width, c.height, std::vector<std::uint8_t>(c.bytes)).ok(), c.ok);
  }
}

}  // namespace
}  // namespace pavo
