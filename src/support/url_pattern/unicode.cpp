/*
 * Classifies identifier characters, answering for ASCII directly and asking the Unicode property
 * functions about the rest, and decodes UTF-8 while recording where each code point begins.
 */
#include "support/url_pattern/unicode.h"

#include <string>
#include <string_view>

#include "support/text/ascii.h"
#include "support/text/unicode_properties.h"

namespace pavo::url_pattern_internal {

bool IsIdentifierStart(char32_t c) {
  if (c < 0x80) {
    return IsAsciiAlpha(c) || c == '_' || c == '$';
  }
  return IsUnicodeIdStart(c);
}

bool IsIdentifierPart(char32_t c) {
  if (c < 0x80) return IsIdentifierStart(c) || IsAsciiDigit(c);
  // The two joiners, U+200C and U+200D, may continue a name but not start one.
  return IsUnicodeIdContinue(c) || c == '$' || c == 0x200C || c == 0x200D;
}

DecodedText DecodeUtf8(std::string_view text) {
  DecodedText decoded;
  decoded.code_points.reserve(text.size());
  decoded.offsets.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size();) {
    decoded.offsets.push_back(i);
    const Utf8Unit unit = DecodeUtf8Unit(text, i);
    decoded.code_points.push_back(unit.code_point);
    i += unit.length;
  }
  // One offset more than there are code points, so the end of the last one can be looked up: "é/"
  // gives 0, 2, 3.
  decoded.offsets.push_back(text.size());
  return decoded;
}

}  // namespace pavo::url_pattern_internal
