#include "support/glob.h"

#include <cstddef>
#include <cstdint>

#include "support/text/utf8.h"

namespace pavo {
namespace {

// A byte outside valid UTF-8 decodes to a value above every code point, so it
// only ever equals the same stray byte.
constexpr char32_t kStrayByteBase = 0x110000;

struct CodePoint {
  char32_t value;
  size_t length;
};

// An invalid unit is read one stray byte at a time.
CodePoint DecodeAt(std::string_view text, size_t pos) {
  const Utf8Unit unit = DecodeUtf8Unit(text, pos);
  if (unit.valid) return {unit.code_point, unit.length};
  return {kStrayByteBase + static_cast<uint8_t>(text[pos]), 1};
}

}  // namespace

bool GlobPattern::Token::Accepts(char32_t c) const {
  switch (kind) {
    case Kind::kLiteral: return c == literal;
    case Kind::kAnyOne: return true;
    case Kind::kStar: return false;
    case Kind::kClass:
      for (const Range& range : ranges) {
        if (c >= range.first && c <= range.last) return !negated;
      }
      return negated;
  }
  return false;
}

Result<GlobPattern> GlobPattern::Compile(std::string_view pattern) {
  std::vector<Token> tokens;
  size_t pos = 0;

  // One possibly escaped character, for literals and class members alike.
  auto next_char = [&](char32_t& out) -> bool {
    if (pattern[pos] == '\\') {
      if (++pos == pattern.size()) return false;
    }
    const CodePoint c = DecodeAt(pattern, pos);
    pos += c.length;
    out = c.value;
    return true;
  };

  while (pos < pattern.size()) {
    const char c = pattern[pos];
    if (c == '*') {
      ++pos;
      // Consecutive stars match the same texts as one.
      if (tokens.empty() || tokens.back().kind != Kind::kStar) tokens.emplace_back(Kind::kStar);
    } else if (c == '?') {
      ++pos;
      tokens.emplace_back(Kind::kAnyOne);
    } else if (c == '[') {
      const size_t open = pos++;
      Token token(Kind::kClass);
      if (pos < pattern.size() && (pattern[pos] == '!' || pattern[pos] == '^')) {
        token.negated = true;
        ++pos;
      }
      bool closed = false;
      bool first = true;
      while (pos < pattern.size()) {
        if (pattern[pos] == ']' && !first) {
          ++pos;
          closed = true;
          break;
        }
        first = false;
        char32_t low;
        if (!next_char(low)) break;
        char32_t high = low;
        if (pos + 1 < pattern.size() && pattern[pos] == '-' && pattern[pos + 1] != ']') {
          ++pos;
          if (!next_char(high)) break;
          if (high < low) {
            return Fail("reversed range in glob pattern \"" + std::string(pattern) + "\"");
          }
        }
        token.ranges.push_back({low, high});
      }
      if (!closed) {
        return Fail("unterminated \"[\" at offset " + std::to_string(open) + " in glob pattern \"" +
                    std::string(pattern) + "\"");
      }
      tokens.push_back(std::move(token));
    } else {
      Token token(Kind::kLiteral);
      if (!next_char(token.literal)) {
        return Fail("glob pattern \"" + std::string(pattern) + "\" ends with a lone backslash");
      }
      tokens.push_back(std::move(token));
    }
  }
  return GlobPattern(std::string(pattern), std::move(tokens));
}

bool GlobPattern::Matches(std::string_view text) const {
  const size_t count = tokens_.size();
  size_t p = 0;  // next token
  size_t t = 0;  // byte offset of the next code point
  // Where the latest star resumes: the token after it and the text offset it
  // has consumed up to. Earlier stars never need revisiting.
  constexpr size_t kNoStar = static_cast<size_t>(-1);
  size_t star_p = kNoStar;
  size_t star_t = 0;

  while (t < text.size()) {
    if (p < count && tokens_[p].kind == Kind::kStar) {
      star_p = ++p;
      star_t = t;
      continue;
    }
    const CodePoint c = DecodeAt(text, t);
    if (p < count && tokens_[p].Accepts(c.value)) {
      ++p;
      t += c.length;
      continue;
    }
    if (star_p == kNoStar) return false;
    // Let the latest star take one more code point and retry after it.
    star_t += DecodeAt(text, star_t).length;
    t = star_t;
    p = star_p;
  }
  while (p < count && tokens_[p].kind == Kind::kStar) ++p;
  return p == count;
}

}  // namespace pavo
