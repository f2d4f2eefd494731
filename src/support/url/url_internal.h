// Pieces the URL parser's files share (url.cpp, host.cpp): the end-of-input
// mark of the parser's reading position and the percent-encode sets.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pavo::url_internal {

inline constexpr int kEof = -1;

enum EncodeSet : uint8_t {
  kC0ControlSet = 1 << 0,
  kFragmentSet = 1 << 1,
  kQuerySet = 1 << 2,
  kSpecialQuerySet = 1 << 3,
  kPathSet = 1 << 4,
  kUserinfoSet = 1 << 5,
};

constexpr std::array<uint8_t, 256> MakeEncodeTable() {
  std::array<uint8_t, 256> table{};
  auto add = [&table](std::string_view chars, uint8_t sets) {
    for (char c : chars) table[static_cast<uint8_t>(c)] |= sets;
  };
  constexpr uint8_t kAll =
      kC0ControlSet | kFragmentSet | kQuerySet | kSpecialQuerySet | kPathSet | kUserinfoSet;
  for (int c = 0; c < 0x20; ++c) table[c] = kAll;
  for (int c = 0x7F; c < 0x100; ++c) table[c] = kAll;
  // Each set below contains the ones before it, except that fragment and
  // query branch off the C0-control set separately.
  add(" \"<>`", kFragmentSet);
  add(" \"#<>", kQuerySet | kSpecialQuerySet | kPathSet | kUserinfoSet);
  add("'", kSpecialQuerySet);
  add("?^`{}", kPathSet | kUserinfoSet);
  add("/:;=@[\\]|", kUserinfoSet);
  return table;
}
inline constexpr std::array<uint8_t, 256> kEncodeTable = MakeEncodeTable();

inline void AppendEncoded(std::string& out, int c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto b = static_cast<uint8_t>(c);
  if (kEncodeTable[b] & set) {
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
  } else {
    out.push_back(static_cast<char>(b));
  }
}

inline void AppendEncoded(std::string& out, std::string_view text, EncodeSet set) {
  for (char c : text) AppendEncoded(out, static_cast<uint8_t>(c), set);
}

}  // namespace pavo::url_internal
