#include "support/glob.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace pavo {
namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool matches;
};

const MatchCase kMatchCases[] = {
    // Literals match the whole text only, case-sensitively.
    {"main", "main", true},
    {"main", "Main", false},
    {"main", "main2", false},
    {"main", "mai", false},
    {"", "", true},
    {"", "a", false},
    // Stars.
    {"*", "", true},
    {"*", "anything at all", true},
    {"m*", "main", true},
    {"m*", "m", true},
    {"m*", "am", false},
    {"*n", "main", true},
    {"*a*", "main", true},
    {"*x*", "main", false},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "abcbc", true},
    {"a*b*c", "acb", false},
    {"**", "", true},
    {"a**b", "ab", true},
    {"*ab", "aab", true},
    {"*aab", "aaab", true},
    {"a*a", "a", false},
    // Question marks take exactly one character.
    {"ma?n", "main", true},
    {"ma?n", "man", false},
    {"ma?n", "maiin", false},
    {"?", "", false},
    {"??", "ab", true},
    // Classes, ranges and negation.
    {"[mn]ain", "main", true},
    {"[mn]ain", "nain", true},
    {"[mn]ain", "rain", false},
    {"[a-c]x", "bx", true},
    {"[a-c]x", "dx", false},
    {"[a-cx-z]", "y", true},
    {"[!a]", "b", true},
    {"[!a]", "a", false},
    {"[^a]", "b", true},
    {"[^a]", "a", false},
    {"[!a]", "", false},
    {"[]]", "]", true},
    {"[]a]", "a", true},
    {"[!]]", "]", false},
    {"[!]]", "x", true},
    {"[a-]", "-", true},
    {"[-a]", "-", true},
    {"[a-]", "b", false},
    {"[*?]", "*", true},
    {"[*?]", "x", false},
    {"]", "]", true},
    {"[\\]]", "]", true},
    {"[a\\-z]", "-", true},
    {"[a\\-z]", "b", false},
    // Escapes make metacharacters literal.
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"\\?", "?", true},
    {"\\?", "a", false},
    {"\\[a]", "[a]", true},
    {"\\\\", "\\", true},
    {"\\a", "a", true},
    // One character is one code point of UTF-8.
    {"?", "\xC3\xA9", true},  // é
    {"??", "\xC3\xA9", false},
    {"?", "\xE2\x82\xAC", true},      // €
    {"?", "\xF0\x9F\x90\xA6", true},  // a four-byte code point
    {"caf?", "caf\xC3\xA9", true},
    {"[\xC3\xA9]", "\xC3\xA9", true},
    {"[\xC3\xA0-\xC3\xBC]", "\xC3\xA9", true},  // à-ü contains é
    {"[!\xC3\xA9]", "\xC3\xA8", true},
    {"[!\xC3\xA9]", "\xC3\xA9", false},
    {"*\xE2\x82\xAC", "price \xE2\x82\xAC", true},
    // A byte outside valid UTF-8 stands for itself.
    {"?", "\xFF", true},
    {"\xFF", "\xFF", true},
    {"\xFF", "\xFE", false},
    {"??", "\xC3(", true},         // truncated sequence, then "("
    {"?", "\xC0\x80", false},      // overlong encoding: two stray bytes
    {"?", "\xED\xA0\x80", false},  // encoded surrogate: three stray bytes
};

TEST(GlobPattern, MatchesWholeText) {
  for (const auto& c : kMatchCases) {
    SCOPED_TRACE(std::string("pattern \"") + c.pattern + "\" text \"" + c.text + "\"");
    auto pattern = GlobPattern::Compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_EQ(pattern->Matches(c.text), c.matches);
    EXPECT_EQ(pattern->text(), c.pattern);
  }
}

TEST(GlobPattern, RejectsMalformedPatterns) {
  const char* const kMalformed[] = {
      "[", "[abc", "main[", "[]", "[!]", "[^]", "[a-", "[\\]", "[z-a]", "\\", "ab\\",
  };
  for (const char* text : kMalformed) {
    SCOPED_TRACE(text);
    auto pattern = GlobPattern::Compile(text);
    ASSERT_FALSE(pattern.ok());
    EXPECT_FALSE(pattern.error().empty());
  }
}

// Patterns that make a naive backtracking matcher take exponential time must
// finish promptly; the test's own time limit guards against a regression.
TEST(GlobPattern, ManyStarsOnLongTextStayLinear) {
  const std::string text(100000, 'a');
  auto failing = GlobPattern::Compile("a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b");
  ASSERT_TRUE(failing.ok());
  EXPECT_FALSE(failing->Matches(text));
  EXPECT_TRUE(failing->Matches(text + "b"));

  auto question_marks = GlobPattern::Compile("*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?*?b");
  ASSERT_TRUE(question_marks.ok());
  EXPECT_FALSE(question_marks->Matches(text));
}

// Reference: plain recursive matching over single-byte text, exponential but
// obviously right for the small alphabet used below.
bool ReferenceMatch(std::string_view p, std::string_view t) {
  if (p.empty()) return t.empty();
  if (p[0] == '*') {
    for (size_t skip = 0; skip <= t.size(); ++skip) {
      if (ReferenceMatch(p.substr(1), t.substr(skip))) return true;
    }
    return false;
  }
  if (t.empty()) return false;
  if (p[0] == '[') {  // only "[ab]" and "[!ab]" occur below
    const bool negated = p[1] == '!';
    const size_t close = p.find(']', negated ? 2 : 1);
    const std::string_view members = p.substr(negated ? 2 : 1, close - (negated ? 2 : 1));
    const bool in = members.find(t[0]) != std::string_view::npos;
    return in != negated && ReferenceMatch(p.substr(close + 1), t.substr(1));
  }
  return (p[0] == '?' || p[0] == t[0]) && ReferenceMatch(p.substr(1), t.substr(1));
}

TEST(GlobPattern, AgreesWithReferenceOnRandomInputs) {
  const char* const kPieces[] = {"a", "b", "*", "?", "[ab]", "[!a]"};
  std::mt19937 random(20240607);
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    for (int n = std::uniform_int_distribution<int>(0, 6)(random); n > 0; --n) {
      pattern += kPieces[std::uniform_int_distribution<size_t>(0, 5)(random)];
    }
    std::string text;
    for (int n = std::uniform_int_distribution<int>(0, 7)(random); n > 0; --n) {
      text += "abc"[std::uniform_int_distribution<int>(0, 2)(random)];
    }
    SCOPED_TRACE("pattern \"" + pattern + "\" text \"" + text + "\"");
    auto compiled = GlobPattern::Compile(pattern);
    ASSERT_TRUE(compiled.ok()) << compiled.error();
    ASSERT_EQ(compiled->Matches(text), ReferenceMatch(pattern, text));
  }
}

}  // namespace
}  // namespace pavo
