/*
 * Answers questions about schemes and dot segments, and derives the query, fragment and origin of
 * a parsed Url from its stored offsets. The views returned point into href_, so they must not
 * outlive the Url or a change to it; origin() builds its own string.
 */
#include "support/url/url.h"

#include <cstddef>
#include <string>

#include "support/text/ascii.h"

namespace pavo {

bool IsSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<uint16_t> DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  // No port equals nullopt, so the parser's Port state keeps an explicit port for a non-special
  // scheme.
  return std::nullopt;
}

bool IsSingleDotSegment(std::string_view s) { return s == "." || EqualsIgnoreAsciiCase(s, "%2e"); }

bool IsDoubleDotSegment(std::string_view s) {
  return s == ".." || EqualsIgnoreAsciiCase(s, ".%2e") || EqualsIgnoreAsciiCase(s, "%2e.") ||
         EqualsIgnoreAsciiCase(s, "%2e%2e");
}

std::optional<std::string_view> Url::query() const {
  if (query_begin_ == kAbsent) return std::nullopt;
  // The fragment comes last in href_, so the query ends at its "#" or at the end of the string.
  const size_t end = fragment_begin_ == kAbsent ? href_.size() : fragment_begin_;
  return View(query_begin_ + 1, end);
}

std::optional<std::string_view> Url::fragment() const {
  if (fragment_begin_ == kAbsent) return std::nullopt;
  return View(fragment_begin_ + 1, href_.size());
}

std::string_view Url::search() const {
  const std::optional<std::string_view> q = query();
  return q && !q->empty() ? View(query_begin_, query_begin_ + 1 + q->size()) : std::string_view();
}

std::string_view Url::hash() const {
  const std::optional<std::string_view> f = fragment();
  return f && !f->empty() ? View(fragment_begin_, href_.size()) : std::string_view();
}

std::string Url::origin() const {
  const std::string_view s = scheme();
  if (s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp") {
    std::string out;
    // The 6 leaves room for ":" and a port of up to five digits.
    out.reserve(s.size() + 3 + host().size() + 6);
    out += s;
    out += "://";
    out += host();
    if (port_) {
      out.push_back(':');
      out += std::to_string(*port_);
    }
    return out;
  }
  if (s == "blob") {
    // A blob URL's origin is that of the http(s) URL it wraps.
    const Result<Url> inner = Parse(pathname());
    if (inner.ok() && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
  }
  return "null";
}

}  // namespace pavo
