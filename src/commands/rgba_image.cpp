#include "commands/rgba_image.h"

#include <string>

#include "support/image/image_size.h"

namespace pavo {

Result<std::shared_ptr<const RgbaImage>> RgbaImage::Make(std::uint32_t width, std::uint32_t height,
                                                         std::vector<std::uint8_t> pixels) {
  PAVO_RETURN_IF_ERROR(CheckImageSize(width, height));
  const std::uint64_t expected = std::uint64_t{width} * height * 4;
  if (pixels.size() != expected) {
    return Fail("invalid RGBA data: " + std::to_string(pixels.size()) + " bytes for a " +
                std::to_string(width) + "x" + std::to_string(height) + " image, expected " +
                std::to_string(expected));
  }
  return std::shared_ptr<const RgbaImage>(
      std::make_shared<const RgbaImage>(width, height, std::move(pixels)));
}

}  // namespace pavo
