// JSON that a page sent: the one reader every decoder of page input uses, and
// the nesting limit that keeps such values safe to copy, compare, serialise
// and destroy (the JSON library does those recursively, and a page can send
// millions of nested brackets in a few megabytes).
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace pavo {

// The deepest nesting of arrays and objects accepted from a page: "[]" is one
// level, "[[]]" two. Common JSON readers stop at this depth too, and at a
// few hundred bytes of stack per level it stays far inside the 1 MiB main
// thread stack of the Windows program.
inline constexpr std::size_t kPageJsonDepthLimit = 128;

// The error of a value nested deeper than kPageJsonDepthLimit.
std::string PageJsonTooDeepMessage();

// Parses JSON text from a page. Nesting (at most `depth_limit` levels, more
// only for an envelope around a page's value) is checked while the text is
// read, so a too-deep text is never built past the limit. The error is
// the parser's message (without its internal id), which both transport paths
// hand to the page as it is, or PageJsonTooDeepMessage().
Result<nlohmann::json> ParseJsonText(std::string_view text,
                                     std::size_t depth_limit = kPageJsonDepthLimit);

// Whether `value` nests at most `limit` levels; walks without recursion, so
// it is safe on a value of any depth.
bool JsonDepthWithin(const nlohmann::json& value, std::size_t limit = kPageJsonDepthLimit);

}  // namespace pavo
