#include "support/url/url.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/host.h"
#include "support/url/percent_encoding.h"
#include "support/url/url_internal.h"

namespace pavo {

using namespace url_internal;  // the shared pieces of url_internal.h and host.h

namespace {

// ---- Windows drive letters and dot segments ------------------------------

bool IsWindowsDriveLetter(std::string_view s) {
  return s.size() == 2 && IsAsciiAlpha(static_cast<unsigned char>(s[0])) &&
         (s[1] == ':' || s[1] == '|');
}

bool StartsWithWindowsDriveLetter(std::string_view s) {
  if (s.size() < 2 || !IsWindowsDriveLetter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  const char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// ---- The parser's working record --------------------------------------------

// A URL under construction. The path of a hierarchical URL is kept
// serialised: each segment preceded by "/".
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::string host;
  HostKind host_kind = HostKind::kNone;
  std::optional<uint16_t> port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
  bool special = false;
  bool opaque_path = false;
};

bool IsNormalizedDriveSegment(std::string_view path) {
  return path.size() >= 3 && path[0] == '/' && IsAsciiAlpha(static_cast<unsigned char>(path[1])) &&
         path[2] == ':' && (path.size() == 3 || path[3] == '/');
}

void ShortenPath(UrlRecord& url) {
  if (url.scheme == "file" && url.path.size() == 3 && IsNormalizedDriveSegment(url.path)) return;
  const size_t slash = url.path.rfind('/');
  if (slash != std::string::npos) url.path.resize(slash);
}

// Drops leading and trailing C0 controls and spaces, and every tab and
// newline; repairs invalid UTF-8. Allocates only when something is removed
// from the middle or repaired.
std::string_view Preprocess(std::string_view input, std::string& storage) {
  while (!input.empty() && static_cast<uint8_t>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<uint8_t>(input.back()) <= 0x20) input.remove_suffix(1);
  if (input.find_first_of("\t\n\r") != std::string_view::npos) {
    storage.reserve(input.size());
    for (char c : input) {
      if (c != '\t' && c != '\n' && c != '\r') storage.push_back(c);
    }
    input = storage;
  }
  if (!IsValidUtf8(input)) {
    storage = ReplaceInvalidUtf8(input);
    input = storage;
  }
  return input;
}

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

}  // namespace

bool IsSpecialScheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

std::optional<uint16_t> DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool IsSingleDotSegment(std::string_view s) { return s == "." || EqualsIgnoreAsciiCase(s, "%2e"); }

bool IsDoubleDotSegment(std::string_view s) {
  return s == ".." || EqualsIgnoreAsciiCase(s, ".%2e") || EqualsIgnoreAsciiCase(s, "%2e.") ||
         EqualsIgnoreAsciiCase(s, "%2e%2e");
}

class UrlParser {
 public:
  static Result<Url> Parse(std::string_view raw_input, const Url* base);

 private:
  static void CopyAuthority(const Url& base, UrlRecord& url) {
    url.username = base.username();
    url.password = base.password();
    url.host = base.host();
    url.host_kind = base.host_kind();
    url.port = base.port();
  }
  static void CopyQuery(const Url& base, UrlRecord& url) {
    if (const auto query = base.query()) {
      url.query.emplace(*query);
    } else {
      url.query.reset();
    }
  }
  static Url Build(const UrlRecord& record);
};

Result<Url> UrlParser::Parse(std::string_view raw_input, const Url* base) {
  std::string storage;
  const std::string_view input = Preprocess(raw_input, storage);
  const auto n = static_cast<ptrdiff_t>(input.size());
  auto at = [&](ptrdiff_t i) -> int {
    return i >= 0 && i < n ? static_cast<unsigned char>(input[i]) : kEof;
  };

  UrlRecord url;
  State state = State::kSchemeStart;
  std::string buffer;
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  uint32_t port_value = 0;
  bool port_seen = false;

  auto is_host_end = [&](int c) {
    return c == kEof || c == '/' || c == '?' || c == '#' || (url.special && c == '\\');
  };
  auto parse_host_into_url = [&](std::string_view text) {
    url.host.clear();
    const std::optional<HostKind> kind = ParseHost(text, !url.special, url.host);
    if (!kind) return false;
    url.host_kind = *kind;
    return true;
  };

  for (ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    switch (state) {
      case State::kSchemeStart:
        if (IsAsciiAlpha(c)) {
          buffer.push_back(ToAsciiLower(c));
          state = State::kScheme;
        } else {
          state = State::kNoScheme;
          --p;
        }
        break;

      case State::kScheme:
        if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(ToAsciiLower(c));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          url.special = IsSpecialScheme(url.scheme);
          if (url.scheme == "file") {
            state = State::kFile;
          } else if (url.special && base != nullptr && base->scheme() == url.scheme) {
            state = State::kSpecialRelativeOrAuthority;
          } else if (url.special) {
            state = State::kSpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::kPathOrAuthority;
            ++p;
          } else {
            url.opaque_path = true;
            state = State::kOpaquePath;
          }
        } else {
          // Not a scheme after all: start over as a relative reference.
          buffer.clear();
          state = State::kNoScheme;
          p = -1;
        }
        break;

      case State::kNoScheme:
        if (base == nullptr || (base->has_opaque_path() && c != '#')) {
          return Fail("relative URL without a base");
        }
        if (base->has_opaque_path()) {
          url.scheme = base->scheme();
          url.special = base->is_special();
          url.path = base->pathname();
          url.opaque_path = true;
          CopyQuery(*base, url);
          url.fragment.emplace();
          state = State::kFragment;
        } else if (base->scheme() != "file") {
          state = State::kRelative;
          --p;
        } else {
          state = State::kFile;
          --p;
        }
        break;

      case State::kSpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::kSpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::kRelative;
          --p;
        }
        break;

      case State::kPathOrAuthority:
        if (c == '/') {
          state = State::kAuthority;
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kRelative:
        url.scheme = base->scheme();
        url.special = base->is_special();
        if (c == '/' || (url.special && c == '\\')) {
          state = State::kRelativeSlash;
        } else {
          CopyAuthority(*base, url);
          url.path = base->pathname();
          CopyQuery(*base, url);
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            ShortenPath(url);
            state = State::kPath;
            --p;
          }
        }
        break;

      case State::kRelativeSlash:
        if (url.special && (c == '/' || c == '\\')) {
          state = State::kSpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::kAuthority;
        } else {
          CopyAuthority(*base, url);
          state = State::kPath;
          --p;
        }
        break;

      case State::kSpecialAuthoritySlashes:
        state = State::kSpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::kSpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::kAuthority;
          --p;
        }
        break;

      case State::kAuthority:
        if (c == '@') {
          // Only the last "@" ends the credentials; earlier ones are data.
          if (at_sign_seen) (password_token_seen ? url.password : url.username) += "%40";
          at_sign_seen = true;
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            AppendEncoded(password_token_seen ? url.password : url.username,
                          static_cast<unsigned char>(b), kUserinfoSet);
          }
          buffer.clear();
        } else if (is_host_end(c)) {
          if (at_sign_seen && buffer.empty()) return Fail("credentials without a host");
          p -= static_cast<ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::kHost;
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kHost:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty()) return Fail("missing host");
          if (!parse_host_into_url(buffer)) return Fail("invalid host");
          buffer.clear();
          state = State::kPort;
        } else if (is_host_end(c)) {
          --p;
          if (url.special && buffer.empty()) return Fail("missing host");
          if (!parse_host_into_url(buffer)) return Fail("invalid host");
          buffer.clear();
          state = State::kPathStart;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kPort:
        if (IsAsciiDigit(c)) {
          port_value = port_value * 10 + static_cast<uint32_t>(c - '0');
          if (port_value > 65535) return Fail("port out of range");
          port_seen = true;
        } else if (is_host_end(c)) {
          if (port_seen) {
            const auto port = static_cast<uint16_t>(port_value);
            if (DefaultPort(url.scheme) == port) {
              url.port.reset();
            } else {
              url.port = port;
            }
          }
          state = State::kPathStart;
          --p;
        } else {
          return Fail("invalid port");
        }
        break;

      case State::kFile:
        url.scheme = "file";
        url.special = true;
        url.host.clear();
        url.host_kind = HostKind::kEmpty;
        if (c == '/' || c == '\\') {
          state = State::kFileSlash;
        } else if (base != nullptr && base->scheme() == "file") {
          url.host = base->host();
          url.host_kind = base->host_kind();
          url.path = base->pathname();
          CopyQuery(*base, url);
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          } else if (c != kEof) {
            url.query.reset();
            if (!StartsWithWindowsDriveLetter(input.substr(p))) {
              ShortenPath(url);
            } else {
              url.path.clear();
            }
            state = State::kPath;
            --p;
          }
        } else {
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileSlash:
        if (c == '/' || c == '\\') {
          state = State::kFileHost;
        } else {
          if (base != nullptr && base->scheme() == "file") {
            url.host = base->host();
            url.host_kind = base->host_kind();
            const std::string_view base_path = base->pathname();
            if (!StartsWithWindowsDriveLetter(input.substr(p)) &&
                IsNormalizedDriveSegment(base_path)) {
              url.path.append(base_path.substr(0, 3));
            }
          }
          state = State::kPath;
          --p;
        }
        break;

      case State::kFileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (IsWindowsDriveLetter(buffer)) {
            // "file://C:/x": the drive letter is the first path segment, so
            // the buffer is handed on to the path state as it is.
            state = State::kPath;
          } else if (buffer.empty()) {
            url.host.clear();
            url.host_kind = HostKind::kEmpty;
            state = State::kPathStart;
          } else {
            if (!parse_host_into_url(buffer)) return Fail("invalid host");
            if (url.host == "localhost") {
              url.host.clear();
              url.host_kind = HostKind::kEmpty;
            }
            buffer.clear();
            state = State::kPathStart;
          }
        } else {
          buffer.push_back(static_cast<char>(c));
        }
        break;

      case State::kPathStart:
        if (url.special) {
          state = State::kPath;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url.query.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          state = State::kPath;
          if (c != '/') --p;
        }
        break;

      case State::kPath: {
        const bool slash = c == '/' || (url.special && c == '\\');
        if (slash || c == kEof || c == '?' || c == '#') {
          if (IsDoubleDotSegment(buffer)) {
            ShortenPath(url);
            if (!slash) url.path.push_back('/');
          } else if (IsSingleDotSegment(buffer)) {
            if (!slash) url.path.push_back('/');
          } else {
            if (url.scheme == "file" && url.path.empty() && IsWindowsDriveLetter(buffer)) {
              buffer[1] = ':';
            }
            url.path.push_back('/');
            url.path += buffer;
          }
          buffer.clear();
          if (c == '?') {
            url.query.emplace();
            state = State::kQuery;
          } else if (c == '#') {
            url.fragment.emplace();
            state = State::kFragment;
          }
        } else {
          AppendEncoded(buffer, c, kPathSet);
        }
        break;
      }

      case State::kOpaquePath:
        if (c == '?') {
          url.query.emplace();
          state = State::kQuery;
        } else if (c == '#') {
          url.fragment.emplace();
          state = State::kFragment;
        } else if (c == ' ') {
          // A space right before the query or fragment is escaped so that
          // the path cannot lose it when re-parsed.
          const int next = at(p + 1);
          url.path += next == '?' || next == '#' ? "%20" : " ";
        } else if (c != kEof) {
          AppendEncoded(url.path, c, kC0ControlSet);
        }
        break;

      case State::kQuery:
        if (c == '#') {
          url.fragment.emplace();
          state = State::kFragment;
        } else if (c != kEof) {
          AppendEncoded(*url.query, c, url.special ? kSpecialQuerySet : kQuerySet);
        }
        break;

      case State::kFragment:
        if (c != kEof) AppendEncoded(*url.fragment, c, kFragmentSet);
        break;
    }
    if (p >= n) break;
  }
  return Build(url);
}

Url UrlParser::Build(const UrlRecord& record) {
  Url url;
  std::string& href = url.href_;
  href.reserve(record.scheme.size() + record.username.size() + record.password.size() +
               record.host.size() + record.path.size() + (record.query ? record.query->size() : 0) +
               (record.fragment ? record.fragment->size() : 0) + 16);
  href += record.scheme;
  url.scheme_end_ = href.size();
  href.push_back(':');
  if (record.host_kind != HostKind::kNone) {
    href += "//";
    url.username_begin_ = href.size();
    href += record.username;
    url.username_end_ = href.size();
    url.password_begin_ = url.password_end_ = href.size();
    if (!record.password.empty()) {
      href.push_back(':');
      url.password_begin_ = href.size();
      href += record.password;
      url.password_end_ = href.size();
    }
    if (!record.username.empty() || !record.password.empty()) href.push_back('@');
    url.host_begin_ = href.size();
    href += record.host;
    url.host_end_ = href.size();
    if (record.port) {
      href.push_back(':');
      href += std::to_string(*record.port);
    }
  } else {
    url.username_begin_ = url.username_end_ = href.size();
    url.password_begin_ = url.password_end_ = href.size();
    url.host_begin_ = url.host_end_ = href.size();
    // Without this, a path starting with "//" would read back as a host.
    if (!record.opaque_path && record.path.size() > 1 && record.path[1] == '/') href += "/.";
  }
  url.path_begin_ = href.size();
  href += record.path;
  url.path_end_ = href.size();
  if (record.query) {
    url.query_begin_ = href.size();
    href.push_back('?');
    href += *record.query;
  }
  if (record.fragment) {
    url.fragment_begin_ = href.size();
    href.push_back('#');
    href += *record.fragment;
  }
  url.port_ = record.port;
  url.host_kind_ = record.host_kind;
  url.special_ = record.special;
  url.opaque_path_ = record.opaque_path;
  return url;
}

Result<Url> Url::Parse(std::string_view input, const Url* base) {
  return UrlParser::Parse(input, base);
}

std::optional<std::string_view> Url::query() const {
  if (query_begin_ == kAbsent) return std::nullopt;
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
