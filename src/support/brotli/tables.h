// The constant tables of the Brotli format (RFC 7932) that a decoder looks
// up: length and block-count codes, literal context lookup tables, the shape
// of the static dictionary and the 121 word transforms. The dictionary bytes
// themselves are generated at build time (tools/brotli_dictionary_dump.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace pavo::brotli {

// A code that stands for base + (extra_bits read from the stream).
struct RangeCode {
  std::uint32_t base;
  std::uint8_t extra_bits;
};

inline constexpr std::array<RangeCode, 24> kInsertLengthCodes = {{
    {0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},     {5, 0},     {6, 1},     {8, 1},
    {10, 2},  {14, 2},  {18, 3},  {26, 3},  {34, 4},    {50, 4},    {66, 5},    {98, 5},
    {130, 6}, {194, 7}, {322, 8}, {578, 9}, {1090, 10}, {2114, 12}, {6210, 14}, {22594, 24},
}};

inline constexpr std::array<RangeCode, 24> kCopyLengthCodes = {{
    {2, 0},  {3, 0},   {4, 0},   {5, 0},   {6, 0},   {7, 0},   {8, 0},     {9, 0},
    {10, 1}, {12, 1},  {14, 2},  {18, 2},  {22, 3},  {30, 3},  {38, 4},    {54, 4},
    {70, 5}, {102, 5}, {134, 6}, {198, 7}, {326, 8}, {582, 9}, {1094, 10}, {2118, 24},
}};

inline constexpr std::array<RangeCode, 26> kBlockCountCodes = {{
    {1, 2},     {5, 2},     {9, 2},     {13, 2},    {17, 3},     {25, 3},  {33, 3},
    {41, 3},    {49, 4},    {65, 4},    {81, 4},    {97, 4},     {113, 5}, {145, 5},
    {177, 5},   {209, 5},   {241, 6},   {305, 6},   {369, 7},    {497, 8}, {753, 9},
    {1265, 10}, {2289, 11}, {4337, 12}, {8433, 13}, {16625, 24},
}};

// Literal context lookup tables for the UTF8 and Signed context modes.
extern const std::array<std::uint8_t, 256> kContextLut0;
extern const std::array<std::uint8_t, 256> kContextLut1;
extern const std::array<std::uint8_t, 256> kContextLut2;

// Static dictionary: log2 of the number of words of each length (0..24).
inline constexpr std::array<std::uint8_t, 25> kDictionaryWordBits = {
    0, 0, 0, 0, 10, 10, 11, 11, 10, 10, 10, 10, 10, 9, 9, 8, 7, 7, 8, 7, 7, 6, 6, 5, 5};
inline constexpr std::size_t kMinDictionaryWordLength = 4;
inline constexpr std::size_t kMaxDictionaryWordLength = 24;

// Byte offset of the first word of each length in the dictionary, and past
// the last word (index 25): the dictionary's size.
inline constexpr std::array<std::uint32_t, 26> kDictionaryOffsets = [] {
  std::array<std::uint32_t, 26> offsets{};
  for (std::size_t length = 0; length < 25; ++length) {
    std::uint32_t words = length < kMinDictionaryWordLength ? 0 : 1u << kDictionaryWordBits[length];
    offsets[length + 1] = offsets[length] + static_cast<std::uint32_t>(length) * words;
  }
  return offsets;
}();
inline constexpr std::size_t kDictionarySize = kDictionaryOffsets[25];
static_assert(kDictionarySize == 122784);

// The elementary transforms: identity, upper-casing the first or every
// character, and omitting 1..9 bytes from the front or the back.
enum class WordTransformKind : std::uint8_t {
  kIdentity = 0,
  kFermentFirst = 1,
  kFermentAll = 2,
  kOmitFirst1 = 3,  // ... kOmitFirst9 = 11
  kOmitLast1 = 12,  // ... kOmitLast9 = 20
};

struct WordTransform {
  std::string_view prefix;
  std::uint8_t kind;  // a WordTransformKind value; OmitFirst/OmitLast carry their count
  std::string_view suffix;
};

inline constexpr std::size_t kWordTransformCount = 121;
std::span<const WordTransform, kWordTransformCount> WordTransforms();

}  // namespace pavo::brotli
