// Host parsing of the URL parser: IPv4 and IPv6 addresses, domains (with the
// part of the IDNA mapping and the Punycode this parser needs) and opaque
// hosts, each serialized the way the URL is written back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "support/url/url.h"

namespace pavo::url_internal {

// Parses `input` as the host of a URL (`not_special`: of a URL whose scheme
// is not special, whose host is opaque) and writes its serialization to
// `out`; nullopt when the host is invalid.
std::optional<HostKind> ParseHost(std::string_view input, bool not_special, std::string& out);

}  // namespace pavo::url_internal
