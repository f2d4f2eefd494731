// Percent-encoding and -decoding as the web platform does them, plus the
// URI-component encoding pages use to put a command or a file path into a
// URL. Used by the URL parser, URL Pattern's canonicalisation, the invoke
// endpoint and the asset protocol.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// IsValidUtf8 and ReplaceInvalidUtf8, which callers of this header use.
#include "support/text/utf8.h"

namespace pavo {

// The bytes each URL component writes as "%XX". Every set holds the C0
// controls and all bytes above "~"; the fragment and query sets add a few
// characters each, and each set after them holds the one before.
enum class PercentEncodeSet : std::uint8_t {
  kC0Control = 1 << 0,
  kFragment = 1 << 1,
  kQuery = 1 << 2,
  kSpecialQuery = 1 << 3,
  kPath = 1 << 4,
  kUserinfo = 1 << 5,
};

namespace percent_encoding_detail {

constexpr std::uint8_t Bits(PercentEncodeSet set) { return static_cast<std::uint8_t>(set); }

constexpr std::array<std::uint8_t, 256> MakeEncodeTable() {
  using enum PercentEncodeSet;
  std::array<std::uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, std::uint8_t sets) {
    for (char c : chars) table[static_cast<std::uint8_t>(c)] |= sets;
  };
  constexpr std::uint8_t kAll = Bits(kC0Control) | Bits(kFragment) | Bits(kQuery) |
                                Bits(kSpecialQuery) | Bits(kPath) | Bits(kUserinfo);
  for (int c = 0; c < 0x20; ++c) table[c] = kAll;
  for (int c = 0x7F; c < 0x100; ++c) table[c] = kAll;
  add(" \"<>`", Bits(kFragment));
  add(" \"#<>", Bits(kQuery) | Bits(kSpecialQuery) | Bits(kPath) | Bits(kUserinfo));
  add("'", Bits(kSpecialQuery));
  add("?^`{}", Bits(kPath) | Bits(kUserinfo));
  add("/:;=@[\\]|", Bits(kUserinfo));
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kEncodeTable = MakeEncodeTable();

inline void AppendEscape(std::string& out, std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0xF]);
}

}  // namespace percent_encoding_detail

// Whether `set` holds `byte`, that is, whether it is written as "%XX".
inline bool InPercentEncodeSet(std::uint8_t byte, PercentEncodeSet set) {
  using namespace percent_encoding_detail;
  return (kEncodeTable[byte] & Bits(set)) != 0;
}

// Appends `byte`, as "%XX" (uppercase hex) when `set` holds it. Inline: the
// URL parser calls it for every byte it reads.
inline void AppendPercentEncoded(std::string& out, std::uint8_t byte, PercentEncodeSet set) {
  if (InPercentEncodeSet(byte, set)) {
    percent_encoding_detail::AppendEscape(out, byte);
  } else {
    out.push_back(static_cast<char>(byte));
  }
}

inline void AppendPercentEncoded(std::string& out, std::string_view text, PercentEncodeSet set) {
  for (char c : text) AppendPercentEncoded(out, static_cast<std::uint8_t>(c), set);
}

std::string PercentEncode(std::string_view text, PercentEncodeSet set);

// Decodes every "%XX" (two hex digits) into its byte. A "%" that is not
// followed by two hex digits stays as it is. The result may be any bytes.
std::string PercentDecode(std::string_view text);

// PercentDecode, then ReplaceInvalidUtf8: the text of a decoded URL part.
std::string PercentDecodeToUtf8(std::string_view text);

// What JavaScript's encodeURIComponent gives for the same UTF-8 text: every
// byte but A-Z a-z 0-9 - _ . ! ~ * ' ( ) becomes "%XX" (uppercase). Bytes are
// encoded as they are; invalid UTF-8 is not repaired first.
std::string EncodeUriComponent(std::string_view text);

}  // namespace pavo
