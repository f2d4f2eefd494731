/*
 * Tables of inputs and exact expected bytes pin down percent decoding, UTF-8 repair and URI
 * component encoding. Decoding is checked twice for each input, once as raw bytes and once as text
 * with invalid sequences replaced by U+FFFD. The last test ties the two directions together by
 * decoding what it has just encoded.
 */
#include "support/url/percent_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace pavo {
namespace {

struct DecodeCase {
  const char* input;
  std::string bytes;  // PercentDecode
  std::string text;   // PercentDecodeToUtf8
};

// Malformed escapes pass through unchanged. In "%%41" the first percent has no two hex digits
// after it and stays, then "%41" becomes "A", giving "%A". The "%00" row builds its string by
// length, because a plain literal would end at the zero byte.
const DecodeCase kDecodeCases[] = {
    {"plain/path.html", "plain/path.html", "plain/path.html"},
    {"%E2%82%AC", "\xE2\x82\xAC", "\xE2\x82\xAC"},
    {"a%20b%2fc", "a b/c", "a b/c"},
    {"%FF", "\xFF", "\xEF\xBF\xBD"},
    {"%2", "%2", "%2"},
    {"%", "%", "%"},
    {"%zz", "%zz", "%zz"},
    {"%%41", "%A", "%A"},
    {"%00", std::string(1, '\0'), std::string(1, '\0')},
    {"%E2%82", "\xE2\x82", "\xEF\xBF\xBD"},                 // truncated sequence: one U+FFFD
    {"%C0%AFx", "\xC0\xAFx", "\xEF\xBF\xBD\xEF\xBF\xBDx"},  // overlong: one per byte
};

TEST(PercentDecoding, Table) {
  for (const DecodeCase& c : kDecodeCases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(PercentDecode(c.input), c.bytes);
    EXPECT_EQ(PercentDecodeToUtf8(c.input), c.text);
  }
}

struct Utf8Case {
  const char* name;
  std::string bytes;
  std::string repaired;
};

// Maximal subparts, as the web's decoder replaces them.
const Utf8Case kUtf8Cases[] = {
    {"valid", "a\xC3\xA9\xF0\x9F\x98\x80", "a\xC3\xA9\xF0\x9F\x98\x80"},
    {"lone continuation", "\x80", "\xEF\xBF\xBD"},
    {"broken 4-byte then ascii", "\xF0\x9F\x98x", "\xEF\xBF\xBDx"},
    {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"lead interrupted by lead", "\xE2\xC3\xA9", "\xEF\xBF\xBD\xC3\xA9"},
    {"truncated at end", "ab\xE2\x82", "ab\xEF\xBF\xBD"},
};

TEST(Utf8Repair, ReplacesMaximalSubparts) {
  for (const Utf8Case& c : kUtf8Cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReplaceInvalidUtf8(c.bytes), c.repaired);
    // A row counts as valid input exactly when its repaired form equals its bytes, so no separate
    // flag is needed.
    EXPECT_EQ(IsValidUtf8(c.bytes), c.bytes == c.repaired);
    EXPECT_TRUE(IsValidUtf8(ReplaceInvalidUtf8(c.bytes)));
  }
}

TEST(UriComponentEncoding, MatchesJavaScript) {
  EXPECT_EQ(EncodeUriComponent("C:\\a b.png"), "C%3A%5Ca%20b.png");
  EXPECT_EQ(EncodeUriComponent("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()");
  EXPECT_EQ(EncodeUriComponent("plugin:window|set_title"), "plugin%3Awindow%7Cset_title");
  // The percent sign is itself escaped to "%25", which keeps encoded text unambiguous when
  // decoded.
  EXPECT_EQ(EncodeUriComponent("/?#&=+$,;@%"), "%2F%3F%23%26%3D%2B%24%2C%3B%40%25");
  EXPECT_EQ(EncodeUriComponent("\xE2\x82\xAC"), "%E2%82%AC");
  EXPECT_EQ(PercentDecode(EncodeUriComponent("C:\\a b.png")), "C:\\a b.png");
}

}  // namespace
}  // namespace pavo
