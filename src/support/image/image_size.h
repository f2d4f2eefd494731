// The size rule every image value meets: at least one pixel each way, and
// few enough pixels that a forged size cannot exhaust memory.
#pragma once

#include <cstdint>

#include "support/result.h"

namespace pavo {

// Large enough for any icon or picture a page hands over: 16 megapixels.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{1} << 24;

Result<void> CheckImageSize(std::uint32_t width, std::uint32_t height);

}  // namespace pavo
