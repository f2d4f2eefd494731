// Whether a code point is a letter or a digit by the Unicode data: it has
// the Alphabetic property or a numeric general category (Nd, Nl, No).
// Exact for the Unicode version named; later additions count as neither.
// The table is generated at build time from the build machine's Unicode data
// files (tools/make_alphanumeric_table.py).
#pragma once

#include <string_view>

namespace pavo {

bool IsUnicodeAlphanumeric(char32_t code_point);

// The version of the Unicode data the table was made from, e.g. "15.0.0".
std::string_view UnicodeDataVersion();

}  // namespace pavo
