/*
 * Refuses an image from its two dimensions alone.
 */
#include "support/image/image_size.h"

#include <string>

namespace pavo {

Result<void> CheckImageSize(std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return Fail("an image needs a width and a height of at least 1");
  // Widened before multiplying, since 65536 x 65536 would wrap to 0 in 32 bits.
  if (std::uint64_t{width} * height > kMaxImagePixels) {
    return Fail("an image of " + std::to_string(width) + "x" + std::to_string(height) +
                " pixels is too large");
  }
  return {};
}

}  // namespace pavo
