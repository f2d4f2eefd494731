// Brotli (RFC 7932) decompression of a whole stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pavo {

// Decompresses a complete stream. A malformed stream, or one that ends
// before its last block, yields nothing: callers never see a partial result.
std::optional<std::vector<std::uint8_t>> BrotliDecompress(std::span<const std::uint8_t> stream);

}  // namespace pavo
