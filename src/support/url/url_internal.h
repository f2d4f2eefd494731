// What the URL parser's files share (url_parser.cpp, host.cpp): the
// end-of-input mark of the parser's reading position.
#pragma once

namespace pavo::url_internal {

inline constexpr int kEof = -1;

}  // namespace pavo::url_internal
