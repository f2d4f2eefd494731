// Simple case folding (one code point to one: the common and simple
// mappings of the Unicode data), for case-insensitive matching of URL
// patterns. The table is generated at build time
// (tools/make_unicode_tables.py); code points it does not list fold to
// themselves.
#pragma once

#include <span>

namespace pavo {

struct CaseFold {
  char32_t from;
  char32_t to;
};

char32_t SimpleCaseFold(char32_t c);

// Every code point that SimpleCaseFold changes, with what it folds to, in
// code point order.
std::span<const CaseFold> SimpleCaseFolds();

}  // namespace pavo
