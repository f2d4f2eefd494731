#include "support/brotli/decoder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

#include "support/brotli/tables.h"
#include "support/text/ascii.h"

namespace pavo {
namespace {

using brotli::RangeCode;

// Any violation of the format unwinds to DecodeBrotli, which answers nothing.
struct MalformedStream {};

[[noreturn]] void Reject() { throw MalformedStream{}; }

// Reads the stream's bits, least significant bit of each byte first.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> data) : data_(data) {}

  std::uint32_t ReadBit() {
    if (position_ >= data_.size() * 8) Reject();
    std::uint32_t bit = (data_[position_ / 8] >> (position_ % 8)) & 1u;
    ++position_;
    return bit;
  }

  // Reads an integer of `count` (0..24) bits, least significant bit first.
  std::uint32_t Read(int count) {
    if (position_ + static_cast<std::size_t>(count) > data_.size() * 8) Reject();
    std::uint32_t value = 0;
    for (int filled = 0; filled < count;) {
      int shift = static_cast<int>(position_ % 8);
      int take = std::min(8 - shift, count - filled);
      std::uint32_t bits = (data_[position_ / 8] >> shift) & ((1u << take) - 1);
      value |= bits << filled;
      filled += take;
      position_ += static_cast<std::size_t>(take);
    }
    return value;
  }

  // Moves to the next byte boundary; the bits passed over must be zero.
  void SkipPadding() {
    while (position_ % 8 != 0) {
      if (ReadBit() != 0) Reject();
    }
  }

  // Takes `count` whole bytes; only valid on a byte boundary.
  std::span<const std::uint8_t> ReadBytes(std::size_t count) {
    std::size_t offset = position_ / 8;
    if (count > data_.size() - offset) Reject();
    position_ += count * 8;
    return data_.subspan(offset, count);
  }

  bool AtEnd() const { return position_ == data_.size() * 8; }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t position_ = 0;  // in bits
};

constexpr int kMaxCodeLength = 15;

// A canonical prefix code (RFC 7932, section 3.2), decoded a bit at a time.
class PrefixCode {
 public:
  PrefixCode() = default;

  // `lengths` holds a code length (0..15) per symbol of the alphabet; the
  // caller has checked that the lengths form a complete code or name one
  // symbol alone.
  explicit PrefixCode(std::span<const std::uint8_t> lengths) {
    for (std::uint8_t length : lengths) ++count_[length];
    count_[0] = 0;
    std::array<std::uint32_t, kMaxCodeLength + 2> next{};
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      next[length + 1] = next[length] + count_[length];
    }
    symbols_.resize(next[kMaxCodeLength + 1]);
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
      if (lengths[symbol] != 0) {
        symbols_[next[lengths[symbol]]++] = static_cast<std::uint16_t>(symbol);
      }
    }
  }

  static PrefixCode Single(std::uint16_t symbol) {
    PrefixCode code;
    code.symbols_ = {symbol};
    return code;
  }

  std::uint32_t Decode(BitReader& in) const {
    if (symbols_.size() == 1) return symbols_[0];  // a lone symbol costs no bits
    // Codes of one length are consecutive and follow all shorter codes.
    std::uint32_t code = 0;
    std::uint32_t first = 0;
    std::uint32_t index = 0;
    for (int length = 1; length <= kMaxCodeLength; ++length) {
      code |= in.ReadBit();
      std::uint32_t count = count_[length];
      if (code < first + count) return symbols_[index + (code - first)];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    Reject();
  }

 private:
  std::array<std::uint32_t, kMaxCodeLength + 1> count_{};
  std::vector<std::uint16_t> symbols_;  // by code length, then symbol
};

int AlphabetBits(std::uint32_t alphabet_size) {
  int bits = 0;
  while ((1u << bits) < alphabet_size) ++bits;
  return bits;
}

PrefixCode ReadSimplePrefixCode(BitReader& in, std::uint32_t alphabet_size) {
  std::uint32_t count = in.Read(2) + 1;
  std::array<std::uint16_t, 4> symbols{};
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t symbol = in.Read(AlphabetBits(alphabet_size));
    if (symbol >= alphabet_size) Reject();
    for (std::uint32_t j = 0; j < i; ++j) {
      if (symbols[j] == symbol) Reject();
    }
    symbols[i] = static_cast<std::uint16_t>(symbol);
  }
  if (count == 1) return PrefixCode::Single(symbols[0]);

  static constexpr std::uint8_t kLengths[5][4] = {{}, {}, {1, 1}, {1, 2, 2}, {2, 2, 2, 2}};
  const std::uint8_t* lengths = kLengths[count];
  static constexpr std::uint8_t kTreeSelectLengths[4] = {1, 2, 3, 3};
  if (count == 4 && in.ReadBit() == 1) lengths = kTreeSelectLengths;
  std::vector<std::uint8_t> all(alphabet_size, 0);
  for (std::uint32_t i = 0; i < count; ++i) all[symbols[i]] = lengths[i];
  return PrefixCode(all);
}

// The code lengths of the code-length alphabet are themselves written with
// a fixed variable-length code of 2..4 bits.
std::uint8_t ReadCodeLengthCodeLength(BitReader& in) {
  switch (in.Read(2)) {
    case 0: return 0;
    case 1: return 4;
    case 2: return 3;
    default:
      if (in.ReadBit() == 0) return 2;
      return in.ReadBit() == 0 ? 1 : 5;
  }
}

PrefixCode ReadComplexPrefixCode(BitReader& in, std::uint32_t alphabet_size, std::uint32_t skip) {
  static constexpr std::array<std::uint8_t, 18> kCodeLengthOrder = {
      1, 2, 3, 4, 0, 5, 17, 6, 16, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  std::array<std::uint8_t, 18> code_length_lengths{};
  int space = 32;
  int used = 0;
  for (std::size_t i = skip; i < kCodeLengthOrder.size() && space > 0; ++i) {
    std::uint8_t length = ReadCodeLengthCodeLength(in);
    code_length_lengths[kCodeLengthOrder[i]] = length;
    if (length != 0) {
      space -= 32 >> length;
      ++used;
    }
  }
  if (used != 1 && space != 0) Reject();
  PrefixCode code_length_code(code_length_lengths);

  // Symbol lengths: 0..15 literally, 16 repeats the previous non-zero length,
  // 17 repeats zero; a repeat right after the same repeat code extends it.
  std::vector<std::uint8_t> lengths(alphabet_size, 0);
  std::uint32_t symbol = 0;
  int code_space = 32768;
  std::uint8_t previous_length = 8;
  std::uint32_t repeat_code = 0;
  std::uint32_t repeat = 0;
  while (symbol < alphabet_size && code_space > 0) {
    std::uint32_t code = code_length_code.Decode(in);
    if (code < 16) {
      repeat_code = 0;
      repeat = 0;
      lengths[symbol++] = static_cast<std::uint8_t>(code);
      if (code != 0) {
        previous_length = static_cast<std::uint8_t>(code);
        code_space -= 32768 >> code;
      }
      continue;
    }
    int extra_bits = code == 16 ? 2 : 3;
    std::uint8_t value = code == 16 ? previous_length : 0;
    if (repeat_code != code) {
      repeat_code = code;
      repeat = 0;
    }
    std::uint32_t old_repeat = repeat;
    if (repeat > 0) repeat = (repeat - 2) << extra_bits;
    repeat += in.Read(extra_bits) + 3;
    std::uint32_t added = repeat - old_repeat;
    if (added > alphabet_size - symbol) Reject();
    for (std::uint32_t i = 0; i < added; ++i) lengths[symbol++] = value;
    if (value != 0) code_space -= static_cast<int>(added) * (32768 >> value);
  }
  if (code_space != 0) Reject();
  return PrefixCode(lengths);
}

PrefixCode ReadPrefixCode(BitReader& in, std::uint32_t alphabet_size) {
  std::uint32_t kind = in.Read(2);
  if (kind == 1) return ReadSimplePrefixCode(in, alphabet_size);
  return ReadComplexPrefixCode(in, alphabet_size, kind);
}

std::uint32_t ReadRange(BitReader& in, const RangeCode& code) {
  return code.base + in.Read(code.extra_bits);
}

// NBLTYPESx and NTREESx: 1..256 in a variable-length code of 1..11 bits.
std::uint32_t ReadCount256(BitReader& in) {
  if (in.ReadBit() == 0) return 1;
  std::uint32_t bits = in.Read(3);
  if (bits == 0) return 2;
  return (1u << bits) + in.Read(static_cast<int>(bits)) + 1;
}

// One block category (literals, insert-and-copy commands or distances):
// its block types and how many elements the current block still covers.
class BlockSwitcher {
 public:
  static BlockSwitcher Read(BitReader& in) {
    BlockSwitcher blocks;
    blocks.types_ = ReadCount256(in);
    if (blocks.types_ >= 2) {
      blocks.type_code_ = ReadPrefixCode(in, blocks.types_ + 2);
      blocks.count_code_ =
          ReadPrefixCode(in, static_cast<std::uint32_t>(brotli::kBlockCountCodes.size()));
      blocks.remaining_ = blocks.ReadCount(in);
    }
    return blocks;
  }

  std::uint32_t types() const { return types_; }

  // Accounts for the next element, first reading a block switch if the
  // current block is used up; answers the element's block type.
  std::uint32_t Next(BitReader& in) {
    if (types_ >= 2 && remaining_ == 0) {
      std::uint32_t symbol = type_code_.Decode(in);
      std::uint32_t type = symbol == 0   ? previous_
                           : symbol == 1 ? (current_ + 1) % types_
                                         : symbol - 2;
      previous_ = current_;
      current_ = type;
      remaining_ = ReadCount(in);
    }
    --remaining_;
    return current_;
  }

 private:
  std::uint32_t ReadCount(BitReader& in) const {
    return ReadRange(in, brotli::kBlockCountCodes[count_code_.Decode(in)]);
  }

  std::uint32_t types_ = 1;
  PrefixCode type_code_;
  PrefixCode count_code_;
  std::uint32_t current_ = 0;
  std::uint32_t previous_ = 1;
  std::uint32_t remaining_ = 1u << 24;  // one type: never switches
};

void InverseMoveToFront(std::vector<std::uint8_t>& values) {
  std::array<std::uint8_t, 256> order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<std::uint8_t>(i);
  for (std::uint8_t& value : values) {
    std::uint8_t index = value;
    value = order[index];
    std::move_backward(order.begin(), order.begin() + index, order.begin() + index + 1);
    order[0] = value;
  }
}

// A context map: which prefix code serves each (block type, context ID).
std::vector<std::uint8_t> ReadContextMap(BitReader& in, std::size_t size, std::uint32_t trees) {
  std::vector<std::uint8_t> map(size, 0);
  if (trees < 2) return map;
  std::uint32_t max_run_prefix = in.ReadBit() == 1 ? in.Read(4) + 1 : 0;
  PrefixCode code = ReadPrefixCode(in, trees + max_run_prefix);
  for (std::size_t i = 0; i < size;) {
    std::uint32_t symbol = code.Decode(in);
    if (symbol == 0) {
      map[i++] = 0;
    } else if (symbol <= max_run_prefix) {
      std::size_t run = (std::size_t{1} << symbol) + in.Read(static_cast<int>(symbol));
      if (run > size - i) Reject();
      i += run;  // the map starts out as zeros
    } else {
      map[i++] = static_cast<std::uint8_t>(symbol - max_run_prefix);
    }
  }
  if (in.ReadBit() == 1) InverseMoveToFront(map);
  return map;
}

std::uint32_t LiteralContext(std::uint32_t mode, std::uint8_t p1, std::uint8_t p2) {
  switch (mode) {
    case 0:  // LSB6
      return p1 & 0x3f;
    case 1:  // MSB6
      return p1 >> 2;
    case 2:  // UTF8
      return brotli::kContextLut0[p1] | brotli::kContextLut1[p2];
    default:  // Signed
      return (brotli::kContextLut2[p1] << 3) | brotli::kContextLut2[p2];
  }
}

// Upper-cases the character at `position` the way RFC 7932 does (ASCII
// letters, and a crude flip for 2- and 3-byte UTF-8 sequences); answers the
// length of that character.
std::size_t Ferment(std::span<std::uint8_t> word, std::size_t position) {
  std::uint8_t& first = word[position];
  if (first < 192) {
    if (IsAsciiLower(first)) first ^= 32;
    return 1;
  }
  if (first < 224) {
    if (position + 1 < word.size()) word[position + 1] ^= 32;
    return 2;
  }
  if (position + 2 < word.size()) word[position + 2] ^= 5;
  return 3;
}

// The longest prefix, base word and suffix together.
constexpr std::size_t kMaxTransformedWord = 5 + brotli::kMaxDictionaryWordLength + 8;

struct TransformedWord {
  std::array<std::uint8_t, kMaxTransformedWord> bytes{};
  std::size_t size = 0;

  void Append(std::span<const std::uint8_t> part) {
    std::copy(part.begin(), part.end(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    size += part.size();
  }
  void Append(std::string_view part) {
    Append(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
  }
};

TransformedWord TransformWord(std::span<const std::uint8_t> base,
                              const brotli::WordTransform& transform) {
  using Kind = brotli::WordTransformKind;
  std::array<std::uint8_t, brotli::kMaxDictionaryWordLength> buffer{};
  std::copy(base.begin(), base.end(), buffer.begin());
  std::span<std::uint8_t> word(buffer.data(), base.size());
  if (transform.kind >= static_cast<std::uint8_t>(Kind::kOmitLast1)) {
    std::size_t omit = transform.kind - static_cast<std::size_t>(Kind::kOmitLast1) + 1;
    word = word.first(word.size() - std::min(omit, word.size()));
  } else if (transform.kind >= static_cast<std::uint8_t>(Kind::kOmitFirst1)) {
    std::size_t omit = transform.kind - static_cast<std::size_t>(Kind::kOmitFirst1) + 1;
    word = word.subspan(std::min(omit, word.size()));
  } else if (transform.kind == static_cast<std::uint8_t>(Kind::kFermentFirst)) {
    if (!word.empty()) Ferment(word, 0);
  } else if (transform.kind == static_cast<std::uint8_t>(Kind::kFermentAll)) {
    for (std::size_t position = 0; position < word.size();) position += Ferment(word, position);
  }
  TransformedWord result;
  result.Append(transform.prefix);
  result.Append(word);
  result.Append(transform.suffix);
  return result;
}

class Decoder {
 public:
  Decoder(std::span<const std::uint8_t> stream, std::span<const std::uint8_t> dictionary,
          std::size_t max_output)
      : in_(stream), dictionary_(dictionary), max_output_(max_output) {}

  std::vector<std::uint8_t> Run() {
    ReadWindowSize();
    bool last = false;
    while (!last) {
      last = in_.ReadBit() == 1;
      if (last && in_.ReadBit() == 1) break;  // ISLASTEMPTY
      DecodeMetaBlock(last);
    }
    in_.SkipPadding();
    if (!in_.AtEnd()) Reject();  // bytes after the last meta-block
    return std::move(out_);
  }

 private:
  void ReadWindowSize() {
    int bits = 16;
    if (in_.ReadBit() == 1) {
      std::uint32_t n = in_.Read(3);
      if (n != 0) {
        bits = 17 + static_cast<int>(n);
      } else {
        std::uint32_t m = in_.Read(3);
        if (m == 1) Reject();
        bits = m == 0 ? 17 : 8 + static_cast<int>(m);
      }
    }
    window_size_ = (std::size_t{1} << bits) - 16;
  }

  void DecodeMetaBlock(bool last) {
    std::uint32_t nibbles = in_.Read(2);
    if (nibbles == 3) {
      SkipMetadata();
      return;
    }
    nibbles += 4;
    std::size_t length = 0;
    for (std::uint32_t i = 0; i < nibbles; ++i) {
      std::uint32_t nibble = in_.Read(4);
      if (nibbles > 4 && i == nibbles - 1 && nibble == 0) Reject();
      length |= std::size_t{nibble} << (4 * i);
    }
    length += 1;
    if (length > max_output_ - out_.size()) Reject();

    if (!last && in_.ReadBit() == 1) {  // ISUNCOMPRESSED
      in_.SkipPadding();
      std::span<const std::uint8_t> bytes = in_.ReadBytes(length);
      out_.insert(out_.end(), bytes.begin(), bytes.end());
      return;
    }
    DecodeCompressedMetaBlock(out_.size() + length);
  }

  void SkipMetadata() {
    if (in_.ReadBit() != 0) Reject();  // reserved
    std::uint32_t size_bytes = in_.Read(2);
    std::size_t size = 0;
    for (std::uint32_t i = 0; i < size_bytes; ++i) {
      std::uint32_t byte = in_.Read(8);
      if (size_bytes > 1 && i == size_bytes - 1 && byte == 0) Reject();
      size |= std::size_t{byte} << (8 * i);
    }
    if (size_bytes > 0) size += 1;
    in_.SkipPadding();
    in_.ReadBytes(size);
  }

  void DecodeCompressedMetaBlock(std::size_t end) {
    BlockSwitcher literal_blocks = BlockSwitcher::Read(in_);
    BlockSwitcher command_blocks = BlockSwitcher::Read(in_);
    BlockSwitcher distance_blocks = BlockSwitcher::Read(in_);
    postfix_bits_ = in_.Read(2);
    direct_codes_ = in_.Read(4) << postfix_bits_;
    std::vector<std::uint32_t> context_modes(literal_blocks.types());
    for (std::uint32_t& mode : context_modes) mode = in_.Read(2);
    std::uint32_t literal_trees = ReadCount256(in_);
    std::vector<std::uint8_t> literal_map =
        ReadContextMap(in_, 64 * literal_blocks.types(), literal_trees);
    std::uint32_t distance_trees = ReadCount256(in_);
    std::vector<std::uint8_t> distance_map =
        ReadContextMap(in_, 4 * distance_blocks.types(), distance_trees);
    std::vector<PrefixCode> literal_codes = ReadPrefixCodes(literal_trees, 256);
    std::vector<PrefixCode> command_codes = ReadPrefixCodes(command_blocks.types(), 704);
    std::vector<PrefixCode> distance_codes =
        ReadPrefixCodes(distance_trees, 16 + direct_codes_ + (48u << postfix_bits_));

    while (out_.size() < end) {
      std::uint32_t command = command_codes[command_blocks.Next(in_)].Decode(in_);
      // The command symbol picks an insert-length code and a copy-length
      // code from one of eleven cells of 64 symbols.
      static constexpr std::array<std::uint8_t, 11> kInsertBase = {0, 0,  0, 0,  8, 8,
                                                                   0, 16, 8, 16, 16};
      static constexpr std::array<std::uint8_t, 11> kCopyBase = {0,  8, 0,  8, 0, 8,
                                                                 16, 0, 16, 8, 16};
      std::uint32_t cell = command >> 6;
      std::uint32_t insert_code = kInsertBase[cell] + ((command >> 3) & 7);
      std::uint32_t copy_code = kCopyBase[cell] + (command & 7);
      std::size_t insert_length = ReadRange(in_, brotli::kInsertLengthCodes[insert_code]);
      std::size_t copy_length = ReadRange(in_, brotli::kCopyLengthCodes[copy_code]);

      if (insert_length > end - out_.size()) Reject();
      for (std::size_t i = 0; i < insert_length; ++i) {
        std::uint32_t type = literal_blocks.Next(in_);
        std::uint32_t context =
            LiteralContext(context_modes[type], PreviousByte(1), PreviousByte(2));
        out_.push_back(
            static_cast<std::uint8_t>(literal_codes[literal_map[64 * type + context]].Decode(in_)));
      }
      if (out_.size() == end) break;  // the last command's copy is ignored

      std::uint32_t distance_symbol = 0;
      if (command >= 128) {
        std::uint32_t type = distance_blocks.Next(in_);
        std::uint32_t context =
            static_cast<std::uint32_t>(std::min<std::size_t>(copy_length - 2, 3));
        distance_symbol = distance_codes[distance_map[4 * type + context]].Decode(in_);
      }
      std::size_t distance = ReadDistance(distance_symbol);
      std::size_t max_distance = std::min(window_size_, out_.size());
      if (distance <= max_distance) {
        if (distance_symbol != 0) RememberDistance(distance);
        if (copy_length > end - out_.size()) Reject();
        // Byte by byte: the source may overlap what is being written.
        for (std::size_t i = 0; i < copy_length; ++i) {
          std::uint8_t byte = out_[out_.size() - distance];
          out_.push_back(byte);
        }
      } else {
        AppendDictionaryWord(copy_length, distance - max_distance - 1, end);
      }
    }
  }

  std::vector<PrefixCode> ReadPrefixCodes(std::uint32_t count, std::uint32_t alphabet_size) {
    std::vector<PrefixCode> codes;
    codes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) codes.push_back(ReadPrefixCode(in_, alphabet_size));
    return codes;
  }

  std::uint8_t PreviousByte(std::size_t back) const {
    return out_.size() >= back ? out_[out_.size() - back] : 0;
  }

  std::size_t ReadDistance(std::uint32_t symbol) {
    if (symbol < 16) {
      // Recent distances, some adjusted by -3..+3.
      static constexpr std::array<std::uint8_t, 16> kRecent = {0, 1, 2, 3, 0, 0, 0, 0,
                                                               0, 0, 1, 1, 1, 1, 1, 1};
      static constexpr std::array<std::int8_t, 16> kDelta = {0,  0, 0,  0, -1, 1, -2, 2,
                                                             -3, 3, -1, 1, -2, 2, -3, 3};
      std::int64_t distance =
          static_cast<std::int64_t>(recent_distances_[kRecent[symbol]]) + kDelta[symbol];
      if (distance <= 0) Reject();
      return static_cast<std::size_t>(distance);
    }
    if (symbol < 16 + direct_codes_) return symbol - 15;
    std::uint32_t code = symbol - direct_codes_ - 16;
    int extra_bits = 1 + static_cast<int>(code >> (postfix_bits_ + 1));
    std::uint32_t high = code >> postfix_bits_;
    std::uint32_t low = code & ((1u << postfix_bits_) - 1);
    std::size_t offset = ((std::size_t{2} + (high & 1)) << extra_bits) - 4;
    return ((offset + in_.Read(extra_bits)) << postfix_bits_) + low + direct_codes_ + 1;
  }

  void RememberDistance(std::size_t distance) {
    std::move_backward(recent_distances_.begin(), recent_distances_.end() - 1,
                       recent_distances_.end());
    recent_distances_[0] = distance;
  }

  void AppendDictionaryWord(std::size_t length, std::size_t word_id, std::size_t end) {
    if (length < brotli::kMinDictionaryWordLength || length > brotli::kMaxDictionaryWordLength) {
      Reject();
    }
    int bits = brotli::kDictionaryWordBits[length];
    std::size_t index = word_id & ((std::size_t{1} << bits) - 1);
    std::size_t transform_id = word_id >> bits;
    if (transform_id >= brotli::kWordTransformCount) Reject();
    std::size_t offset = brotli::kDictionaryOffsets[length] + index * length;
    TransformedWord word =
        TransformWord(dictionary_.subspan(offset, length), brotli::WordTransforms()[transform_id]);
    if (word.size > end - out_.size()) Reject();
    out_.insert(out_.end(), word.bytes.begin(),
                word.bytes.begin() + static_cast<std::ptrdiff_t>(word.size));
  }

  BitReader in_;
  std::span<const std::uint8_t> dictionary_;
  std::size_t max_output_;
  std::vector<std::uint8_t> out_;
  std::size_t window_size_ = 0;
  // Last, second-to-last, ... distance; kept across meta-blocks.
  std::array<std::size_t, 4> recent_distances_ = {4, 11, 15, 16};
  std::uint32_t postfix_bits_ = 0;
  std::uint32_t direct_codes_ = 0;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBrotli(std::span<const std::uint8_t> stream,
                                                      std::span<const std::uint8_t> dictionary,
                                                      std::size_t max_output) {
  if (dictionary.size() != brotli::kDictionarySize) return std::nullopt;
  try {
    return Decoder(stream, dictionary, max_output).Run();
  } catch (const MalformedStream&) {
    return std::nullopt;
  }
}

}  // namespace pavo
