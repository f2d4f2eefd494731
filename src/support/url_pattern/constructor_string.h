// Splits a URL pattern written as one string ("https://*.example.com/:page")
// into its component patterns, without canonicalizing them yet.
#pragma once

#include <string_view>

#include "support/result.h"
#include "support/url_pattern/types.h"

namespace pavo::url_pattern_internal {

// Components after the last one given are left absent (wildcards) only
// where the string stops early: "https://example.com" leaves the pathname
// absent but sets the port to "" (the default port).
Result<UrlPatternInit> ParseConstructorString(std::string_view input);

}  // namespace pavo::url_pattern_internal
