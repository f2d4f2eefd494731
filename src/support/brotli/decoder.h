// A Brotli (RFC 7932) decoder of our own, for builds without a Brotli
// library (the Windows cross build). Written for clarity; linear in the size
// of its input and output. `BrotliDecompress` in support/brotli/brotli.h picks it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace pavo {

// Larger outputs are refused rather than produced.
inline constexpr std::size_t kBrotliDefaultMaxOutput = std::size_t{256} << 20;

// Decodes a complete stream with the given static dictionary (RFC 7932,
// Appendix A; 122,784 bytes). Anything malformed, a stream that ends before
// its last meta-block, bytes after it, or an output beyond `max_output`
// yields nothing: never a partial result.
std::optional<std::vector<std::uint8_t>> DecodeBrotli(
    std::span<const std::uint8_t> stream, std::span<const std::uint8_t> dictionary,
    std::size_t max_output = kBrotliDefaultMaxOutput);

}  // namespace pavo
