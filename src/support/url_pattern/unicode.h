// Code-point helpers of the URL pattern modules: UTF-8 decoding with byte
// offsets (patterns are tokenized and matched per code point, but sliced as
// UTF-8) and the JavaScript identifier classes that group names are made of.
// Case-insensitive matching folds with support/text/case_folding.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/text/case_folding.h"
#include "support/text/utf8.h"

namespace pavo::url_pattern_internal {

// Text split into code points; offsets[i] is the byte offset of code point i
// and offsets.back() the length of the text. Each maximal invalid subpart of
// malformed UTF-8 decodes to one U+FFFD (support/text/utf8.h).
struct DecodedText {
  std::u32string code_points;
  std::vector<size_t> offsets;
};
DecodedText DecodeUtf8(std::string_view text);

// IdentifierStart: ID_Start plus "$" and "_".
bool IsIdentifierStart(char32_t c);
// IdentifierPart: ID_Continue plus "$", ZWNJ and ZWJ.
bool IsIdentifierPart(char32_t c);

}  // namespace pavo::url_pattern_internal
