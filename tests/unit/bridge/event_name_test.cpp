/*
 * Pins which characters an event name may hold, at two levels: whole UTF-8 strings go through
 * IsValidEventName, single code points through IsEventNameAlphanumeric. The string test covers
 * decoding and the four symbols, the two table tests cover Unicode membership, and the last test
 * fixes the error text a caller gets when a name fails.
 */
#include "bridge/event_name.h"

#include <gtest/gtest.h>

#include "support/text/unicode_properties.h"

namespace pavo {
namespace {

TEST(EventName, FollowsTheCharacterRule) {
  struct Case {
    const char* name;
    const char* text;
    bool valid;
  };
  // The empty name passes, so the rule limits characters, not length. The malformed rows must not
  // decode to something allowed: 0xC0 0xAF carries the bits 0x2F, a legal slash, if overlong forms
  // are accepted; 0xED 0xA0 0x80 would give U+D800; 0xE4 0xBA is U+4E8B without its last byte. The
  // overlong literal is split because a hex escape would take the following b as another digit.
  const Case cases[] = {
      {"empty", "", true},
      {"shell event", "shell://close-requested", true},
      {"letters, digits and the four symbols", "my_App-2:x/y", true},
      {"accented letters", "\u00e9v\u00e9nement-\u00fcber", true},
      {"Greek and Cyrillic", "\u03b1\u03b2\u03b3:\u0436\u0438\u0437\u043d\u044c", true},
      {"CJK, kana and Hangul", "\u4e8b\u4ef6/\u30a4\u30d9\u30f3\u30c8_\ud55c", true},
      {"Arabic-Indic digits", "\u0661\u0662\u0663", true},
      {"superscript and fraction", "x\u00b2\u00bd", true},
      {"space", "my event", false},
      {"exclamation mark", "hello!", false},
      {"dot", "a.b", false},
      {"apostrophe", "it's", false},
      {"backslash", "a\\b", false},
      {"multiplication sign", "a\u00d7b", false},
      {"no-break space", "a\u00a0b", false},
      {"emoji", "a\U0001F600", false},
      {"invalid UTF-8", "caf\xe9", false},
      {"overlong slash",
       "a\xc0\xaf"
       "b",
       false},
      {"encoded surrogate", "\xed\xa0\x80", false},
      {"truncated sequence", "\xe4\xba", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsValidEventName(c.text), c.valid);
  }
}

TEST(EventName, TableAgreesWithKnownCodePoints) {
  for (char32_t letter : {U'\u00aa', U'\u00ff', U'\u0100', U'\u05d0', U'\u0915', U'\u0e01',
                          U'\u3041', U'\u9fa5', U'\uac00', U'\uff21', U'\U00020000'}) {
    EXPECT_TRUE(IsEventNameAlphanumeric(letter)) << std::hex << static_cast<int>(letter);
  }
  // Several of these sit between letters: U+00F7 lies between U+00F6 and U+00F8, so a plain range
  // check over Latin-1 letters would let it through.
  for (char32_t other : {U'\u00a9', U'\u00b7', U'\u00f7', U'\u0387', U'\u05be', U'\u0964',
                         U'\u2013', U'\u3000', U'\uff01', U'\U0001F600'}) {
    EXPECT_FALSE(IsEventNameAlphanumeric(other)) << std::hex << static_cast<int>(other);
  }
}

// The letters and digits of scripts outside the common blocks count; signs,
// punctuation and unassigned code points inside letter blocks do not.
TEST(EventName, TableFollowsTheUnicodeData) {
  struct Case {
    const char* name;
    char32_t code_point;
    bool alphanumeric;
  };
  // Membership is wider than letters plus decimal digits: U+2160 is a letter number, U+11052 a
  // non-decimal number, and U+0345 a combining mark that counts because it is Alphabetic.
  const Case kCases[] = {
      {"Osage capital letter A", U'\U000104B0', true},
      {"Adlam capital letter Alif", U'\U0001E900', true},
      {"Adlam digit zero", U'\U0001E950', true},
      {"Tangut ideograph", U'\U00017000', true},
      {"Old Italic letter A", U'\U00010300', true},
      {"Brahmi letter A", U'\U00011005', true},
      {"Brahmi number one", U'\U00011052', true},
      {"Brahmi digit zero", U'\U00011066', true},
      {"Roman numeral one (Nl)", U'\u2160', true},
      {"Greek ypogegrammeni (alphabetic mark)", U'\u0345', true},
      {"Bengali rupee mark", U'\u09F2', false},
      {"Sinhala punctuation kunddaliya", U'\u0DF4', false},
      {"Limbu exclamation mark", U'\u1944', false},
      {"unassigned in Greek", U'\u0378', false},
      {"unassigned in Bengali", U'\u0984', false},
      {"unassigned in Sinhala", U'\u0DFF', false},
      {"unassigned plane 2 code point", U'\U0002FFFF', false},
      {"private use", U'\uE000', false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsEventNameAlphanumeric(c.code_point), c.alphanumeric);
  }
  // Any non-empty version passes, so newer Unicode data does not fail this line by itself.
  EXPECT_FALSE(UnicodeDataVersion().empty());
}

TEST(EventName, ArgumentErrorsHaveTheFixedForm) {
  auto checked = CheckEventName("bad name", "listen");
  ASSERT_FALSE(checked.ok());
  // The second argument of CheckEventName appears in the text as the command, while the argument
  // name `event` is fixed.
  EXPECT_EQ(checked.error(),
            "invalid args `event` for command `listen`: Event name must include only "
            "alphanumeric characters, `-`, `/`, `:` and `_`.");
  EXPECT_TRUE(CheckEventName("ok", "emit").ok());
  EXPECT_EQ(InvalidArgsError("target", "emit_to", "missing field `kind`"),
            "invalid args `target` for command `emit_to`: missing field `kind`");
}

}  // namespace
}  // namespace pavo
