// An image value: straight-alpha RGBA pixels, rows top to bottom. Pages
// hold images by resource id; windows take them as icons.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "commands/resource_table.h"
#include "support/result.h"

namespace pavo {

class RgbaImage : public Resource {
 public:
  // Fails unless the size meets CheckImageSize and `pixels` holds exactly
  // width * height * 4 bytes.
  static Result<std::shared_ptr<const RgbaImage>> Make(std::uint32_t width, std::uint32_t height,
                                                       std::vector<std::uint8_t> pixels);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }

  // Public for make_shared; Make is the way in.
  RgbaImage(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels)
      : width_(width), height_(height), pixels_(std::move(pixels)) {}

 private:
  std::uint32_t width_;
  std::uint32_t height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace pavo
