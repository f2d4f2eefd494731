// Content sniffing: names the media type of a body from its first bytes.
// Used by the local asset handler, which prefers a recognised signature over
// the path's extension. Only strong signatures are recognised, since a miss
// falls back to the extension while a false match mislabels the asset.
// Plain text is never reported.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pavo {

// How many leading bytes the sniffer may look at; passing more is harmless.
inline constexpr size_t kMimeSniffLength = 512;

// The MIME type text (a static string) for a recognised signature, or nothing.
// HTML follows the WHATWG rule: optional leading whitespace, then one of its
// case-insensitive tag openers followed by a space or ">".
std::optional<std::string_view> SniffMimeType(std::span<const uint8_t> leading_bytes);

}  // namespace pavo
