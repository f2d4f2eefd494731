/*
 * Splits a pattern string into tokens, working on its decoded code points. Run picks the token
 * from the code point at index_; names and regular expression groups have scanners of their own
 * that read ahead through next_index_. Add makes the tokens: it copies the value from the original
 * bytes and moves index_ past the token, so each branch has to end there or in a failure for the
 * loop to advance. On malformed syntax Error either stops the run or, under the lenient policy,
 * adds a token and lets the scan go on.
 */
#include "support/url_pattern/tokenizer.h"

#include <utility>

#include "support/url_pattern/unicode.h"

namespace pavo::url_pattern_internal {
namespace {

bool IsAscii(char32_t c) { return c < 0x80; }

// Walks the input code point by code point; positions are code-point
// indices, turned into byte offsets when a token is made.
class Tokenizer {
 public:
  Tokenizer(std::string_view input, TokenizePolicy policy)
      : input_(input), text_(DecodeUtf8(input)), policy_(policy) {}

  Result<std::vector<Token>> Run() {
    const size_t length = text_.code_points.size();
    while (index_ < length) {
      SeekAndGet(index_);
      if (code_point_ == '*') {
        AddDefault(TokenType::kAsterisk);
      } else if (code_point_ == '+' || code_point_ == '?') {
        AddDefault(TokenType::kOtherModifier);
      } else if (code_point_ == '\\') {
        // A final backslash has nothing to escape, and GetNext below would read past the end.
        if (index_ == length - 1) {
          if (!Error(next_index_, index_)) return Fail("a pattern must not end with \\");
          continue;
        }
        // The value leaves out the backslash, while the token's own index still points at it.
        const size_t escaped_index = next_index_;
        GetNext();
        AddWithLength(TokenType::kEscapedChar, next_index_, escaped_index);
      } else if (code_point_ == '{') {
        AddDefault(TokenType::kOpen);
      } else if (code_point_ == '}') {
        AddDefault(TokenType::kClose);
      } else if (code_point_ == ':') {
        if (!TokenizeName()) return Fail("a ':' must be followed by a group name");
      } else if (code_point_ == '(') {
        if (!TokenizeRegexp()) return Fail("invalid regular expression group: " + error_);
      } else {
        AddDefault(TokenType::kChar);
      }
    }
    // index_ equals the length here. The offsets have an entry for that position too, so the end
    // token gets the byte length as its index and an empty value.
    AddWithLength(TokenType::kEnd, index_, index_);
    return std::move(tokens_);
  }

 private:
  void GetNext() {
    code_point_ = text_.code_points[next_index_];
    ++next_index_;
  }
  void SeekAndGet(size_t index) {
    next_index_ = index;
    GetNext();
  }

  void Add(TokenType type, size_t next_position, size_t value_position, size_t value_length) {
    const size_t begin = text_.offsets[value_position];
    const size_t end = text_.offsets[value_position + value_length];
    tokens_.push_back(
        Token{type, text_.offsets[index_], std::string(input_.substr(begin, end - begin))});
    // This comes last because the token above takes its start from the old index_.
    index_ = next_position;
  }
  void AddWithLength(TokenType type, size_t next_position, size_t value_position) {
    Add(type, next_position, value_position, next_position - value_position);
  }
  void AddDefault(TokenType type) { AddWithLength(type, next_index_, index_); }

  // Under the lenient policy records an invalid-char token and returns true;
  // under the strict one returns false.
  bool Error(size_t next_position, size_t value_position) {
    if (policy_ == TokenizePolicy::kStrict) return false;
    AddWithLength(TokenType::kInvalidChar, next_position, value_position);
    return true;
  }

  bool TokenizeName() {
    const size_t length = text_.code_points.size();
    size_t name_position = next_index_;
    const size_t name_start = name_position;
    while (name_position < length) {
      SeekAndGet(name_position);
      // The code point that ends the name has been read already, which does no harm because Run
      // seeks to index_ again. In "/:id." the name spans positions 2 to 4, and the '.' at 4 is
      // read a second time.
      if (!IsValidNameCodePoint(code_point_, name_position == name_start)) break;
      name_position = next_index_;
    }
    // No name character follows the ':'. The lenient token covers the ':' alone.
    if (name_position <= name_start) return Error(name_start, index_);
    AddWithLength(TokenType::kName, name_position, name_start);
    return true;
  }

  bool TokenizeRegexp() {
    const size_t length = text_.code_points.size();
    size_t depth = 1;
    size_t position = next_index_;
    const size_t start = position;
    // The lenient token covers just the '(', so the text after it is split up again as ordinary
    // pattern text.
    auto error = [&](const char* message) {
      error_ = message;
      return Error(start, index_);
    };
    // Only a backslash hides a parenthesis from the depth count; one inside [...] counts as well.
    while (position < length) {
      SeekAndGet(position);
      if (!IsAscii(code_point_)) return error("only ASCII is allowed");
      if (position == start && code_point_ == '?') return error("it must not start with '?'");
      if (code_point_ == '\\') {
        if (position == length - 1) return error("it must not end with '\\'");
        GetNext();
        if (!IsAscii(code_point_)) return error("only ASCII is allowed");
        position = next_index_;
        continue;
      }
      if (code_point_ == ')') {
        --depth;
        if (depth == 0) {
          position = next_index_;
          break;
        }
      } else if (code_point_ == '(') {
        ++depth;
        if (position == length - 1) return error("it is not closed");
        const size_t temporary_position = next_index_;
        GetNext();
        // Groups inside the expression must be of the "(?" kind, so a plain capturing group is
        // refused.
        if (code_point_ != '?') return error("a nested group must start with '?'");
        // Steps back over the peeked '?' so that the loop visits it in its turn.
        next_index_ = temporary_position;
      }
      position = next_index_;
    }
    if (depth != 0) return error("it is not closed");
    // Takes off the closing ')'. For "(a(?:b))" start is 1 and position is 8, so the length is 6
    // and the value is "a(?:b)".
    const size_t regexp_length = position - start - 1;
    if (regexp_length == 0) return error("it is empty");
    Add(TokenType::kRegexp, position, start, regexp_length);
    return true;
  }

  // A view that must stay valid until Run returns; the tokens hold copies.
  std::string_view input_;
  DecodedText text_;
  TokenizePolicy policy_;
  std::vector<Token> tokens_;
  size_t index_ = 0;
  size_t next_index_ = 0;
  char32_t code_point_ = 0;
  std::string error_;
};

}  // namespace

Result<std::vector<Token>> Tokenize(std::string_view input, TokenizePolicy policy) {
  return Tokenizer(input, policy).Run();
}

bool IsValidNameCodePoint(char32_t c, bool first) {
  return first ? IsIdentifierStart(c) : IsIdentifierPart(c);
}

}  // namespace pavo::url_pattern_internal
