// Decompression of zlib streams (deflate data with the zlib header and
// checksum), as PNG images carry them, by the zlib library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "support/result.h"

namespace pavo {

// Fails on a damaged stream, a checksum mismatch, or output that would grow
// beyond `max_output` bytes. Bytes after the checksum are ignored.
Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::uint8_t> input,
                                              std::size_t max_output);

}  // namespace pavo
