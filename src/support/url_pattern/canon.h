// How URL patterns canonicalize the fixed text of each component, and the
// component values of a URL given as separate parts, the way the URL parser
// would have written them ("CAFÉ.com" to "xn--caf-dma.com", " " in a path to
// "%20", a default port to nothing). Each fails where the URL parser would.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo::url_pattern_internal {

Result<std::string> CanonicalizeProtocol(std::string_view value);
Result<std::string> CanonicalizeUsername(std::string_view value);
Result<std::string> CanonicalizePassword(std::string_view value);
Result<std::string> CanonicalizeHostname(std::string_view value);
// For hostname patterns that start with "[": lowercases, and allows only
// what an IPv6 address is made of.
Result<std::string> CanonicalizeIpv6Hostname(std::string_view value);
// Drops the port when it is the default of `protocol`.
Result<std::string> CanonicalizePort(std::string_view value,
                                     std::optional<std::string_view> protocol);
Result<std::string> CanonicalizePortPattern(std::string_view value);
// A hierarchical path, or a piece of one; dot segments are resolved.
Result<std::string> CanonicalizePathname(std::string_view value);
// The path of a URL like "data:text/plain,x".
Result<std::string> CanonicalizeOpaquePathname(std::string_view value);
Result<std::string> CanonicalizeSearch(std::string_view value);
Result<std::string> CanonicalizeHash(std::string_view value);

}  // namespace pavo::url_pattern_internal
