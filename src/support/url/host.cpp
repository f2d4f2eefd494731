#include "support/url/host.h"

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>

#include "support/text/ascii.h"
#include "support/text/utf8.h"
#include "support/url/percent_encoding.h"
#include "support/url/url_internal.h"

namespace pavo::url_internal {
namespace {

// ---- IPv4 -------------------------------------------------------------------

// Parses one dotted part: decimal, "0x" hex or "0" octal. Values that do not
// fit 32 bits saturate just above, which every caller rejects.
std::optional<uint64_t> ParseIpv4Number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  int radix = 10;
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    radix = 16;
  } else if (s.size() >= 2 && s[0] == '0') {
    s.remove_prefix(1);
    radix = 8;
  }
  constexpr uint64_t kCap = uint64_t{1} << 40;
  uint64_t value = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    int digit;
    if (radix == 16 && IsAsciiHexDigit(c)) {
      digit = HexDigitValue(c);
    } else if (IsAsciiDigit(c) && c - '0' < radix) {
      digit = c - '0';
    } else {
      return std::nullopt;
    }
    value = value * radix + digit;
    if (value > kCap) value = kCap;
  }
  return value;
}

// Splits a host into its last dotted part, ignoring one trailing dot.
std::string_view LastIpv4Part(std::string_view host, bool* single_empty) {
  *single_empty = false;
  if (!host.empty() && host.back() == '.') {
    if (host.size() == 1) {
      *single_empty = true;
      return {};
    }
    host.remove_suffix(1);
  }
  const size_t dot = host.rfind('.');
  return dot == std::string_view::npos ? host : host.substr(dot + 1);
}

// A domain whose last label is a number must be an IPv4 address.
bool EndsInNumber(std::string_view host) {
  bool single_empty;
  const std::string_view last = LastIpv4Part(host, &single_empty);
  if (single_empty) return false;
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && IsAsciiDigit(static_cast<unsigned char>(c));
    if (all_digits) return true;
  }
  return ParseIpv4Number(last).has_value();
}

std::optional<uint32_t> ParseIpv4(std::string_view host) {
  if (!host.empty() && host.back() == '.' && host.size() > 1) host.remove_suffix(1);
  std::array<uint64_t, 4> numbers{};
  size_t count = 0;
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    const std::string_view part =
        host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (count == numbers.size()) return std::nullopt;
    const std::optional<uint64_t> number = ParseIpv4Number(part);
    if (!number) return std::nullopt;
    numbers[count++] = *number;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  for (size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const uint64_t last = numbers[count - 1];
  if (last >= (uint64_t{1} << (8 * (5 - count)))) return std::nullopt;
  uint64_t address = last;
  for (size_t i = 0; i + 1 < count; ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<uint32_t>(address);
}

void SerializeIpv4(uint32_t address, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out.push_back('.');
  }
}

// ---- IPv6 -------------------------------------------------------------------

using Ipv6Address = std::array<uint16_t, 8>;

std::optional<Ipv6Address> ParseIpv6(std::string_view input) {
  Ipv6Address address{};
  size_t piece = 0;
  std::optional<size_t> compress;
  size_t p = 0;
  const size_t n = input.size();
  auto at = [&](size_t i) -> int { return i < n ? static_cast<unsigned char>(input[i]) : kEof; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != kEof) {
    if (piece == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++piece;
      continue;
    }
    uint32_t value = 0;
    size_t length = 0;
    while (length < 4 && IsAsciiHexDigit(at(p))) {
      value = value * 16 + HexDigitValue(at(p));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      p -= length;
      if (piece > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(p) != kEof) {
        std::optional<uint32_t> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) {
            ++p;
          } else {
            return std::nullopt;
          }
        }
        if (!IsAsciiDigit(at(p))) return std::nullopt;
        while (IsAsciiDigit(at(p))) {
          const uint32_t number = at(p) - '0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;
          } else {
            *ipv4_piece = *ipv4_piece * 10 + number;
          }
          if (*ipv4_piece > 255) return std::nullopt;
          ++p;
        }
        address[piece] = static_cast<uint16_t>(address[piece] * 0x100 + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':') {
      ++p;
      if (at(p) == kEof) return std::nullopt;
    } else if (at(p) != kEof) {
      return std::nullopt;
    }
    address[piece++] = static_cast<uint16_t>(value);
  }
  if (compress) {
    size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return std::nullopt;
  }
  return address;
}

void SerializeIpv6(const Ipv6Address& address, std::string& out) {
  // Compress the first longest run of two or more zero pieces.
  std::optional<size_t> compress;
  size_t best = 1;
  for (size_t i = 0; i < 8;) {
    size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) ++run;
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('[');
  bool ignore_zero = false;
  for (size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const int nibble = (address[i] >> shift) & 0xF;
      if (nibble != 0 || started || shift == 0) {
        out.push_back(kHex[nibble]);
        started = true;
      }
    }
    if (i != 7) out.push_back(':');
  }
  out.push_back(']');
}

// ---- Domains ----------------------------------------------------------------

bool IsForbiddenHostCodePoint(int c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|': return true;
    default: return false;
  }
}

bool IsForbiddenDomainCodePoint(int c) {
  return IsForbiddenHostCodePoint(c) || (c >= 0 && c <= 0x1F) || c == '%' || c == 0x7F;
}

// Code points of a non-ASCII domain, decoded from valid UTF-8.
std::u32string DecodeCodePoints(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const Utf8Unit unit = DecodeUtf8Unit(utf8, i);
    out.push_back(unit.code_point);
    i += unit.length;
  }
  return out;
}

void AppendUtf8(std::u32string_view code_points, std::string& out) {
  for (char32_t cp : code_points) pavo::AppendUtf8(cp, out);
}

constexpr char32_t kIgnored = 0xFFFFFFFF;
constexpr char32_t kDisallowed = 0xFFFFFFFE;

// A small part of the IDNA mapping: case folding of the common alphabets,
// width and math-style variants of ASCII, dot variants, invisible characters
// and the code points that can never be part of a domain. Other code points
// pass unchanged.
char32_t MapDomainCodePoint(char32_t c) {
  if (c < 0x80) return static_cast<char32_t>(ToAsciiLower(static_cast<int>(c)));
  if (c < 0xA0) return kDisallowed;          // C1 controls
  if (c == 0xA0 || c == 0x3000) return ' ';  // rejected later as forbidden
  if (c == 0xAD || c == 0x34F || c == 0x200B || c == 0x2060 || c == 0xFEFF ||
      (c >= 0x180B && c <= 0x180D) || (c >= 0xFE00 && c <= 0xFE0F) ||
      (c >= 0xE0100 && c <= 0xE01EF)) {
    return kIgnored;
  }
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF01 && c <= 0xFF5E) return MapDomainCodePoint(c - 0xFEE0);
  if (c == 0x3002 || c == 0xFF0E || c == 0xFF61) return '.';
  if (c >= 0x1D400 && c <= 0x1D6A3) return 'a' + (c - 0x1D400) % 52 % 26;
  // Joiners need context checks this mapping does not make, so refuse them.
  if ((c >= 0x200C && c <= 0x200F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
      (c >= 0x2061 && c <= 0x206F) || (c >= 0xD800 && c <= 0xF8FF) ||
      (c >= 0xFDD0 && c <= 0xFDEF) || (c >= 0xFFF9 && c <= 0xFFFD) || (c & 0xFFFE) == 0xFFFE ||
      c >= 0xE0000) {
    return kDisallowed;
  }
  return c;
}

// Punycode (RFC 3492).
constexpr uint32_t kBase = 36;
constexpr uint32_t kTMin = 1;
constexpr uint32_t kTMax = 26;

uint32_t AdaptBias(uint32_t delta, uint32_t points, bool first) {
  delta = first ? delta / 700 : delta / 2;
  delta += delta / points;
  uint32_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + 38);
}

uint32_t Threshold(uint32_t k, uint32_t bias) {
  if (k <= bias) return kTMin;
  if (k >= bias + kTMax) return kTMax;
  return k - bias;
}

char PunycodeDigit(uint32_t d) { return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26)); }

// Punycode coding costs time quadratic in a label's length (decoding inserts
// each code point into the middle of the output, encoding scans the label
// once per code point), and a host can be megabytes long. DNS labels are at
// most 63 bytes, so labels whose Punycode is longer than this name no host:
// they are refused both ways, before any work, which also keeps every
// serialised host parsable again.
constexpr size_t kMaxPunycodeLength = 256;

bool PunycodeEncode(std::u32string_view input, std::string& out) {
  uint32_t basic = 0;
  for (char32_t c : input) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++basic;
    }
  }
  if (basic > 0) out.push_back('-');
  uint32_t n = 0x80;
  uint32_t delta = 0;
  uint32_t bias = 72;
  for (uint32_t handled = basic; handled < input.size();) {
    char32_t m = 0x10FFFF;
    for (char32_t c : input) {
      if (c >= n && c < m) m = c;
    }
    const uint64_t step = uint64_t{m - n} * (handled + 1);
    if (step > UINT32_MAX - delta) return false;
    delta += static_cast<uint32_t>(step);
    n = m;
    for (char32_t c : input) {
      if (c < n && ++delta == 0) return false;
      if (c != n) continue;
      uint32_t q = delta;
      for (uint32_t k = kBase;; k += kBase) {
        const uint32_t t = Threshold(k, bias);
        if (q < t) break;
        out.push_back(PunycodeDigit(t + (q - t) % (kBase - t)));
        q = (q - t) / (kBase - t);
      }
      out.push_back(PunycodeDigit(q));
      bias = AdaptBias(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return true;
}

std::optional<std::u32string> PunycodeDecode(std::string_view input) {
  if (input.size() > kMaxPunycodeLength) return std::nullopt;
  std::u32string out;
  const size_t dash = input.rfind('-');
  size_t in = 0;
  if (dash != std::string_view::npos) {
    for (size_t i = 0; i < dash; ++i) out.push_back(static_cast<unsigned char>(input[i]));
    in = dash + 1;
  }
  uint32_t n = 0x80;
  uint32_t i = 0;
  uint32_t bias = 72;
  while (in < input.size()) {
    const uint32_t old_i = i;
    uint32_t w = 1;
    for (uint32_t k = kBase;; k += kBase) {
      if (in >= input.size()) return std::nullopt;
      const int c = ToAsciiLower(static_cast<unsigned char>(input[in++]));
      uint32_t digit;
      if (IsAsciiLower(c)) {
        digit = c - 'a';
      } else if (IsAsciiDigit(c)) {
        digit = c - '0' + 26;
      } else {
        return std::nullopt;
      }
      if (digit > (UINT32_MAX - i) / w) return std::nullopt;
      i += digit * w;
      const uint32_t t = Threshold(k, bias);
      if (digit < t) break;
      if (w > UINT32_MAX / (kBase - t)) return std::nullopt;
      w *= kBase - t;
    }
    const auto points = static_cast<uint32_t>(out.size() + 1);
    bias = AdaptBias(i - old_i, points, old_i == 0);
    if (i / points > 0x10FFFF - n) return std::nullopt;
    n += i / points;
    i %= points;
    if (n < 0x80 || (n >= 0xD800 && n <= 0xDFFF)) return std::nullopt;
    out.insert(out.begin() + i, static_cast<char32_t>(n));
    ++i;
  }
  return out;
}

bool HasAcePrefix(std::string_view label) {
  return label.size() >= 4 && EqualsIgnoreAsciiCase(label.substr(0, 4), "xn--");
}

// Checks an "xn--" label: its Punycode must decode to code points that need
// no mapping, and it must really encode something non-ASCII.
bool IsValidAceLabel(std::string_view label) {
  const std::optional<std::u32string> decoded = PunycodeDecode(label.substr(4));
  if (!decoded) return false;
  if (decoded->empty()) return true;
  bool any_non_ascii = false;
  for (char32_t c : *decoded) {
    if (MapDomainCodePoint(c) != c) return false;
    any_non_ascii = any_non_ascii || c >= 0x80;
  }
  return any_non_ascii;
}

// Domain to ASCII for a domain that is not plain lowercase-able ASCII.
bool InternationalDomainToAscii(std::string_view domain, std::string& out) {
  std::u32string mapped;
  for (char32_t c : DecodeCodePoints(domain)) {
    const char32_t m = MapDomainCodePoint(c);
    if (m == kDisallowed) return false;
    if (m != kIgnored) mapped.push_back(m);
  }
  std::u32string_view rest = mapped;
  while (true) {
    const size_t dot = rest.find(U'.');
    const std::u32string_view label = rest.substr(0, dot);
    bool ascii = true;
    for (char32_t c : label) ascii = ascii && c < 0x80;
    if (ascii) {
      const size_t start = out.size();
      AppendUtf8(label, out);
      if (HasAcePrefix(std::string_view(out).substr(start)) &&
          !IsValidAceLabel(std::string_view(out).substr(start))) {
        return false;
      }
    } else {
      if (label.size() > kMaxPunycodeLength) return false;
      out += "xn--";
      const size_t start = out.size();
      if (!PunycodeEncode(label, out) || out.size() - start > kMaxPunycodeLength) return false;
    }
    if (dot == std::u32string_view::npos) break;
    out.push_back('.');
    rest.remove_prefix(dot + 1);
  }
  return true;
}

bool DomainToAscii(std::string_view domain, std::string& out) {
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<uint8_t>(c) < 0x80;
  bool needs_idna = !ascii;
  if (ascii) {
    for (size_t start = 0; start <= domain.size();) {
      size_t dot = domain.find('.', start);
      if (dot == std::string_view::npos) dot = domain.size();
      needs_idna = needs_idna || HasAcePrefix(domain.substr(start, dot - start));
      start = dot + 1;
    }
  }
  if (needs_idna) {
    if (!InternationalDomainToAscii(domain, out)) return false;
  } else {
    for (char c : domain) out.push_back(ToAsciiLower(static_cast<unsigned char>(c)));
  }
  if (out.empty()) return false;
  for (char c : out) {
    if (IsForbiddenDomainCodePoint(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Parses `input` as a host; writes its serialisation to `out`.

}  // namespace

std::optional<HostKind> ParseHost(std::string_view input, bool not_special, std::string& out) {
  if (!input.empty() && input.front() == '[') {
    if (input.back() != ']' || input.size() < 2) return std::nullopt;
    const std::optional<Ipv6Address> address = ParseIpv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    SerializeIpv6(*address, out);
    return HostKind::kIpv6;
  }
  if (not_special) {
    for (char c : input) {
      if (IsForbiddenHostCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
    }
    AppendPercentEncoded(out, input, PercentEncodeSet::kC0Control);
    return input.empty() ? HostKind::kEmpty : HostKind::kOpaque;
  }
  std::string decoded;
  const bool has_escape = input.find('%') != std::string_view::npos;
  if (has_escape) decoded = PercentDecode(input);
  const std::string_view domain = has_escape ? std::string_view(decoded) : input;
  // Invalid UTF-8 would decode to U+FFFD, which no domain may contain.
  if (!IsValidUtf8(domain)) return std::nullopt;
  std::string ascii;
  if (!DomainToAscii(domain, ascii)) return std::nullopt;
  if (EndsInNumber(ascii)) {
    const std::optional<uint32_t> address = ParseIpv4(ascii);
    if (!address) return std::nullopt;
    SerializeIpv4(*address, out);
    return HostKind::kIpv4;
  }
  out += ascii;
  return HostKind::kDomain;
}

}  // namespace pavo::url_internal
