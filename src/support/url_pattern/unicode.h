// Code-point helpers of the URL pattern modules: UTF-8 decoding with byte
// offsets (patterns are tokenized and matched per code point, but sliced as
// UTF-8), the JavaScript identifier classes that group names are made of,
// and the simple case folding of case-insensitive matching.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// Simple case folding for ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic
// and the fullwidth Latin letters; other code points fold to themselves.
char32_t SimpleCaseFold(char32_t c);

// Calls `visit` with every code point that SimpleCaseFold changes.
template <typename Visit>
void ForEachFoldableCodePoint(Visit visit) {
  static constexpr char32_t kRanges[][2] = {
      {0x41, 0x5A},     {0xB5, 0xB5},     {0xC0, 0xDE},     {0x100, 0x17F},
      {0x391, 0x3AB},   {0x3C2, 0x3C2},   {0x400, 0x42F},   {0x460, 0x4BF},
      {0x1E9E, 0x1E9E}, {0x212A, 0x212B}, {0xFF21, 0xFF3A},
  };
  for (const auto& range : kRanges) {
    for (char32_t c = range[0]; c <= range[1]; ++c) {
      if (SimpleCaseFold(c) != c) visit(c);
    }
  }
}

}  // namespace pavo::url_pattern_internal
