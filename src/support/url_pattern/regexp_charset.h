// Code-point sets of the URL pattern regular expressions: sorted ranges, the
// set algebra of class expressions (union, complement, intersection, case
// closure) and the character classes the syntax names.
#pragma once

#include <vector>

namespace pavo::url_pattern_internal::regexp {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;
inline constexpr char32_t kNoChar = 0xFFFFFFFF;  // past the end of the pattern

struct Range {
  char32_t first;
  char32_t last;
};
using CharSet = std::vector<Range>;

CharSet Normalized(CharSet set);
bool Contains(const CharSet& set, char32_t c);
CharSet Union(CharSet a, const CharSet& b);
CharSet Complement(const CharSet& set);
CharSet Intersection(const CharSet& a, const CharSet& b);
CharSet CaseClosed(const CharSet& set);
CharSet DigitSet();
CharSet WordSet();
CharSet SpaceSet();
bool IsLineTerminator(char32_t c);
bool IsWordChar(char32_t c, bool ignore_case);
bool IsSyntaxCharacter(char32_t c);
bool IsClassSetSyntaxCharacter(char32_t c);
bool IsClassSetReservedDoublePunctuator(char32_t c);
bool IsClassSetReservedPunctuator(char32_t c);

}  // namespace pavo::url_pattern_internal::regexp
