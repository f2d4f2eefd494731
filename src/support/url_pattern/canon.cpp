#include "support/url_pattern/canon.h"

#include <vector>

#include "support/text/ascii.h"
#include "support/url/percent_encoding.h"
#include "support/url/url.h"

namespace pavo::url_pattern_internal {
namespace {

// The URL parser drops every tab and newline before it reads anything.
std::string WithoutTabsAndNewlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  return out;
}

}  // namespace

Result<std::string> CanonicalizeProtocol(std::string_view value) {
  if (value.empty()) return std::string();
  // The scheme is what the URL parser makes of value + "://dummy.test". It
  // trims nothing here, so a leading space or control character fails.
  const std::string stripped = WithoutTabsAndNewlines(value);
  if (!stripped.empty() && static_cast<unsigned char>(stripped[0]) <= 0x20) {
    return Fail("invalid protocol '" + std::string(value) + "'");
  }
  Result<Url> url = Url::Parse(stripped + "://dummy.test");
  if (!url.ok()) return Fail("invalid protocol '" + std::string(value) + "'");
  return std::string(url->scheme());
}

Result<std::string> CanonicalizeUsername(std::string_view value) {
  return PercentEncode(value, PercentEncodeSet::kUserinfo);
}

Result<std::string> CanonicalizePassword(std::string_view value) {
  return PercentEncode(value, PercentEncodeSet::kUserinfo);
}

Result<std::string> CanonicalizeHostname(std::string_view value) {
  if (value.empty()) return std::string();
  // As the URL parser's host state reads it: the host ends at a path, query
  // or fragment delimiter, and a ":" outside brackets (a port) is an error.
  const std::string stripped = WithoutTabsAndNewlines(value);
  size_t end = 0;
  bool inside_brackets = false;
  for (; end < stripped.size(); ++end) {
    const char c = stripped[end];
    if (c == ':' && !inside_brackets) return Fail("invalid hostname '" + std::string(value) + "'");
    if (c == '/' || c == '?' || c == '#' || c == '\\') break;
    if (c == '[') inside_brackets = true;
    if (c == ']') inside_brackets = false;
  }
  const std::string_view host = std::string_view(stripped).substr(0, end);
  // "@" would be read as the end of credentials below; in a host it is
  // forbidden anyway.
  if (host.empty() || host.find('@') != std::string_view::npos) {
    return Fail("invalid hostname '" + std::string(value) + "'");
  }
  Result<Url> url = Url::Parse("http://" + std::string(host) + "/");
  if (!url.ok()) return Fail("invalid hostname '" + std::string(value) + "'");
  return std::string(url->host());
}

Result<std::string> CanonicalizeIpv6Hostname(std::string_view value) {
  std::string result;
  result.reserve(value.size());
  for (char c : value) {
    if (!IsAsciiHexDigit(c) && c != '[' && c != ']' && c != ':') {
      return Fail("invalid IPv6 hostname '" + std::string(value) + "'");
    }
    result.push_back(ToAsciiLower(c));
  }
  return result;
}

Result<std::string> CanonicalizePort(std::string_view value,
                                     std::optional<std::string_view> protocol) {
  if (value.empty()) return std::string();
  // The port state reads digits up to the first other character.
  const std::string stripped = WithoutTabsAndNewlines(value);
  uint32_t port = 0;
  size_t digits = 0;
  for (; digits < stripped.size() && IsAsciiDigit(stripped[digits]); ++digits) {
    port = port * 10 + static_cast<uint32_t>(stripped[digits] - '0');
    if (port > 65535) return Fail("port out of range '" + std::string(value) + "'");
  }
  if (digits == 0) return Fail("invalid port '" + std::string(value) + "'");
  if (protocol && DefaultPort(*protocol) == port) return std::string();
  return std::to_string(port);
}

Result<std::string> CanonicalizePortPattern(std::string_view value) {
  return CanonicalizePort(value, std::nullopt);
}

Result<std::string> CanonicalizePathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A piece of a path must not get the leading "/" the parser would add, so
  // parse behind a "/-" of our own (the "-" keeps a leading ".." from being
  // read as a dot segment) and cut it off again.
  const bool leading_slash = value[0] == '/';
  const std::string input =
      WithoutTabsAndNewlines(std::string(leading_slash ? "" : "/-") + std::string(value));
  std::vector<std::string> path;
  std::string buffer;
  for (size_t i = input.empty() || input[0] != '/' ? 0 : 1; i <= input.size(); ++i) {
    const bool at_end = i == input.size();
    if (at_end || input[i] == '/') {
      if (IsDoubleDotSegment(buffer)) {
        if (!path.empty()) path.pop_back();
        if (at_end) path.emplace_back();
      } else if (IsSingleDotSegment(buffer)) {
        if (at_end) path.emplace_back();
      } else {
        path.push_back(buffer);
      }
      buffer.clear();
    } else {
      AppendPercentEncoded(buffer, static_cast<unsigned char>(input[i]), PercentEncodeSet::kPath);
    }
  }
  std::string result;
  for (const std::string& segment : path) result += "/" + segment;
  if (!leading_slash) result = result.size() >= 2 ? result.substr(2) : std::string();
  return result;
}

Result<std::string> CanonicalizeOpaquePathname(std::string_view value) {
  return PercentEncode(WithoutTabsAndNewlines(value), PercentEncodeSet::kC0Control);
}

Result<std::string> CanonicalizeSearch(std::string_view value) {
  return PercentEncode(WithoutTabsAndNewlines(value), PercentEncodeSet::kQuery);
}

Result<std::string> CanonicalizeHash(std::string_view value) {
  return PercentEncode(WithoutTabsAndNewlines(value), PercentEncodeSet::kFragment);
}

}  // namespace pavo::url_pattern_internal
