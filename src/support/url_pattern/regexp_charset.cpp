/*
 * Builds and queries code-point sets held as vectors of inclusive ranges. Contains, Complement and
 * Intersection rely on ranges that are sorted and disjoint, which Normalized establishes; Union
 * and CaseClosed finish with it, so their results can feed further operations. The remaining
 * functions supply fixed sets and single-character tests.
 */
#include "support/url_pattern/regexp_charset.h"

#include <algorithm>

#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal::regexp {

CharSet Normalized(CharSet set) {
  std::sort(set.begin(), set.end(),
            [](const Range& a, const Range& b) { return a.first < b.first; });
  CharSet out;
  for (const Range& r : set) {
    // Merges ranges that overlap or merely touch: a-c and d-f become a-f. The + 1 cannot wrap as
    // long as ranges stay within kMaxCodePoint.
    if (!out.empty() && r.first <= out.back().last + 1) {
      out.back().last = std::max(out.back().last, r.last);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

bool Contains(const CharSet& set, char32_t c) {
  // Finds the first range starting after c; only the range before it can hold c. For ':' in {0-9,
  // a-z} that is 0-9, and ':' lies past '9', so the answer is false.
  auto it = std::upper_bound(set.begin(), set.end(), c,
                             [](char32_t value, const Range& r) { return value < r.first; });
  return it != set.begin() && c <= std::prev(it)->last;
}

CharSet Union(CharSet a, const CharSet& b) {
  a.insert(a.end(), b.begin(), b.end());
  return Normalized(std::move(a));
}

CharSet Complement(const CharSet& set) {
  CharSet out;
  char32_t next = 0;
  for (const Range& r : set) {
    // The test skips empty gaps and keeps r.first - 1 from wrapping when a range starts at 0. The
    // set '0'-'9' yields 0-0x2F and 0x3A-kMaxCodePoint; an empty set yields everything.
    if (r.first > next) out.push_back({next, r.first - 1});
    next = r.last + 1;
  }
  if (next <= kMaxCodePoint) out.push_back({next, kMaxCodePoint});
  return out;
}

CharSet Intersection(const CharSet& a, const CharSet& b) {
  CharSet out;
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t first = std::max(a[i].first, b[j].first);
    const char32_t last = std::min(a[i].last, b[j].last);
    if (first <= last) out.push_back({first, last});
    // The range that ends first cannot meet a later range of the other set, so it is the one to
    // step past.
    if (a[i].last < b[j].last) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

// Adds every code point that folds to the same character as a member, so
// that a case-insensitive match is a plain membership test.
CharSet CaseClosed(const CharSet& set) {
  CharSet added = set;
  for (const CaseFold& fold : SimpleCaseFolds()) {
    if (Contains(set, fold.from)) added.push_back({fold.to, fold.to});
  }
  const CharSet folded = Normalized(std::move(added));
  CharSet closed = folded;
  // A second pass is needed to reach characters that share a fold: K adds k above, and k then
  // brings in U+212A, which also folds to k.
  for (const CaseFold& fold : SimpleCaseFolds()) {
    if (Contains(folded, fold.to)) closed.push_back({fold.from, fold.from});
  }
  return Normalized(std::move(closed));
}

CharSet DigitSet() { return {{'0', '9'}}; }
// Not passed through Normalized, so the ranges must be written in code-point order, with '_'
// between 'Z' and 'a'.
CharSet WordSet() { return {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}}; }
CharSet SpaceSet() {
  return Normalized({{0x09, 0x0D},
                     {0x20, 0x20},
                     {0xA0, 0xA0},
                     {0x1680, 0x1680},
                     {0x2000, 0x200A},
                     {0x2028, 0x2029},
                     {0x202F, 0x202F},
                     {0x205F, 0x205F},
                     {0x3000, 0x3000},
                     {0xFEFF, 0xFEFF}});
}

bool IsLineTerminator(char32_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

bool IsWordChar(char32_t c, bool ignore_case) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
    return true;
  }
  // Under case folding these two fold into \w ("s" and "k").
  return ignore_case && (c == 0x17F || c == 0x212A);
}

bool IsSyntaxCharacter(char32_t c) {
  switch (c) {
    case '^':
    case '$':
    case '\\':
    case '.':
    case '*':
    case '+':
    case '?':
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '|': return true;
    default: return false;
  }
}

bool IsClassSetSyntaxCharacter(char32_t c) {
  switch (c) {
    case '(':
    case ')':
    case '[':
    case ']':
    case '{':
    case '}':
    case '/':
    case '-':
    case '\\':
    case '|': return true;
    default: return false;
  }
}

bool IsClassSetReservedDoublePunctuator(char32_t c) {
  switch (c) {
    case '&':
    case '!':
    case '#':
    case '$':
    case '%':
    case '*':
    case '+':
    case ',':
    case '.':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '@':
    case '^':
    case '`':
    case '~': return true;
    default: return false;
  }
}

// Unlike the list above, this one has '-' and leaves out $ * + . ? ^, which IsSyntaxCharacter
// covers.
bool IsClassSetReservedPunctuator(char32_t c) {
  switch (c) {
    case '&':
    case '-':
    case '!':
    case '#':
    case '%':
    case ',':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '@':
    case '`':
    case '~': return true;
    default: return false;
  }
}

}  // namespace pavo::url_pattern_internal::regexp
