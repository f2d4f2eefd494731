// ASCII character classes and case mapping, for parsers of text whose syntax
// is ASCII (URLs, MIME types, paths, event names). Bytes and code points
// beyond ASCII belong to no class and map to themselves.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pavo {

constexpr bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }
constexpr bool IsAsciiLower(char32_t c) { return c >= U'a' && c <= U'z'; }
constexpr bool IsAsciiUpper(char32_t c) { return c >= U'A' && c <= U'Z'; }
constexpr bool IsAsciiAlpha(char32_t c) { return IsAsciiLower(c) || IsAsciiUpper(c); }
constexpr bool IsAsciiAlphanumeric(char32_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
constexpr bool IsAsciiHexDigit(char32_t c) {
  return IsAsciiDigit(c) || (c >= U'a' && c <= U'f') || (c >= U'A' && c <= U'F');
}
// The value of a hex digit, or -1.
constexpr int HexDigitValue(char32_t c) {
  if (IsAsciiDigit(c)) return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// The web's ASCII whitespace: tab, line feed, form feed, carriage return, space.
constexpr bool IsAsciiWhitespace(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\f' || c == U'\r' || c == U' ';
}
// A character of an HTTP token (header names, MIME types and parameters).
constexpr bool IsHttpTokenCodePoint(char32_t c) {
  return IsAsciiAlphanumeric(c) ||
         std::u32string_view(U"!#$%&'*+-.^_`|~").find(c) != std::u32string_view::npos;
}

// HTTP's whitespace: tab, line feed, carriage return, space (no form feed).
constexpr bool IsHttpWhitespace(char32_t c) {
  return c == U'\t' || c == U'\n' || c == U'\r' || c == U' ';
}

// `text` without the leading and trailing bytes for which `is_trimmed` holds.
template <typename Predicate>
constexpr std::string_view TrimAscii(std::string_view text, Predicate is_trimmed) {
  while (!text.empty() && is_trimmed(static_cast<unsigned char>(text.front()))) {
    text.remove_prefix(1);
  }
  while (!text.empty() && is_trimmed(static_cast<unsigned char>(text.back()))) {
    text.remove_suffix(1);
  }
  return text;
}

constexpr char ToAsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ToAsciiLower(a[i]) != ToAsciiLower(b[i])) return false;
  }
  return true;
}

inline std::string AsciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ToAsciiLower(c);
  return out;
}

}  // namespace pavo
