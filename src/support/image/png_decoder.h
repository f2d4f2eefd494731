// Decoding of PNG files into RGBA images, for the image family: every
// colour type and bit depth, palettes, transparency chunks and interlacing.
// Sixteen-bit samples keep their high byte; gamma and colour-space chunks
// are ignored like every other ancillary chunk. Chunk checksums are checked.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "commands/rgba_image.h"
#include "support/result.h"

namespace pavo {

// Whether `bytes` begin with the PNG signature.
bool LooksLikePng(std::span<const std::uint8_t> bytes);

Result<std::shared_ptr<const RgbaImage>> DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace pavo
