// Decoding of PNG files into straight-alpha RGBA pixels, for the image
// family: every colour type and bit depth, palettes, transparency chunks and
// interlacing. Sixteen-bit samples keep their high byte; gamma and
// colour-space chunks are ignored like every other ancillary chunk.
//
// The pixels are decoded by the stb image library. Before that, the file's
// structure is checked here: chunk checksums, chunk order, the header, the
// palette and transparency chunks, and the exact size of the image data, so
// that a hostile file is refused with a clear reason and the library only
// ever sees well-formed, size-bounded input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "support/result.h"

namespace pavo {

struct DecodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, 4 bytes a pixel
};

// Whether `bytes` begin with the PNG signature.
bool LooksLikePng(std::span<const std::uint8_t> bytes);

Result<DecodedImage> DecodePng(std::span<const std::uint8_t> bytes);

}  // namespace pavo
