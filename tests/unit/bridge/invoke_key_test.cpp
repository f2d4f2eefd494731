/*
 * Checks that generated keys are 20 Z85 characters and differ between calls, and that Matches
 * accepts the exact text and nothing near it.
 */
#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <array>

namespace pavo {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(InvokeKey, IsTwentyZ85CharactersAndNewEachRun) {
  // Z85 turns 4 bytes into 5 characters, so the 16 bytes of a key give 20.
  InvokeKey first = InvokeKey::Generate();
  InvokeKey second = InvokeKey::Generate();
  EXPECT_NE(first.text(), second.text());
  for (const InvokeKey* key : {&first, &second}) {
    ASSERT_EQ(key->text().size(), 20u);
    EXPECT_EQ(key->text().find_first_not_of(kZ85Alphabet), std::string_view::npos);
  }
}

TEST(InvokeKey, MatchesOnlyItsExactText) {
  std::array<std::uint8_t, 16> zeros{};
  InvokeKey key = InvokeKey::FromBytes(zeros);
  EXPECT_EQ(key.text(), std::string(20, '0'));
  EXPECT_TRUE(key.Matches(std::string(20, '0')));
  // The near misses differ in length, in the first or last character, or by a letter O in place of
  // the digit, so comparing a prefix or the length alone would not pass.
  for (std::string presented :
       {std::string(19, '0'), std::string(21, '0'), std::string(), std::string(19, '0') + "1",
        "1" + std::string(19, '0'), std::string(20, 'O')}) {
    SCOPED_TRACE(presented);
    EXPECT_FALSE(key.Matches(presented));
  }
}

}  // namespace
}  // namespace pavo
