// Properties of code points by the Unicode data. Exact for the Unicode
// version named; later additions have none of them. The tables are
// generated at build time from the build machine's Unicode data files
// (tools/make_unicode_tables.py).
#pragma once

#include <string_view>

namespace pavo {

// A letter or a digit: the Alphabetic property or a numeric general
// category (Nd, Nl, No).
bool IsUnicodeAlphanumeric(char32_t code_point);

// The ID_Start and ID_Continue properties (identifier characters).
bool IsUnicodeIdStart(char32_t code_point);
bool IsUnicodeIdContinue(char32_t code_point);

// The version of the Unicode data the tables were made from, e.g. "15.0.0".
std::string_view UnicodeDataVersion();

}  // namespace pavo
