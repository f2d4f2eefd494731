#include "support/text/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/text/ascii.h"

namespace pavo {
namespace {

// Each unit as "U+XXXX/length", or "bad/length" for an invalid one.
std::vector<std::string> Units(std::string_view text) {
  std::vector<std::string> units;
  for (std::size_t pos = 0; pos < text.size();) {
    const Utf8Unit unit = DecodeUtf8Unit(text, pos);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(unit.code_point));
    units.push_back((unit.valid ? std::string(code) : "bad") + "/" + std::to_string(unit.length));
    pos += unit.length;
  }
  return units;
}

TEST(Utf8, SplitsTextIntoSequencesAndMaximalInvalidSubparts) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> units;
  };
  const Case kCases[] = {
      {"ASCII", "a-", {"U+0061/1", "U+002D/1"}},
      {"two to four bytes",
       "\xc3\xa9\xe4\xba\x8b\xf0\x9f\x98\x80",
       {"U+00E9/2", "U+4E8B/3", "U+1F600/4"}},
      {"lone continuation", "\x80", {"bad/1"}},
      {"overlong slash", "\xc0\xaf", {"bad/1", "bad/1"}},
      {"overlong three bytes", "\xe0\x80\xaf", {"bad/1", "bad/1", "bad/1"}},
      {"truncated sequence", "\xe4\xba", {"bad/2"}},
      {"truncated then ASCII",
       "\xe4\xba"
       "a",
       {"bad/2", "U+0061/1"}},
      {"encoded surrogate", "\xed\xa0\x80", {"bad/1", "bad/1", "bad/1"}},
      {"above U+10FFFF", "\xf4\x90\x80\x80", {"bad/1", "bad/1", "bad/1", "bad/1"}},
      {"highest scalar", "\xf4\x8f\xbf\xbf", {"U+10FFFF/4"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Units(c.text), c.units);
    const bool all_valid = std::none_of(c.units.begin(), c.units.end(), [](const std::string& u) {
      return u.rfind("bad", 0) == 0;
    });
    EXPECT_EQ(IsValidUtf8(c.text), all_valid);
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t c : {U'\u0000', U'\u007f', U'\u0080', U'\u07ff', U'\u0800', U'\uffff',
                     U'\U00010000', U'\U0010ffff'}) {
    std::string text;
    AppendUtf8(c, text);
    const Utf8Unit unit = DecodeUtf8Unit(text, 0);
    EXPECT_TRUE(unit.valid);
    EXPECT_EQ(unit.code_point, c);
    EXPECT_EQ(unit.length, text.size());
  }
}

TEST(Ascii, ClassesAndCaseStopAtAscii) {
  EXPECT_TRUE(IsAsciiAlpha(U'z') && IsAsciiDigit(U'7') && IsAsciiHexDigit(U'F'));
  EXPECT_FALSE(IsAsciiAlpha(U'\u00e9') || IsAsciiDigit(U'\u0661') || IsAsciiHexDigit(U'g'));
  EXPECT_EQ(HexDigitValue(U'b'), 11);
  EXPECT_EQ(HexDigitValue(U'x'), -1);
  EXPECT_EQ(AsciiLowercase("MiXed-\xc3\x89"), "mixed-\xc3\x89");
  EXPECT_TRUE(EqualsIgnoreAsciiCase("%2E", "%2e"));
  EXPECT_FALSE(EqualsIgnoreAsciiCase("\xc3\x89", "\xc3\xa9"));
}

}  // namespace
}  // namespace pavo
