// A URL as web browsers parse it (the WHATWG URL Standard's basic URL
// parser). Used wherever the shell decides something from a URL: request
// origins, the local asset protocol, the invoke endpoint, start URLs.
//
// A Url keeps only its serialisation; every component is a view into it, so
// a parsed Url is one allocation and copies cheaply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo {

// The special schemes (http, https, ws, wss, ftp, file), which the parser
// treats with their own rules, and the default port of those that have one.
bool IsSpecialScheme(std::string_view scheme);
std::optional<uint16_t> DefaultPort(std::string_view scheme);

// Path segments that mean "this folder" (".", "%2e") and "the parent" ("..",
// ".%2e", "%2e.", "%2e%2e"), without regard to ASCII case.
bool IsSingleDotSegment(std::string_view segment);
bool IsDoubleDotSegment(std::string_view segment);

enum class HostKind {
  kNone,    // no host at all ("mailto:x", "sc:/path")
  kDomain,  // an ASCII domain, lowercased ("shell.localhost")
  kIpv4,    // "127.0.0.1"
  kIpv6,    // "[::1]"
  kOpaque,  // host of a non-special URL, kept percent-encoded
  kEmpty,   // present but empty ("file:///x", "sc:///x")
};

class Url {
 public:
  // Parses `input` (UTF-8) against `base`. Fails where a browser's URL
  // constructor would throw.
  static Result<Url> Parse(std::string_view input, const Url* base = nullptr);

  // The whole serialisation; parsing it again gives the same Url.
  const std::string& href() const { return href_; }

  std::string_view scheme() const { return View(0, scheme_end_); }  // "https"
  std::string_view username() const { return View(username_begin_, username_end_); }
  std::string_view password() const { return View(password_begin_, password_end_); }
  // Serialised host ("[::1]" for IPv6); empty when there is none.
  std::string_view host() const { return View(host_begin_, host_end_); }
  HostKind host_kind() const { return host_kind_; }
  // Absent when not given or equal to the scheme's default port.
  std::optional<uint16_t> port() const { return port_; }
  std::string_view pathname() const { return View(path_begin_, path_end_); }
  // "?" and the query, or empty when the query is absent or empty.
  std::string_view search() const;
  // "#" and the fragment, or empty when the fragment is absent or empty.
  std::string_view hash() const;
  // "scheme://host[:port]" for http, https, ws, wss and ftp (and for blob
  // URLs wrapping an http(s) URL); "null" for every other URL.
  std::string origin() const;

  bool is_special() const { return special_; }
  bool has_opaque_path() const { return opaque_path_; }

 private:
  friend class UrlParser;
  static constexpr size_t kAbsent = std::string::npos;

  Url() = default;
  std::string_view View(size_t begin, size_t end) const {
    return std::string_view(href_).substr(begin, end - begin);
  }
  // The query or fragment without its "?" or "#"; nullopt when absent.
  std::optional<std::string_view> query() const;
  std::optional<std::string_view> fragment() const;

  std::string href_;
  // Offsets into href_. The query starts at its "?" and the fragment at its
  // "#" (kAbsent when there is none); the path ends where they begin.
  size_t scheme_end_ = 0;
  size_t username_begin_ = 0;
  size_t username_end_ = 0;
  size_t password_begin_ = 0;
  size_t password_end_ = 0;
  size_t host_begin_ = 0;
  size_t host_end_ = 0;
  size_t path_begin_ = 0;
  size_t path_end_ = 0;
  size_t query_begin_ = kAbsent;
  size_t fragment_begin_ = kAbsent;
  std::optional<uint16_t> port_;
  HostKind host_kind_ = HostKind::kNone;
  bool special_ = false;
  bool opaque_path_ = false;
};

}  // namespace pavo
