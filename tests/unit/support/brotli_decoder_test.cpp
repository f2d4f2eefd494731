// Our Brotli decoder: the RFC's tables, hand-made streams for each rule,
// every word transform, fixed streams that must decode in every build, and,
// where the build machine's Brotli library is at hand (not in the cross
// build), agreement with its encoder and decoder over many settings.
#include "support/brotli/decoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_table.h"
#include "support/brotli/brotli.h"
#include "support/brotli/tables.h"
#include "support/embedded_file.h"
#include "support/zlib/checksum.h"
#include "source_tree.h"

#if __has_include(<brotli/encode.h>)
#include <brotli/encode.h>
#define PAVO_TEST_BROTLI_LIBRARY 1
#endif

namespace pavo::generated {
// The fixed extent makes the dictionary's size part of the type, so a table of any other length
// cannot be returned without an explicit conversion.
std::span<const std::uint8_t, 122784> BrotliDictionary();
std::span<const EmbeddedFile> DistAssets();
}  // namespace pavo::generated

namespace pavo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Binds the decoder under test to the full dictionary, so a test gives only the stream and, where
// it matters, an output limit. An empty optional means that the stream was refused; an empty
// vector is a valid stream that holds no bytes.
std::optional<Bytes> Decode(std::span<const std::uint8_t> stream,
                            std::size_t max_output = kBrotliDefaultMaxOutput) {
  return DecodeBrotli(stream, generated::BrotliDictionary(), max_output);
}

Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Reads two digits per byte. The bound is written as i + 1 < size so that empty text gives no
// bytes without unsigned wrap-around; a lone last digit is dropped.
Bytes FromHex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TEST(BrotliTables, MatchTheChecksumsPublishedWithTheFormat) {
  EXPECT_EQ(Crc32(brotli::kContextLut0), 0x8e91efb7u);
  EXPECT_EQ(Crc32(brotli::kContextLut1), 0xd01a32f4u);
  EXPECT_EQ(Crc32(brotli::kContextLut2), 0x0dd7a0d6u);

  // Each transform as prefix, NUL, kind, suffix, NUL.
  Bytes transforms;
  // The NULs keep neighbouring texts apart, so moving a letter from a suffix to the next prefix
  // changes the checksum. Three bytes per transform are framing and kind: 363 of the 648 bytes for
  // 121 transforms, the rest is text.
  for (const brotli::WordTransform& t : brotli::WordTransforms()) {
    transforms.insert(transforms.end(), t.prefix.begin(), t.prefix.end());
    transforms.push_back(0);
    transforms.push_back(t.kind);
    transforms.insert(transforms.end(), t.suffix.begin(), t.suffix.end());
    transforms.push_back(0);
  }
  EXPECT_EQ(transforms.size(), 648u);
  EXPECT_EQ(Crc32(transforms), 0x3d965f81u);

  EXPECT_EQ(Crc32(generated::BrotliDictionary()), 0x5136cb04u);
}

// Writes fields least significant bit first, as the format packs them.
class BitWriter {
 public:
  // Appends the low `bits` bits of `value`, and nothing when `bits` is 0, which callers rely on
  // for codes without extra bits. Put(0, 1) followed by LastEmpty() writes the bits 0, 1, 1 from
  // the bottom up and gives the byte 0x06, the shortest stream in the cases below.
  BitWriter& Put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      // A new zero byte is needed exactly when the bits so far fill whole bytes, which also covers
      // the very first bit.
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (used_ % 8));
      ++used_;
    }
    return *this;
  }
  // The skipped bits stay zero because each byte starts as zero; the format demands that of fill
  // bits. Does nothing if the position is already on a byte boundary.
  BitWriter& PadToByte() {
    used_ = bytes_.size() * 8;
    return *this;
  }
  // Raw data starts on a byte boundary in the format, hence the padding first. Inside this class
  // the name hides the alias Bytes, so the members below spell out the vector type.
  BitWriter& Bytes(std::string_view text) {
    PadToByte();
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    used_ = bytes_.size() * 8;
    return *this;
  }
  // Sets ISLAST and ISLASTEMPTY, which end a stream. Whatever is left of the final byte remains
  // zero.
  BitWriter& LastEmpty() { return Put(1, 1).Put(1, 1); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  // Position of the next bit, counted from the start of the stream. It never passes bytes_.size()
  // * 8, and Put relies on this to find the current byte at the back.
  std::size_t used_ = 0;
};

// The header of a compressed, not-last meta-block of `length` bytes with one
// block type per category, no context maps, NPOSTFIX = NDIRECT = 0 and
// one-symbol prefix codes (which cost no bits in the data that follows).
BitWriter& CompressedHeader(BitWriter& out, std::uint32_t length, std::uint8_t literal,
                            std::uint32_t command, std::uint32_t distance_symbol) {
  // MNIBBLES = 0 stands for four nibbles, so the length less one must fit 16 bits: `length` has to
  // be 1 to 65536. Zero would wrap and be written as 65536.
  out.Put(0, 1).Put(0, 2).Put(length - 1, 16).Put(0, 1);  // ISLAST, MNIBBLES, MLEN, ISUNCOMPRESSED
  out.Put(0, 1).Put(0, 1).Put(0, 1);                      // NBLTYPESL, NBLTYPESI, NBLTYPESD
  out.Put(0, 2).Put(0, 4).Put(0, 2);                      // NPOSTFIX, NDIRECT, context mode
  out.Put(0, 1).Put(0, 1);                                // NTREESL, NTREESD
  // Each of the three codes is a simple one: the marker 1, the symbol count less one, then the
  // symbol itself. The symbol's width follows from its alphabet: 8 bits for 256 literals, 10 for
  // 704 commands, 6 for the 64 distance symbols that exist when NPOSTFIX and NDIRECT are 0.
  out.Put(1, 2).Put(0, 2).Put(literal, 8);
  out.Put(1, 2).Put(0, 2).Put(command, 10);
  out.Put(1, 2).Put(0, 2).Put(distance_symbol, 6);
  return out;
}

// Insert-and-copy symbol with an explicit distance for insert-length code
// `insert` (0..7) and copy-length code `copy` (0..23).
std::uint32_t CommandSymbol(std::uint32_t insert, std::uint32_t copy) {
  // Each cell holds 64 symbols for eight insert codes by eight copy codes, so the copy code picks
  // the cell by its upper part and the place within it by its low three bits. Insert code 1 with
  // copy code 2 gives 128 + 8 + 2 = 138. Symbols below 128 are not used here, as they imply the
  // last distance and read no distance symbol.
  static constexpr std::uint32_t kCellForCopy[3] = {128, 192, 384};
  return kCellForCopy[copy / 8] + (insert << 3) + (copy % 8);
}

struct HandMadeCase {
  const char* name;
  std::vector<std::uint8_t> stream;
  // Empty if the stream must be refused; an empty string if it must decode to no bytes.
  std::optional<std::string> output;
};

std::vector<HandMadeCase> HandMadeCases() {
  std::vector<HandMadeCase> cases;
  cases.push_back({"empty stream, window 16", {0x06}, ""});
  // Same three bits as 0x06 with the top bit set as well. The bits after the last meta-block must
  // be zero, so this one is an error even though nothing needs them.
  cases.push_back({"empty stream, fill bits not zero", {0x86}, std::nullopt});
  cases.push_back({"window 17 (0000001)", BitWriter().Put(1, 7).LastEmpty().bytes(), ""});
  cases.push_back({"window pattern 0010001 is reserved",
                   BitWriter().Put(0x11, 7).LastEmpty().bytes(), std::nullopt});
  cases.push_back({"nothing at all", {}, std::nullopt});
  cases.push_back({"a byte after the last meta-block", {0x06, 0x00}, std::nullopt});
  // 0x0c is window 16, then a metadata block of length zero. That block is valid, but the stream
  // ends before any meta-block marked as last.
  cases.push_back({"no last meta-block", {0x0c}, std::nullopt});

  // Metadata: skipped, never part of the output.
  auto metadata = [](std::uint32_t size_bytes, std::uint32_t size_minus_one,
                     std::string_view data) {
    // The size field takes `size_bytes` bytes and holds the length less one, so (1, 2) announces
    // three bytes of data.
    BitWriter out;
    out.Put(0, 1).Put(0, 1).Put(3, 2).Put(0, 1);  // window, ISLAST, MNIBBLES = 0, reserved
    out.Put(size_bytes, 2).Put(size_minus_one, 8 * size_bytes);
    return out.Bytes(data).LastEmpty().bytes();
  };
  cases.push_back({"metadata block", metadata(1, 2, "xyz"), ""});
  // Four bytes are announced and three given, so the byte holding the end marker is consumed as
  // the fourth and no last meta-block remains.
  cases.push_back({"metadata cut short", metadata(1, 3, "xyz"), std::nullopt});
  // A length of three fits one byte; the format refuses the longer spelling, whose top byte is
  // zero.
  cases.push_back({"metadata length with a zero top byte", metadata(2, 2, "xyz"), std::nullopt});

  // Uncompressed meta-blocks, as in the RFC's trivial compressor.
  auto uncompressed = [](std::uint32_t nibbles_code, int nibbles, std::uint32_t length_minus_one,
                         std::uint32_t fill, std::string_view data) {
    // `nibbles_code` and `nibbles` must agree: code 0 means four nibbles, code 1 five. The header
    // then ends at bit 21 of the stream with ISUNCOMPRESSED, and `fill` sets the first of the
    // padding bits before the data.
    BitWriter out;
    out.Put(0, 1).Put(0, 1).Put(nibbles_code, 2).Put(length_minus_one, 4 * nibbles).Put(1, 1);
    out.Put(fill, 1);
    return out.Bytes(data).LastEmpty().bytes();
  };
  cases.push_back({"uncompressed block", uncompressed(0, 4, 2, 0, "abc"), "abc"});
  cases.push_back(
      {"uncompressed block, fill bit set", uncompressed(0, 4, 2, 1, "abc"), std::nullopt});
  cases.push_back({"uncompressed block cut short", uncompressed(0, 4, 3, 0, "abc"), std::nullopt});
  cases.push_back({"five nibbles, top one zero", uncompressed(1, 5, 2, 0, "abc"), std::nullopt});
  // The smallest length that needs a fifth nibble: 0x10000 is the length less one, so 65537 bytes
  // follow.
  cases.push_back({"five nibbles", uncompressed(1, 5, 0x10000, 0, std::string(0x10001, 'q')),
                   std::string(0x10001, 'q')});

  // One literal 'a', then a copy. Distance symbol 16 is distance 1 or 2
  // (one extra bit); symbol 0 is the last distance, 4 at the start.
  auto command = [](std::uint32_t length, std::uint32_t copy_code, std::uint32_t distance_symbol,
                    std::uint32_t distance_extra) {
    // Insert code 1 is one literal with no extra bits. Copy codes 0, 1 and 2 are lengths 2, 3 and
    // 4. All three prefix codes have a single symbol, so after the header the only data bit is the
    // extra bit of distance symbol 16.
    BitWriter out;
    out.Put(0, 1);  // window 16
    CompressedHeader(out, length, 'a', CommandSymbol(1, copy_code), distance_symbol);
    if (distance_symbol == 16) out.Put(distance_extra, 1);
    return out.LastEmpty().bytes();
  };
  // One literal and a copy of four from distance 1: the source runs into bytes the copy itself has
  // just written, so it must be done as if byte by byte.
  cases.push_back({"overlapping copy", command(5, 2, 16, 0), "aaaaa"});
  cases.push_back({"copy past the meta-block", command(3, 2, 16, 0), std::nullopt});
  // With one byte of output, distance 2 lies beyond it and names a dictionary word. The word's id
  // is 2 - 1 - 1 = 0: word 0 of length 4 under transform 0, "time".
  cases.push_back({"dictionary word past the output", command(5, 2, 16, 1), "atime"});
  cases.push_back({"dictionary word past the meta-block", command(4, 2, 16, 1), std::nullopt});
  // Dictionary words have 4 to 24 bytes, so a copy length of 3 with a distance beyond the output
  // has nothing to refer to.
  cases.push_back(
      {"three bytes beyond the output are no word", command(4, 1, 16, 1), std::nullopt});
  // Distance 4 with one byte of output gives id 4 - 1 - 1 = 2, the third word of length 4.
  cases.push_back({"last distance 4 names a word at first", command(5, 2, 0, 0), "alife"});
  // The meta-block is full after its one literal, so it ends there and the copy part of the
  // command is never carried out.
  cases.push_back({"literals only, the copy ignored", command(1, 2, 0, 0), "a"});

  // One literal from a two-symbol code; a simple code must not name a
  // symbol twice.
  auto two_literals = [](std::uint8_t first, std::uint8_t second) {
    // The header is written out here because CompressedHeader can only give the literals a
    // one-symbol code. The fields are the same: length 1, one block type per category, all
    // parameters zero and one tree each.
    BitWriter out;
    out.Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 16).Put(0, 1).Put(0, 3).Put(0, 8).Put(0, 2);
    out.Put(1, 2).Put(1, 2).Put(first, 8).Put(second, 8);
    out.Put(1, 2).Put(0, 2).Put(CommandSymbol(1, 0), 10);
    out.Put(1, 2).Put(0, 2).Put(16, 6);
    // The two symbols are sorted before codes are handed out, so bit 0 means 'a' even though the
    // stream lists 'b' first. A decoder that kept the listed order would return "b".
    out.Put(0, 1);  // the literal: code 0 is the smaller symbol
    return out.LastEmpty().bytes();
  };
  cases.push_back({"simple code of two symbols", two_literals('b', 'a'), "a"});
  cases.push_back({"simple code with a repeated symbol", two_literals('a', 'a'), std::nullopt});

  // Three literal block types, each with a context map row that picks a
  // one-literal code: 'a', 'b' or 'c'. Six literals in blocks of one, with
  // block type symbols 1 (next), 4 (type 2), 0 (previous), 0, 1 (wraps).
  {
    // Window 16, then a compressed meta-block that is not the last, with a length of 5 + 1 = 6.
    BitWriter out;
    out.Put(0, 1).Put(0, 1).Put(0, 2).Put(5, 16).Put(0, 1);
    // A count above one is coded as a 1 bit, three bits n and n extra bits, giving 1 + 2^n +
    // extra. Here that is 1 + 2 + 0 = 3.
    out.Put(1, 1).Put(1, 3).Put(0, 1);  // NBLTYPESL = 3
    // Block type code: symbols 0, 1, 2 and 4, two bits each.
    out.Put(1, 2).Put(3, 2).Put(0, 3).Put(1, 3).Put(2, 3).Put(4, 3).Put(0, 1);
    // One symbol again, so a count costs just the two extra bits of code 0, where 0 means a block
    // of one literal.
    out.Put(1, 2).Put(0, 2).Put(0, 5);            // counts: code 0, 1..4
    out.Put(0, 2);                                // first count 1
    out.Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 4);  // NBLTYPESI, NBLTYPESD, NPOSTFIX, NDIRECT
    out.Put(0, 2).Put(0, 2).Put(0, 2);            // context modes
    out.Put(1, 1).Put(1, 3).Put(0, 1);            // NTREESL = 3
    // The first bit switches off zero runs, which leaves an alphabet of three tree numbers at two
    // bits each. A simple code of three symbols has lengths 1, 2 and 2, hence the codes 0, 10 and
    // 11 written in the loops below.
    out.Put(0, 1).Put(1, 2).Put(2, 2).Put(0, 2).Put(1, 2).Put(2, 2);  // no runs; codes 0, 10, 11
    // Each literal block type has 64 contexts. Filling a whole row with one tree number makes the
    // literal depend on the block type alone, whatever bytes came before it.
    for (int i = 0; i < 64; ++i) out.Put(0, 1);
    for (int i = 0; i < 64; ++i) out.Put(1, 1).Put(0, 1);
    for (int i = 0; i < 64; ++i) out.Put(1, 1).Put(1, 1);
    out.Put(0, 1);  // no move-to-front
    out.Put(0, 1);  // NTREESD = 1
    for (char literal : {'a', 'b', 'c'}) {
      out.Put(1, 2).Put(0, 2).Put(static_cast<std::uint8_t>(literal), 8);
    }
    // Insert code 6 covers lengths 6 and 7 and so has one extra bit. The copy part is never
    // reached, as six literals fill the meta-block.
    out.Put(1, 2).Put(0, 2).Put(CommandSymbol(6, 0), 10);
    out.Put(1, 2).Put(0, 2).Put(16, 6);
    out.Put(0, 1);  // insert length 6
    // Block type codes (most significant bit first), each with count 1.
    for (std::uint32_t code : {1u, 3u, 0u, 0u, 1u}) {
      // Put writes the lowest bit first while prefix codes are read from their highest, so the two
      // bits go out separately. The zero that follows is the new block's count of one.
      out.Put(code >> 1, 1).Put(code & 1, 1).Put(0, 2);
    }
    // The types in turn are 0, 1, 2, 1, 2, 0: next, then type 2 by name, then twice back to the
    // one before the current, then 2 + 1 wrapping to 0. The first block needs no switch, so five
    // codes serve six literals.
    cases.push_back({"literal block switches", out.LastEmpty().bytes(), "abcbca"});
  }
  return cases;
}

TEST(BrotliDecoder, HandMadeStreams) {
  for (const HandMadeCase& c : HandMadeCases()) {
    SCOPED_TRACE(c.name);
    std::optional<Bytes> decoded = Decode(c.stream);
    // A fatal check, since the comparison below dereferences both optionals.
    ASSERT_EQ(decoded.has_value(), c.output.has_value());
    if (c.output) {
      EXPECT_EQ(*decoded, ToBytes(*c.output));
    }
  }
}

// A stream that is just one reference to dictionary word `index` of
// `length` bytes under transform `transform`, in a meta-block of `size`.
Bytes DictionaryReference(std::uint32_t length, std::uint32_t index, std::uint32_t transform,
                          std::uint32_t size) {
  // Finds the copy code whose range holds `length`. Length 12 ends at code 9, which covers 12 and
  // 13 with one extra bit. No word is longer than 24, so the search stays well within the 24 codes
  // that CommandSymbol accepts.
  std::uint32_t copy_code = 0;
  while (length >= brotli::kCopyLengthCodes[copy_code].base +
                       (1u << brotli::kCopyLengthCodes[copy_code].extra_bits)) {
    ++copy_code;
  }
  // Nothing precedes the word, so its distance is one more than its id.
  std::uint32_t distance = 1 + ((transform << brotli::kDictionaryWordBits[length]) | index);
  // Finds the distance symbol, less 16, whose range holds the distance. Each pair of symbols
  // shares one number of extra bits, which grows by one from pair to pair. The right-hand side is
  // the largest distance symbol `high` can express. For 9217, `high` = 21 reaches only 8188 and
  // `high` = 22 reaches 12284, so 22 is taken, with 12 extra bits.
  std::uint32_t high = 0;
  while (distance > ((2u + (high & 1)) << (1 + (high >> 1))) - 4 + (1u << (1 + (high >> 1)))) {
    ++high;
  }
  int extra_bits = 1 + static_cast<int>(high >> 1);
  // The smallest distance of the chosen symbol, from which the extra bits count up. In the example
  // it is 8189, so 9217 - 8189 = 1028 is written.
  std::uint32_t first = ((2u + (high & 1)) << extra_bits) - 4 + 1;

  BitWriter out;
  out.Put(0, 1);
  // The literal 0 is only there to fill the code; the insert length is zero, so none is read.
  // `size` must be at least 1, because the header stores it less one.
  CompressedHeader(out, size, 0, CommandSymbol(0, copy_code), 16 + high);
  // The order is fixed by the format: extra bits of the copy length come before those of the
  // distance.
  out.Put(length - brotli::kCopyLengthCodes[copy_code].base,
          brotli::kCopyLengthCodes[copy_code].extra_bits);
  out.Put(distance - first, extra_bits);
  return out.LastEmpty().bytes();
}

std::string DictionaryWord(std::uint32_t length, std::uint32_t index) {
  std::span<const std::uint8_t> dictionary = generated::BrotliDictionary();
  // Words of one length lie back to back without separators, so the index times the length leads
  // straight to the word.
  auto word = dictionary.subspan(brotli::kDictionaryOffsets[length] + index * length, length);
  return std::string(word.begin(), word.end());
}

// The first word of `length` whose first byte is in [low, high].
std::uint32_t FirstWordStartingWith(std::uint32_t length, std::uint8_t low, std::uint8_t high) {
  for (std::uint32_t index = 0; index < (1u << brotli::kDictionaryWordBits[length]); ++index) {
    auto first = static_cast<std::uint8_t>(DictionaryWord(length, index)[0]);
    if (first >= low && first <= high) return index;
  }
  // The test is marked as failed, but 0 is still a valid index, so the caller can go on without
  // reading outside the dictionary.
  ADD_FAILURE() << "no such word";
  return 0;
}

TEST(BrotliDecoder, WordTransformsByExample) {
  // Word 0 of length 4 is "time". Upper-casing a word that starts with a
  // 2-byte UTF-8 character flips a bit of its second byte; with a 3-byte
  // character, it flips two bits of the third.
  std::string word12 = DictionaryWord(12, 0);
  std::uint32_t two_byte = FirstWordStartingWith(6, 192, 223);
  std::string two_byte_upper = DictionaryWord(6, two_byte);
  // Only the second byte changes; the first byte of the character stays as it is.
  two_byte_upper[1] = static_cast<char>(two_byte_upper[1] ^ 32);
  std::uint32_t three_byte = FirstWordStartingWith(9, 224, 255);
  std::string three_byte_upper = DictionaryWord(9, three_byte);
  three_byte_upper[2] = static_cast<char>(three_byte_upper[2] ^ 5);
  struct Case {
    std::uint32_t length, index, transform;
    std::string output;
  };
  // The outputs show what each transform does. Transform 49 cuts the last letter of "time" and
  // appends "ing "; 26 leaves only the last letter; 54 and 64 drop nine letters from the front and
  // from the end of a 12-byte word.
  const Case kCases[] = {
      {4, 0, 0, "time"},
      {4, 0, 9, "Time"},
      {4, 0, 44, "TIME"},
      {4, 0, 49, "timing "},
      {4, 0, 73, " the time of the "},
      {4, 0, 26, "e"},
      {4, 0, 102, "\xc2\xa0time"},
      {12, 0, 54, word12.substr(9)},
      {12, 0, 64, word12.substr(0, 3)},
      {6, two_byte, 9, two_byte_upper},
      {9, three_byte, 9, three_byte_upper},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "transform " << c.transform << ", length " << c.length);
    // The meta-block's length is that of the transformed word, not of the dictionary word. A
    // smaller one would make the decoder refuse the stream.
    auto size = static_cast<std::uint32_t>(c.output.size());
    EXPECT_EQ(Decode(DictionaryReference(c.length, c.index, c.transform, size)), ToBytes(c.output));
  }
  // Transforms are numbered from 0 to 120, so this id is the first past the end of the table.
  EXPECT_EQ(Decode(DictionaryReference(4, 0, 121, 4)), std::nullopt);  // only 121 transforms
}

// Streams made by the build machine's encoder, kept here so that the cross
// build, which has no encoder, decodes them too.
const char kProse[] =
    "The quick decision to move the office was made in the spring of that year, and by the time "
    "the summer came, most of the people who worked there had found new homes near the river. It "
    "was not an easy change for everyone: some of them had lived in the old part of the city for "
    "their whole lives, and they said that the new place felt like it belonged to someone else. "
    "Still, the work went on, and the small team that ran the project learned to love the long "
    "walk along the water in the morning.";
const char kProseQuality11Window22[] =
    "1beb01808c93e58ad320a941c8a85c3a37afb7fb35121694420983c86d21f7bb"
    "87df60461323d98c86f4d11215644e3f9f4b0648d69028b25d2f0e7995bf4945"
    "06afecc6dfd414ff121cbdb955c4174a36387804bfd53d7dd5036177096b1516"
    "ea2cb1d9349da45972c93de480b830fa1ae9add7bcc5f6bc13eba6aec3cf2726"
    "a4288a8b58ead357aa062867e69747d49880a13178ef98ecbaea8c3359d490b7"
    "99d35a03b19cfa9f02e4328abfee077df8c9c3e55748e7220caecdf79d273e30"
    "5a108d01";

// The stream kept below was made from exactly this text, so a change to either loop needs a new
// stream as well.
std::string MarkupWithBinaryTail() {
  std::string text;
  for (int i = 0; i < 40; ++i) {
    text += "<li class=\"item-" + std::to_string(i * 7 % 13) + "\">Entry " + std::to_string(i * i) +
            "</li>\n";
  }
  // The sum is cut to its low byte: i = 7 gives 270, stored as 14. As 37 is odd, the 64 bytes all
  // differ, and many lie outside ASCII.
  for (int i = 0; i < 64; ++i) text += static_cast<char>(i * 37 + 11);
  return text;
}
const char kMarkupQuality9Window10[] =
    "a1902c0020ffb7bfeffc8c05d43eeee8cdac1c0ae0b4096028004301188a0dff"
    "d50dec331da667927caa43dd9a6e2678d9866b9459eaa678841ca1f839b1b165"
    "d7587ce223232f2547a575f00cc8fd7a63d3feebe4748da406103410f1062194"
    "00068905880a13bccb803c0939880861990c4895702f4433a075f306e91234c5"
    "3240e8744ac0c4a5bd118c08d9eaa820ca58415ca08611c133c02567ad122180"
    "0ae1045d14891e2a31c4acf5406c1f0f261dc6ab1ef1ae43dc150712ce5a485c"
    "8fb5be67a758022d670aa0dc423028da100c557e10c2fd73d01c76dac9bfcbb5"
    "21f91d8b573a38bca87be5569f4595f6ad3f1889d88ac1ad6753f784ea91dd37"
    "0bafe4baf1834f6bdfb4c6a9e31fbb80cc96d9b37fc7e09cf6854b990b";

struct FixedStream {
  const char* name;
  Bytes stream;
  Bytes output;
};

std::vector<FixedStream> FixedStreams() {
  return {
      {"prose, quality 11", FromHex(kProseQuality11Window22), ToBytes(kProse)},
      {"markup, quality 9, window 10", FromHex(kMarkupQuality9Window10),
       ToBytes(MarkupWithBinaryTail())},
  };
}

TEST(BrotliDecoder, FixedStreamsDecodeAndNoPrefixOrExtensionDoes) {
  for (const FixedStream& f : FixedStreams()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Decode(f.stream), f.output);
    // Starts at size 0, so the empty stream is among the prefixes. A decoder that handed back what
    // it had so far would fail here.
    for (std::size_t size = 0; size < f.stream.size(); ++size) {
      ASSERT_EQ(Decode(std::span(f.stream).first(size)), std::nullopt) << "cut to " << size;
    }
    // Zero is tried too: fill bits may only finish the last byte, and a whole extra byte is an
    // error even if it holds nothing but zeros.
    for (std::uint8_t extra : {0x00, 0x01, 0xff}) {
      Bytes longer = f.stream;
      longer.push_back(extra);
      EXPECT_EQ(Decode(longer), std::nullopt);
    }
  }
}

TEST(BrotliDecoder, OutputLimitAndDictionarySize) {
  Bytes stream = FromHex(kProseQuality11Window22);
  // Leaves out the terminating NUL of the array, which ToBytes does not include either.
  std::size_t size = sizeof kProse - 1;
  // The limit is inclusive: output of exactly `size` bytes passes, and one byte less is refused
  // rather than cut short.
  EXPECT_EQ(Decode(stream, size), ToBytes(kProse));
  EXPECT_EQ(Decode(stream, size - 1), std::nullopt);
  // The dictionary's size is known only at run time here, so a shortened one must lead to a
  // refusal and not to reads past its end.
  EXPECT_EQ(DecodeBrotli(stream, generated::BrotliDictionary().first(1000)), std::nullopt);
}

// Whatever the build's decoder, the compiled placeholder page comes out whole.
TEST(BrotliDecoder, CompiledPlaceholderPageDecodes) {
  // Goes through the asset table and compares with the file in the source tree, so this covers the
  // stored bytes and the decoding together.
  std::optional<Bytes> page = AssetTable::Compiled().Get("/index.html");
  ASSERT_TRUE(page.has_value());
  std::ifstream source(SourceTreePath("dist/index.html"), std::ios::binary);
  ASSERT_TRUE(source) << "cannot read dist/index.html";
  EXPECT_EQ(*page, Bytes(std::istreambuf_iterator<char>(source), {}));

  for (const EmbeddedFile& file : generated::DistAssets()) {
    SCOPED_TRACE(file.key);
    // Compares whole optionals, so the two must agree on accepting the file as well as on its
    // bytes.
    EXPECT_EQ(Decode(file.bytes), BrotliDecompress(file.bytes));
  }
}

#if defined(PAVO_TEST_BROTLI_LIBRARY)

struct EncoderDeleter {
  void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};

struct EncoderSettings {
  int quality;
  int window;
  BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
  int block_bits = 0;  // 0: the encoder chooses
  int postfix_bits = 0;
  int direct_codes = 0;
};

Bytes Compress(const Bytes& input, const EncoderSettings& settings) {
  // Null callbacks choose the library's default allocator. The parameters must all be set before
  // the first call that compresses, as the library takes no changes after that.
  std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
      BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY,
                            static_cast<std::uint32_t>(settings.quality));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN,
                            static_cast<std::uint32_t>(settings.window));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_MODE, settings.mode);
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGBLOCK,
                            static_cast<std::uint32_t>(settings.block_bits));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_NPOSTFIX,
                            static_cast<std::uint32_t>(settings.postfix_bits));
  BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_NDIRECT,
                            static_cast<std::uint32_t>(settings.direct_codes));
  Bytes output;
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  // The encoder may have more output than the buffer holds, so the finish operation is repeated
  // until the encoder reports that it is done. Each call moves next_in and available_in forward,
  // while the buffer starts afresh and next_out marks how much of it was filled.
  while (true) {
    std::uint8_t buffer[65536];
    std::size_t available_out = sizeof buffer;
    std::uint8_t* next_out = buffer;
    if (!BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in,
                                     &next_in, &available_out, &next_out, nullptr)) {
      ADD_FAILURE() << "the encoder failed";
      return {};
    }
    output.insert(output.end(), buffer, next_out);
    if (BrotliEncoderIsFinished(encoder.get())) return output;
  }
}

// The library's verdict: the whole stream decodes, with nothing after it.
std::optional<Bytes> LibraryDecode(const Bytes& stream) { return BrotliDecompress(stream); }

Bytes Prose(std::size_t size) {
  static constexpr std::string_view kWords[] = {
      "the",       "of",          "and",       "to",          "in",
      "that",      "for",         "with",      "from",        "this",
      "time",      "people",      "world",     "information", "about",
      "would",     "there",       "their",     "which",       "other",
      "years",     "because",     "between",   "government",  "important",
      "children",  "something",   "without",   "another",     "program",
      "service",   "during",      "example",   "question",    "business",
      "however",   "university",  "following", "available",   "international",
      "community", "development", "different", "possible",    "morning",
      "evening",   "city",        "river",     "window",      "library"};
  // The fixed seed gives the same text on each run. The draws are reduced with % and not with a
  // standard distribution, whose results may differ between libraries.
  std::mt19937 random(7);
  std::string text;
  bool sentence_start = true;
  // Whole words are added, so the text usually ends a little past `size`.
  while (text.size() < size) {
    std::string word(kWords[random() % std::size(kWords)]);
    // Holds only because each word in the list starts with a lower-case ASCII letter.
    if (sentence_start) word[0] = static_cast<char>(word[0] - 'a' + 'A');
    text += word;
    std::uint32_t punctuation = random() % 12;
    sentence_start = punctuation == 0;
    // Of twelve equally likely draws, one ends a sentence, one adds a comma, one breaks the line
    // and nine leave a space.
    text += punctuation == 0 ? ". " : punctuation == 1 ? ", " : punctuation == 2 ? "\n" : " ";
  }
  return ToBytes(text);
}

Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// A random block repeated with a few changes: long backward distances.
Bytes RepeatedBlocks() {
  // The copies lie 393216 bytes apart. A 16-bit window cannot reach back that far and a 20-bit
  // window can, so the window sizes used with this input decide whether repeats are found.
  Bytes block = RandomBytes(384 * 1024, 3);
  Bytes data;
  for (int copy = 0; copy < 4; ++copy) {
    // The block is altered in place, so the changes add up: the first copy has one at byte 0, the
    // second also has one at byte 7919, and so on. Each copy thus differs from the one before in a
    // single byte.
    block[static_cast<std::size_t>(copy) * 7919 % block.size()] ^= 0x5a;
    data.insert(data.end(), block.begin(), block.end());
  }
  return data;
}

Bytes Records() {
  std::string text;
  std::mt19937 random(11);
  for (int i = 0; i < 1500; ++i) {
    text += "{\"id\":" + std::to_string(i) + ",\"value\":" + std::to_string(random() % 100000) +
            ",\"name\":\"item" + std::to_string(random() % 97) +
            "\",\"ok\":" + (random() % 2 ? "true" : "false") + "}\n";
  }
  Bytes bytes = ToBytes(text);
  for (int i = 0; i < 4096; ++i) {  // signed 16-bit samples of a slow wave
    // The values run from -30000 to 29700 and so fit 16 bits. Each is stored low byte first.
    auto sample = static_cast<std::int16_t>((i % 200 - 100) * 300);
    bytes.push_back(static_cast<std::uint8_t>(sample & 0xff));
    bytes.push_back(static_cast<std::uint8_t>((sample >> 8) & 0xff));
  }
  return bytes;
}

Bytes PlaceholderPage() {
  std::ifstream source(SourceTreePath("dist/index.html"), std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(source), {});
}

struct DifferentialCase {
  const char* name;
  Bytes input;
  // Each quality is combined with each window, so a case makes as many streams as the product of
  // the two lists.
  std::vector<int> qualities;
  std::vector<int> windows;
  BrotliEncoderMode mode = BROTLI_MODE_GENERIC;
};

std::vector<int> AllWindows() {
  std::vector<int> windows;
  // These are the window sizes of the standard format, without the large-window extension.
  for (int w = 10; w <= 24; ++w) windows.push_back(w);
  return windows;
}

TEST(BrotliDecoderAgainstLibrary, DecodesWhatTheEncoderMakes) {
  const std::vector<int> kQualities = {0, 1, 5, 9, 11};
  // Five cases use all 75 combinations; the random bytes add 15 streams and the repeated blocks 16
  // and 1. A complete run therefore records 407. The larger inputs get shorter lists, above all at
  // quality 11, the slowest.
  const std::vector<DifferentialCase> kCases = {
      {"empty", {}, kQualities, AllWindows()},
      {"one byte", {'x'}, kQualities, AllWindows()},
      {"placeholder page", PlaceholderPage(), kQualities, AllWindows(), BROTLI_MODE_TEXT},
      {"English prose", Prose(24 * 1024), kQualities, AllWindows(), BROTLI_MODE_TEXT},
      {"records and samples", Records(), kQualities, AllWindows()},
      {"random bytes", RandomBytes(48 * 1024, 5), kQualities, {10, 16, 24}},
      {"repeated blocks", RepeatedBlocks(), {0, 1, 5, 9}, {16, 20, 22, 24}},
      {"repeated blocks, best", RepeatedBlocks(), {11}, {24}},
  };
  int streams = 0;
  for (const DifferentialCase& c : kCases) {
    for (int quality : c.qualities) {
      for (int window : c.windows) {
        SCOPED_TRACE(testing::Message()
                     << c.name << ", quality " << quality << ", window " << window);
        Bytes stream = Compress(c.input, {quality, window, c.mode});
        std::optional<Bytes> ours = Decode(stream);
        // Fatal checks end the test at the first stream that fails, so `ours` is not dereferenced
        // when empty. Comparing with the input comes first, as it shows the right answer without
        // relying on the library.
        ASSERT_TRUE(ours.has_value());
        ASSERT_EQ(*ours, c.input);
        ASSERT_EQ(ours, LibraryDecode(stream));
        ++streams;
      }
    }
  }
  RecordProperty("streams", streams);
}

TEST(BrotliDecoderAgainstLibrary, DecodesEncoderOptionsThatShapeTheStream) {
  // More than three blocks of 64 KiB, the size that block bits 16 asks for, so the encoder cannot
  // treat the text as one block.
  Bytes prose = Prose(200 * 1024);
  Bytes records = Records();
  // NDIRECT must be a multiple of 2^NPOSTFIX and at most 15 times that. The pairs used are 1 with
  // 4, 2 with 24 and 3 with 120, the last being the largest the format allows.
  const EncoderSettings kSettings[] = {
      {5, 18, BROTLI_MODE_TEXT, 16, 0, 0},  // many meta-blocks
      {9, 22, BROTLI_MODE_GENERIC, 16, 0, 0},
      {9, 22, BROTLI_MODE_GENERIC, 0, 1, 4},  // NPOSTFIX, NDIRECT
      {9, 22, BROTLI_MODE_GENERIC, 0, 2, 24},
      {11, 22, BROTLI_MODE_GENERIC, 0, 3, 120},
      {11, 16, BROTLI_MODE_FONT, 0, 0, 0},
  };
  for (const EncoderSettings& s : kSettings) {
    // Pointers, because a braced list of vectors would copy both inputs for each setting.
    for (const Bytes* input : {&prose, &records}) {
      SCOPED_TRACE(testing::Message() << "quality " << s.quality << ", block bits " << s.block_bits
                                      << ", postfix " << s.postfix_bits << ", direct "
                                      << s.direct_codes << ", size " << input->size());
      Bytes stream = Compress(*input, s);
      EXPECT_EQ(Decode(stream), *input);
    }
  }
}

TEST(BrotliDecoderAgainstLibrary, EveryWordTransformOfEveryLength) {
  int references = 0;
  for (std::uint32_t transform = 0; transform < brotli::kWordTransformCount; ++transform) {
    for (std::uint32_t length = 4; length <= 24; ++length) {
      std::uint32_t words = 1u << brotli::kDictionaryWordBits[length];
      // Any word, and the words whose first byte starts a 2- or 3-byte
      // UTF-8 character, where upper-casing is odd.
      std::vector<std::uint32_t> indexes = {(transform * 37 + length * 11) % words};
      // Looks for a 2-byte lead first and, from there on, for a 3-byte one. A length for which the
      // search finds neither is tested with the first word alone.
      for (std::uint32_t index = 0, found = 0; index < words && found < 2; ++index) {
        auto first = static_cast<std::uint8_t>(DictionaryWord(length, index)[0]);
        if ((found == 0 && first >= 192 && first < 224) || (found == 1 && first >= 224)) {
          indexes.push_back(index);
          ++found;
        }
      }
      for (std::uint32_t index : indexes) {
        SCOPED_TRACE(testing::Message()
                     << "transform " << transform << ", length " << length << ", word " << index);
        const brotli::WordTransform& t = brotli::WordTransforms()[transform];
        // Works out the length after the transform, which the meta-block header needs in advance.
        // Kinds 12 and up drop kind - 11 bytes, kinds 3 to 11 drop kind - 2, and kinds below 3
        // keep the length. Kind 20 would drop nine bytes, so for a word of four the minimum stops
        // at zero instead of wrapping.
        std::size_t word = length;
        if (t.kind >= 12)
          word -= std::min<std::size_t>(word, t.kind - 11u);
        else if (t.kind >= 3)
          word -= std::min<std::size_t>(word, t.kind - 2u);
        auto size = static_cast<std::uint32_t>(t.prefix.size() + word + t.suffix.size());
        // A meta-block of this form has at least one byte, so a word cut down to nothing, with no
        // prefix or suffix, cannot be written this way.
        if (size == 0) continue;
        Bytes stream = DictionaryReference(length, index, transform, size);
        std::optional<Bytes> expected = LibraryDecode(stream);
        // Without this, two refusals would compare equal and a badly built reference would pass
        // unnoticed.
        ASSERT_TRUE(expected.has_value());
        ASSERT_EQ(Decode(stream), expected);
        ++references;
      }
    }
  }
  RecordProperty("references", references);
}

TEST(BrotliDecoderAgainstLibrary, AgreesOnHandMadeStreams) {
  for (const HandMadeCase& c : HandMadeCases()) {
    SCOPED_TRACE(c.name);
    // Refusals count as well: both must give the same bytes or both must give none.
    EXPECT_EQ(LibraryDecode(c.stream), Decode(c.stream));
  }
}

// Damaged streams: ours and the library agree on every verdict and output.
TEST(BrotliDecoderAgainstLibrary, AgreesOnDamagedStreams) {
  // The sources differ in quality, window and content, so that the damage falls on differently
  // built streams.
  std::vector<Bytes> streams = {
      Compress(Prose(3000), {11, 22, BROTLI_MODE_TEXT}),
      Compress(Records(), {5, 16}),
      Compress(RandomBytes(600, 9), {9, 10}),
      FromHex(kMarkupQuality9Window10),
  };
  std::mt19937 random(13);
  int agreed_failures = 0;
  int agreed_successes = 0;
  for (const Bytes& original : streams) {
    for (int trial = 0; trial < 1500; ++trial) {
      Bytes damaged = original;
      // The first 400 trials flip one bit at a time through the first 50 bytes, where the stream's
      // headers begin: trial 13 flips bit 5 of byte 1. The later trials pick a byte at random. The
      // remainder keeps the position valid in a stream of fewer than 50 bytes.
      std::size_t position = trial < 400 ? static_cast<std::size_t>(trial) / 8 % damaged.size()
                                         : random() % damaged.size();
      // The random mask is 1 to 255 and never 0, so each trial really changes the stream.
      damaged[position] ^=
          static_cast<std::uint8_t>(trial < 400 ? 1u << (trial % 8) : 1u + random() % 255);
      std::optional<Bytes> ours = Decode(damaged);
      std::optional<Bytes> theirs = LibraryDecode(damaged);
      ASSERT_EQ(ours, theirs) << "byte " << position << " of a " << original.size()
                              << "-byte stream";
      (ours ? agreed_successes : agreed_failures)++;
    }
  }
  // Damage does not always break a stream, since a changed literal may still decode, to other
  // bytes. The two counts show how the trials were split; on a complete run they add up to 4 *
  // 1500 = 6000.
  RecordProperty("agreed_failures", agreed_failures);
  RecordProperty("agreed_successes", agreed_successes);
}

#endif  // PAVO_TEST_BROTLI_LIBRARY

}  // namespace
}  // namespace pavo
