// The tokenizer of URL pattern strings: splits "/:id(\\d+)?" into the
// tokens the pattern parser and the constructor-string parser work on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace pavo::url_pattern_internal {

enum class TokenType {
  kOpen,           // "{"
  kClose,          // "}"
  kRegexp,         // "(...)"; the value is the text between the parentheses
  kName,           // ":name"; the value is the name
  kChar,           // any other code point
  kEscapedChar,    // "\x"; the value is the escaped code point
  kOtherModifier,  // "?" or "+"
  kAsterisk,       // "*"
  kEnd,
  kInvalidChar,  // only under the lenient policy
};

struct Token {
  TokenType type;
  size_t index;  // byte offset of the token in the input
  std::string value;
};

// Strict fails on malformed syntax (patterns); lenient turns it into
// kInvalidChar tokens (constructor strings, which are only split up).
enum class TokenizePolicy { kStrict, kLenient };

// The list always ends with a kEnd token.
Result<std::vector<Token>> Tokenize(std::string_view input, TokenizePolicy policy);

bool IsValidNameCodePoint(char32_t c, bool first);

}  // namespace pavo::url_pattern_internal
