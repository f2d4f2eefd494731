/*
 * Reads media type text into a MimeType and writes it back. Parse moves one position through the
 * trimmed input, with CollectUntil stopping it at each delimiter, and stores a parameter only once
 * its name and value pass the character checks and the name is new. Serialize quotes whatever
 * values IsToken refuses, and equality looks each parameter up by name, which relies on Parse
 * keeping names unique.
 */
#include "support/mime/mime_type.h"

#include <algorithm>

#include "support/text/ascii.h"

namespace pavo {
namespace {

// Tab, space through "~", and U+0080..U+00FF (one byte each here).
bool IsQuotedStringCodePoint(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b == '\t' || (b >= 0x20 && b <= 0x7E) || b >= 0x80;
}

bool IsToken(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](char c) { return IsHttpTokenCodePoint(c); });
}

bool IsQuotedStringText(std::string_view s) {
  return std::all_of(s.begin(), s.end(), IsQuotedStringCodePoint);
}

std::string_view TrimTrailingWhitespace(std::string_view s) {
  while (!s.empty() && IsHttpWhitespace(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view TrimWhitespace(std::string_view s) { return TrimAscii(s, IsHttpWhitespace); }

// Reads up to (not including) the first of `stops`, advancing `pos`.
std::string_view CollectUntil(std::string_view s, size_t& pos, std::string_view stops) {
  const size_t start = pos;
  const size_t end = s.find_first_of(stops, pos);
  pos = end == std::string_view::npos ? s.size() : end;
  return s.substr(start, pos - start);
}

// `pos` is at the opening quote. Returns the unescaped value; an unterminated
// string runs to the end, and a final lone backslash is kept literally.
std::string CollectQuotedString(std::string_view s, size_t& pos) {
  std::string value;
  ++pos;
  while (true) {
    value += CollectUntil(s, pos, "\"\\");
    if (pos >= s.size()) break;
    const char quote_or_backslash = s[pos++];
    if (quote_or_backslash != '\\') break;
    if (pos >= s.size()) {
      value += '\\';
      break;
    }
    value += s[pos++];
  }
  return value;
}

}  // namespace

std::optional<MimeType> MimeType::Parse(std::string_view text) {
  const std::string_view input = TrimWhitespace(text);
  size_t pos = 0;

  const std::string_view type = CollectUntil(input, pos, "/");
  // Reaching the end here means there was no slash. Only the subtype has trailing space trimmed,
  // so "text /html" is refused.
  if (!IsToken(type) || pos >= input.size()) return std::nullopt;
  ++pos;

  const std::string_view subtype = TrimTrailingWhitespace(CollectUntil(input, pos, ";"));
  if (!IsToken(subtype)) return std::nullopt;

  MimeType mime(AsciiLowercase(type), AsciiLowercase(subtype));

  while (pos < input.size()) {
    ++pos;  // the ";"
    while (pos < input.size() && IsHttpWhitespace(input[pos])) ++pos;

    std::string name = AsciiLowercase(CollectUntil(input, pos, ";="));
    if (pos < input.size()) {
      // A name without a value is dropped: in "a/b;x;y=1" pos stays on the second ";" for the loop
      // head to skip, and y is read next.
      if (input[pos] == ';') continue;
      ++pos;  // the "="
    }
    if (pos >= input.size()) break;

    std::string value;
    if (input[pos] == '"') {
      value = CollectQuotedString(input, pos);
      // Skips whatever stands between the closing quote and the next ";".
      CollectUntil(input, pos, ";");
    } else {
      value = TrimTrailingWhitespace(CollectUntil(input, pos, ";"));
      // Dropped only when unquoted; x="" takes the branch above and keeps its empty value.
      if (value.empty()) continue;
    }

    if (IsToken(name) && IsQuotedStringText(value) && !mime.FindParameter(name)) {
      mime.parameters_.emplace_back(std::move(name), std::move(value));
    }
  }
  return mime;
}

// Matches exactly, so pass the name in lower case. The view points into this object's own string.
std::optional<std::string_view> MimeType::FindParameter(std::string_view name) const {
  for (const auto& [key, value] : parameters_) {
    if (key == name) return std::string_view(value);
  }
  return std::nullopt;
}

std::string MimeType::Serialize() const {
  std::string out = essence();
  for (const auto& [name, value] : parameters_) {
    out += ';';
    out += name;
    out += '=';
    if (IsToken(value)) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      // A value a"b is written as "a\"b", which CollectQuotedString turns back into a"b.
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

bool operator==(const MimeType& a, const MimeType& b) {
  if (a.type_ != b.type_ || a.subtype_ != b.subtype_ ||
      a.parameters_.size() != b.parameters_.size()) {
    return false;
  }
  // Names are unique within a type, so equal sizes plus inclusion is equality.
  return std::all_of(a.parameters_.begin(), a.parameters_.end(), [&](const auto& p) {
    // A name that b lacks gives an empty optional, which is unequal even to an empty value.
    return b.FindParameter(p.first) == std::optional<std::string_view>(p.second);
  });
}

}  // namespace pavo
