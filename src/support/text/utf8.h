// UTF-8 as the web reads it, for every module of the core that walks text by
// code point (event names, label globs, URLs, URL patterns, percent-decoding).
// One rule for invalid input: the decoder splits text into well-formed
// sequences and maximal invalid subparts (the longest prefix of a sequence
// that could still have been valid, or else one byte). Each caller decides
// what an invalid unit means: refuse the text, or read it as one U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavo {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Unit {
  char32_t code_point;  // kReplacementCharacter when the unit is invalid
  std::size_t length;   // bytes of the unit; at least 1
  bool valid;
};

// The unit that starts at byte `pos` of `text` (pos < text.size()).
Utf8Unit DecodeUtf8Unit(std::string_view text, std::size_t pos);

bool IsValidUtf8(std::string_view bytes);

// Replaces each maximal invalid subpart by U+FFFD, so that the result is
// always valid UTF-8.
std::string ReplaceInvalidUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point (a scalar value).
void AppendUtf8(char32_t code_point, std::string& out);

}  // namespace pavo
