// Shell-style glob patterns matched against a whole text, case-sensitively.
// Used for the window and web view label patterns of permission grants.
//
// Syntax: `*` matches any run of characters (also none), `?` any one
// character, `[...]` one character of a class (`[abc]`, ranges `[a-z]`,
// negated with `[!...]` or `[^...]`; a `]` right after the opening bracket or
// the negation mark is literal, so is a `-` at either end), and a backslash
// makes the next character literal, inside a class too. A character is one
// Unicode code point of UTF-8 text; a byte that is not part of valid UTF-8
// stands for itself.
//
// Matching takes time proportional to pattern length times text length at
// worst: a star only ever resumes from the latest star, never from earlier
// ones, which is all a glob needs since a star matches anything.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/result.h"

namespace pavo {

class GlobPattern {
 public:
  // Fails on a `[` without its closing `]`, a range whose ends are reversed
  // (`[z-a]`) and a backslash at the very end.
  static Result<GlobPattern> Compile(std::string_view pattern);

  bool Matches(std::string_view text) const;

  // The text the pattern was compiled from.
  const std::string& text() const { return text_; }

 private:
  enum class Kind { kLiteral, kAnyOne, kStar, kClass };
  struct Range {
    char32_t first;
    char32_t last;
  };
  struct Token {
    explicit Token(Kind k) : kind(k) {}
    Kind kind;
    char32_t literal = 0;       // kLiteral
    bool negated = false;       // kClass
    std::vector<Range> ranges;  // kClass
    bool Accepts(char32_t c) const;
  };

  GlobPattern(std::string text, std::vector<Token> tokens)
      : text_(std::move(text)), tokens_(std::move(tokens)) {}

  std::string text_;
  std::vector<Token> tokens_;
};

}  // namespace pavo
