// The CRC-32 of a byte span (as PNG chunks and many formats use), by the
// zlib library.
#pragma once

#include <cstdint>
#include <span>

namespace pavo {

std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

}  // namespace pavo
