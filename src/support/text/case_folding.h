// Simple case folding (one code point to one), for case-insensitive matching
// of URL patterns: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and the
// fullwidth Latin letters; other code points fold to themselves.
#pragma once

namespace pavo {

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

}  // namespace pavo
