// The URL parser: a state machine that reads the input once, byte by byte,
// into a UrlRecord, which Build then writes out as a Url.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/host.h"
#include "support/url/percent_encoding.h"
#include "support/url/url.h"
#include "support/url/url_internal.h"

namespace pavo {

using url_internal::kEof;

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

bool IsNormalizedDriveSegment(std::string_view path) {
  return path.size() >= 3 && path[0] == '/' && IsAsciiAlpha(static_cast<unsigned char>(path[1])) &&
         path[2] == ':' && (path.size() == 3 || path[3] == '/');
}

// Drops leading and trailing C0 controls and spaces, and every tab and
// newline; repairs invalid UTF-8. Allocates only when something is removed
// from the middle or repaired.
std::string_view Preprocess(std::string_view input, std::string& storage) {
  while (!input.empty() && static_cast<uint8_t>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<uint8_t>(input.back()) <= 0x20) input.remove_suffix(1);
  // A plain loop: find_first_of looks each byte up in the set with memchr.
  const bool has_tab_or_newline = std::any_of(
      input.begin(), input.end(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
  if (has_tab_or_newline) {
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

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view raw_input, const Url* base)
      : input_(Preprocess(raw_input, storage_)),
        size_(static_cast<ptrdiff_t>(input_.size())),
        base_(base) {}
  UrlParser(const UrlParser&) = delete;
  UrlParser& operator=(const UrlParser&) = delete;

  Result<Url> Run();

 private:
  // The parser's state: the method that reads the next byte. Each reads `c`,
  // the byte at `position_`, and may move on to another state; it returns
  // false when the input is no URL.
  using State = bool (UrlParser::*)(int c);

  // The byte at `i`, or kEof outside the input.
  int At(ptrdiff_t i) const {
    return i >= 0 && i < size_ ? static_cast<unsigned char>(input_[i]) : kEof;
  }

  // The states. Reconsume hands `c` to the next state to read again.
  bool SchemeStart(int c);
  bool Scheme(int c);
  bool NoScheme(int c);
  bool SpecialRelativeOrAuthority(int c);
  bool PathOrAuthority(int c);
  bool Relative(int c);
  bool RelativeSlash(int c);
  bool SpecialAuthoritySlashes(int c);
  bool SpecialAuthorityIgnoreSlashes(int c);
  bool Authority(int c);
  bool Host(int c);
  bool Port(int c);
  bool File(int c);
  bool FileSlash(int c);
  bool FileHost(int c);
  bool PathStart(int c);
  bool Path(int c);
  bool OpaquePath(int c);
  bool Query(int c);
  bool Fragment(int c);

  void Reconsume(State next) {
    state_ = next;
    --position_;
  }
  // Appends to `out` the run of bytes from `position_` for which `plain`
  // holds, and leaves `position_` on the run's last byte: a state that would
  // copy each of them unchanged, one call per byte, copies them at once.
  template <class Plain>
  void AppendRun(std::string& out, Plain plain) {
    ptrdiff_t end = position_;
    while (end < size_ && plain(static_cast<uint8_t>(input_[end]))) ++end;
    out.append(input_.substr(position_, end - position_));
    position_ = end - 1;
  }
  void StartQuery() {
    url_.query.emplace();
    state_ = &UrlParser::Query;
  }
  void StartFragment() {
    url_.fragment.emplace();
    state_ = &UrlParser::Fragment;
  }
  bool Reject(const char* why) {
    error_ = why;
    return false;
  }

  bool IsHostEnd(int c) const {
    return c == kEof || c == '/' || c == '?' || c == '#' || (url_.special && c == '\\');
  }
  bool ParseHostOfUrl(std::string_view text);
  void AppendCredentials(std::string_view text);
  void CopyAuthorityOfBase();
  void ContinueFromBasePath(int c, bool drop_base_path);
  void ShortenPath();

  static Url Build(const UrlRecord& record);

  std::string storage_;  // the input, when preprocessing had to change it
  const std::string_view input_;
  const ptrdiff_t size_;
  const Url* const base_;

  UrlRecord url_;
  State state_ = &UrlParser::SchemeStart;
  ptrdiff_t position_ = 0;
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
  uint32_t port_value_ = 0;
  bool port_seen_ = false;
  const char* error_ = "";
};

Result<Url> UrlParser::Run() {
  for (position_ = 0;; ++position_) {
    if (!(this->*state_)(At(position_))) return Fail(error_);
    if (position_ >= size_) break;
  }
  return Build(url_);
}

// ---- Scheme ----------------------------------------------------------------

bool UrlParser::SchemeStart(int c) {
  if (IsAsciiAlpha(c)) {
    buffer_.push_back(ToAsciiLower(c));
    state_ = &UrlParser::Scheme;
  } else {
    Reconsume(&UrlParser::NoScheme);
  }
  return true;
}

bool UrlParser::Scheme(int c) {
  if (IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
    buffer_.push_back(ToAsciiLower(c));
    return true;
  }
  if (c != ':') {
    // Not a scheme after all: start over as a relative reference.
    buffer_.clear();
    state_ = &UrlParser::NoScheme;
    position_ = -1;
    return true;
  }
  url_.scheme = std::move(buffer_);
  buffer_.clear();
  url_.special = IsSpecialScheme(url_.scheme);
  if (url_.scheme == "file") {
    state_ = &UrlParser::File;
  } else if (url_.special && base_ != nullptr && base_->scheme() == url_.scheme) {
    state_ = &UrlParser::SpecialRelativeOrAuthority;
  } else if (url_.special) {
    state_ = &UrlParser::SpecialAuthoritySlashes;
  } else if (At(position_ + 1) == '/') {
    state_ = &UrlParser::PathOrAuthority;
    ++position_;
  } else {
    url_.opaque_path = true;
    state_ = &UrlParser::OpaquePath;
  }
  return true;
}

bool UrlParser::NoScheme(int c) {
  if (base_ == nullptr || (base_->has_opaque_path() && c != '#')) {
    return Reject("relative URL without a base");
  }
  if (base_->has_opaque_path()) {
    url_.scheme = base_->scheme();
    url_.special = base_->is_special();
    url_.path = base_->pathname();
    url_.opaque_path = true;
    url_.query = base_->query();
    StartFragment();
  } else if (base_->scheme() != "file") {
    Reconsume(&UrlParser::Relative);
  } else {
    Reconsume(&UrlParser::File);
  }
  return true;
}

// ---- References relative to the base ---------------------------------------

bool UrlParser::SpecialRelativeOrAuthority(int c) {
  if (c == '/' && At(position_ + 1) == '/') {
    state_ = &UrlParser::SpecialAuthorityIgnoreSlashes;
    ++position_;
  } else {
    Reconsume(&UrlParser::Relative);
  }
  return true;
}

bool UrlParser::PathOrAuthority(int c) {
  if (c == '/') {
    state_ = &UrlParser::Authority;
  } else {
    Reconsume(&UrlParser::Path);
  }
  return true;
}

bool UrlParser::Relative(int c) {
  url_.scheme = base_->scheme();
  url_.special = base_->is_special();
  if (c == '/' || (url_.special && c == '\\')) {
    state_ = &UrlParser::RelativeSlash;
  } else {
    CopyAuthorityOfBase();
    ContinueFromBasePath(c, false);
  }
  return true;
}

bool UrlParser::RelativeSlash(int c) {
  if (url_.special && (c == '/' || c == '\\')) {
    state_ = &UrlParser::SpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = &UrlParser::Authority;
  } else {
    CopyAuthorityOfBase();
    Reconsume(&UrlParser::Path);
  }
  return true;
}

void UrlParser::CopyAuthorityOfBase() {
  url_.username = base_->username();
  url_.password = base_->password();
  url_.host = base_->host();
  url_.host_kind = base_->host_kind();
  url_.port = base_->port();
}

// Takes over the base's path and query, which "?" or "#" keep; any other
// byte starts a path relative to the base's folder (or, with
// `drop_base_path`, one that replaces the base's path).
void UrlParser::ContinueFromBasePath(int c, bool drop_base_path) {
  url_.path = base_->pathname();
  url_.query = base_->query();
  if (c == '?') {
    StartQuery();
  } else if (c == '#') {
    StartFragment();
  } else if (c != kEof) {
    url_.query.reset();
    if (drop_base_path) {
      url_.path.clear();
    } else {
      ShortenPath();
    }
    Reconsume(&UrlParser::Path);
  }
}

// ---- Authority: credentials, host and port ---------------------------------

bool UrlParser::SpecialAuthoritySlashes(int c) {
  state_ = &UrlParser::SpecialAuthorityIgnoreSlashes;
  if (c == '/' && At(position_ + 1) == '/') {
    ++position_;
  } else {
    --position_;
  }
  return true;
}

bool UrlParser::SpecialAuthorityIgnoreSlashes(int c) {
  if (c != '/' && c != '\\') Reconsume(&UrlParser::Authority);
  return true;
}

bool UrlParser::Authority(int c) {
  if (c == '@') {
    // Only the last "@" ends the credentials; earlier ones are data.
    if (at_sign_seen_) (password_token_seen_ ? url_.password : url_.username) += "%40";
    at_sign_seen_ = true;
    AppendCredentials(buffer_);
    buffer_.clear();
  } else if (IsHostEnd(c)) {
    if (at_sign_seen_ && buffer_.empty()) return Reject("credentials without a host");
    position_ -= static_cast<ptrdiff_t>(buffer_.size()) + 1;
    buffer_.clear();
    state_ = &UrlParser::Host;
  } else {
    AppendRun(buffer_, [this](uint8_t b) { return b != '@' && !IsHostEnd(b); });
  }
  return true;
}

// The username runs up to the first ":" of all credentials; the password
// is the rest.
void UrlParser::AppendCredentials(std::string_view text) {
  if (!password_token_seen_) {
    const size_t colon = text.find(':');
    AppendPercentEncoded(url_.username, text.substr(0, colon), PercentEncodeSet::kUserinfo);
    if (colon == std::string_view::npos) return;
    password_token_seen_ = true;
    text.remove_prefix(colon + 1);
  }
  AppendPercentEncoded(url_.password, text, PercentEncodeSet::kUserinfo);
}

bool UrlParser::Host(int c) {
  if (c == ':' && !inside_brackets_) {
    if (buffer_.empty()) return Reject("missing host");
    if (!ParseHostOfUrl(buffer_)) return Reject("invalid host");
    buffer_.clear();
    state_ = &UrlParser::Port;
  } else if (IsHostEnd(c)) {
    --position_;
    if (url_.special && buffer_.empty()) return Reject("missing host");
    if (!ParseHostOfUrl(buffer_)) return Reject("invalid host");
    buffer_.clear();
    state_ = &UrlParser::PathStart;
  } else {
    if (c == '[') inside_brackets_ = true;
    if (c == ']') inside_brackets_ = false;
    // A ":" inside brackets is part of an IPv6 address.
    if (c == '[' || c == ']' || c == ':') {
      buffer_.push_back(static_cast<char>(c));
    } else {
      AppendRun(buffer_,
                [this](uint8_t b) { return b != ':' && b != '[' && b != ']' && !IsHostEnd(b); });
    }
  }
  return true;
}

bool UrlParser::ParseHostOfUrl(std::string_view text) {
  url_.host.clear();
  const std::optional<HostKind> kind = url_internal::ParseHost(text, !url_.special, url_.host);
  if (!kind) return false;
  url_.host_kind = *kind;
  return true;
}

bool UrlParser::Port(int c) {
  if (IsAsciiDigit(c)) {
    port_value_ = port_value_ * 10 + static_cast<uint32_t>(c - '0');
    if (port_value_ > 65535) return Reject("port out of range");
    port_seen_ = true;
  } else if (IsHostEnd(c)) {
    if (port_seen_) {
      const auto port = static_cast<uint16_t>(port_value_);
      if (DefaultPort(url_.scheme) == port) {
        url_.port.reset();
      } else {
        url_.port = port;
      }
    }
    Reconsume(&UrlParser::PathStart);
  } else {
    return Reject("invalid port");
  }
  return true;
}

// ---- File URLs ---------------------------------------------------------------

bool UrlParser::File(int c) {
  url_.scheme = "file";
  url_.special = true;
  url_.host.clear();
  url_.host_kind = HostKind::kEmpty;
  if (c == '/' || c == '\\') {
    state_ = &UrlParser::FileSlash;
  } else if (base_ != nullptr && base_->scheme() == "file") {
    url_.host = base_->host();
    url_.host_kind = base_->host_kind();
    ContinueFromBasePath(c, StartsWithWindowsDriveLetter(input_.substr(position_)));
  } else {
    Reconsume(&UrlParser::Path);
  }
  return true;
}

bool UrlParser::FileSlash(int c) {
  if (c == '/' || c == '\\') {
    state_ = &UrlParser::FileHost;
    return true;
  }
  if (base_ != nullptr && base_->scheme() == "file") {
    url_.host = base_->host();
    url_.host_kind = base_->host_kind();
    const std::string_view base_path = base_->pathname();
    if (!StartsWithWindowsDriveLetter(input_.substr(position_)) &&
        IsNormalizedDriveSegment(base_path)) {
      url_.path.append(base_path.substr(0, 3));
    }
  }
  Reconsume(&UrlParser::Path);
  return true;
}

bool UrlParser::FileHost(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_.push_back(static_cast<char>(c));
    return true;
  }
  if (IsWindowsDriveLetter(buffer_)) {
    // "file://C:/x": the drive letter is the first path segment, so the
    // buffer is handed on to the path state as it is.
    Reconsume(&UrlParser::Path);
    return true;
  }
  if (buffer_.empty()) {
    url_.host.clear();
    url_.host_kind = HostKind::kEmpty;
  } else {
    if (!ParseHostOfUrl(buffer_)) return Reject("invalid host");
    if (url_.host == "localhost") {
      url_.host.clear();
      url_.host_kind = HostKind::kEmpty;
    }
    buffer_.clear();
  }
  Reconsume(&UrlParser::PathStart);
  return true;
}

// ---- Path, query and fragment ----------------------------------------------

bool UrlParser::PathStart(int c) {
  if (url_.special) {
    state_ = &UrlParser::Path;
    if (c != '/' && c != '\\') --position_;
  } else if (c == '?') {
    StartQuery();
  } else if (c == '#') {
    StartFragment();
  } else if (c != kEof) {
    state_ = &UrlParser::Path;
    if (c != '/') --position_;
  }
  return true;
}

bool UrlParser::Path(int c) {
  const bool slash = c == '/' || (url_.special && c == '\\');
  if (!slash && c != kEof && c != '?' && c != '#') {
    if (InPercentEncodeSet(static_cast<uint8_t>(c), PercentEncodeSet::kPath)) {
      AppendPercentEncoded(buffer_, static_cast<uint8_t>(c), PercentEncodeSet::kPath);
      return true;
    }
    // "?" and "#" are in the path set; "/" and "\\" end the segment.
    AppendRun(buffer_, [this](uint8_t b) {
      return !InPercentEncodeSet(b, PercentEncodeSet::kPath) && b != '/' &&
             !(url_.special && b == '\\');
    });
    return true;
  }
  if (IsDoubleDotSegment(buffer_)) {
    ShortenPath();
    if (!slash) url_.path.push_back('/');
  } else if (IsSingleDotSegment(buffer_)) {
    if (!slash) url_.path.push_back('/');
  } else {
    if (url_.scheme == "file" && url_.path.empty() && IsWindowsDriveLetter(buffer_)) {
      buffer_[1] = ':';
    }
    url_.path.push_back('/');
    url_.path += buffer_;
  }
  buffer_.clear();
  if (c == '?') {
    StartQuery();
  } else if (c == '#') {
    StartFragment();
  }
  return true;
}

void UrlParser::ShortenPath() {
  if (url_.scheme == "file" && url_.path.size() == 3 && IsNormalizedDriveSegment(url_.path)) {
    return;
  }
  const size_t slash = url_.path.rfind('/');
  if (slash != std::string::npos) url_.path.resize(slash);
}

bool UrlParser::OpaquePath(int c) {
  if (c == '?') {
    StartQuery();
  } else if (c == '#') {
    StartFragment();
  } else if (c == ' ') {
    // A space right before the query or fragment is escaped so that the
    // path cannot lose it when re-parsed.
    const int next = At(position_ + 1);
    url_.path += next == '?' || next == '#' ? "%20" : " ";
  } else if (c != kEof) {
    AppendPercentEncoded(url_.path, static_cast<uint8_t>(c), PercentEncodeSet::kC0Control);
  }
  return true;
}

bool UrlParser::Query(int c) {
  if (c == '#') {
    StartFragment();
  } else if (c != kEof) {
    const PercentEncodeSet set =
        url_.special ? PercentEncodeSet::kSpecialQuery : PercentEncodeSet::kQuery;
    // "#" is in both query sets, so a run stops before it.
    if (!InPercentEncodeSet(static_cast<uint8_t>(c), set)) {
      AppendRun(*url_.query, [set](uint8_t b) { return !InPercentEncodeSet(b, set); });
    } else {
      AppendPercentEncoded(*url_.query, static_cast<uint8_t>(c), set);
    }
  }
  return true;
}

bool UrlParser::Fragment(int c) {
  if (c == kEof) return true;
  if (!InPercentEncodeSet(static_cast<uint8_t>(c), PercentEncodeSet::kFragment)) {
    AppendRun(*url_.fragment,
              [](uint8_t b) { return !InPercentEncodeSet(b, PercentEncodeSet::kFragment); });
  } else {
    AppendPercentEncoded(*url_.fragment, static_cast<uint8_t>(c), PercentEncodeSet::kFragment);
  }
  return true;
}

// ---- Writing the record out ------------------------------------------------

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
  return UrlParser(input, base).Run();
}

}  // namespace pavo
