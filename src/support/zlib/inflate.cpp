#include "support/zlib/inflate.h"

#include <array>

namespace pavo {
namespace {

constexpr int kMaxCodeBits = 15;
constexpr int kLiteralLengthCodes = 288;
constexpr int kDistanceCodes = 30;

constexpr std::array<std::uint16_t, 29> kLengthBase = {
    3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
    31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1,
                                                       1, 1, 2, 2, 2, 2, 3, 3, 3, 3,
                                                       4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2,  2,  3,  3,
                                                         4, 4, 5, 5, 6, 6, 7,  7,  8,  8,
                                                         9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the code length code lengths.
constexpr std::array<std::uint8_t, 19> kCodeLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                           11, 4,  12, 3, 13, 2, 14, 1, 15};

// Reads bits least significant first. Reading past the end yields zeros and
// marks the reader failed, which the caller checks once per step.
class BitReader {
 public:
  explicit BitReader(std::span<const std::uint8_t> input) : input_(input) {}

  std::uint32_t Bits(int count) {
    std::uint32_t value = buffer_;
    while (buffered_ < count) {
      if (position_ >= input_.size()) {
        failed_ = true;
        return 0;
      }
      value |= static_cast<std::uint32_t>(input_[position_++]) << buffered_;
      buffered_ += 8;
    }
    buffer_ = value >> count;
    buffered_ -= count;
    return value & ((1u << count) - 1);
  }

  // Drops the rest of the current byte; whole bytes follow.
  void AlignToByte() {
    buffer_ = 0;
    buffered_ = 0;
  }
  bool TakeBytes(std::size_t count, std::span<const std::uint8_t>& bytes) {
    if (input_.size() - position_ < count) return failed_ = true, false;
    bytes = input_.subspan(position_, count);
    position_ += count;
    return true;
  }
  bool failed() const { return failed_; }

 private:
  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
  int buffered_ = 0;
  bool failed_ = false;
};

// A canonical Huffman code: how many codes each length has, and the symbols
// in code order.
struct HuffmanCode {
  std::array<std::uint16_t, kMaxCodeBits + 1> count{};
  std::array<std::uint16_t, kLiteralLengthCodes> symbol{};
};

// Fails for lengths that describe more codes than fit (an incomplete code
// is allowed; its unused codes fail when met).
bool BuildCode(HuffmanCode& code, const std::uint8_t* lengths, int symbols) {
  code.count.fill(0);
  for (int i = 0; i < symbols; ++i) ++code.count[lengths[i]];
  int left = 1;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    left = (left << 1) - code.count[length];
    if (left < 0) return false;
  }
  std::array<std::uint16_t, kMaxCodeBits + 2> offset{};
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    offset[length + 1] = static_cast<std::uint16_t>(offset[length] + code.count[length]);
  }
  for (int i = 0; i < symbols; ++i) {
    if (lengths[i] != 0) code.symbol[offset[lengths[i]]++] = static_cast<std::uint16_t>(i);
  }
  return true;
}

// The next symbol, or -1.
int DecodeSymbol(BitReader& reader, const HuffmanCode& code) {
  int value = 0, first = 0, index = 0;
  for (int length = 1; length <= kMaxCodeBits; ++length) {
    value |= static_cast<int>(reader.Bits(1));
    if (reader.failed()) return -1;
    const int count = code.count[length];
    if (value - first < count) return code.symbol[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}

class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> deflate, std::size_t max_output)
      : reader_(deflate), max_output_(max_output) {}

  Result<void> Run() {
    bool last = false;
    while (!last) {
      last = reader_.Bits(1) == 1;
      const std::uint32_t type = reader_.Bits(2);
      if (reader_.failed()) return Truncated();
      Result<void> block = type == 0   ? Stored()
                           : type == 1 ? Fixed()
                           : type == 2 ? Dynamic()
                                       : Fail("invalid deflate block type");
      if (!block) return block;
    }
    return {};
  }

  BitReader& reader() { return reader_; }
  std::vector<std::uint8_t>& output() { return output_; }

 private:
  static Error Truncated() { return Fail("the compressed data ends early"); }
  static Error TooLarge() { return Fail("the decompressed data is larger than expected"); }

  Result<void> Stored() {
    reader_.AlignToByte();
    std::span<const std::uint8_t> header;
    if (!reader_.TakeBytes(4, header)) return Truncated();
    const unsigned length = header[0] | (header[1] << 8);
    const unsigned complement = header[2] | (header[3] << 8);
    if (length != (~complement & 0xFFFFu)) return Fail("invalid stored block length");
    std::span<const std::uint8_t> bytes;
    if (!reader_.TakeBytes(length, bytes)) return Truncated();
    if (output_.size() + length > max_output_) return TooLarge();
    output_.insert(output_.end(), bytes.begin(), bytes.end());
    return {};
  }

  Result<void> Fixed() {
    std::array<std::uint8_t, kLiteralLengthCodes + kDistanceCodes> lengths{};
    for (int i = 0; i < kLiteralLengthCodes; ++i) {
      lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
    }
    for (int i = 0; i < kDistanceCodes; ++i) lengths[kLiteralLengthCodes + i] = 5;
    BuildCode(literal_length_, lengths.data(), kLiteralLengthCodes);
    BuildCode(distance_, lengths.data() + kLiteralLengthCodes, kDistanceCodes);
    return Codes();
  }

  Result<void> Dynamic() {
    const int literal_lengths = static_cast<int>(reader_.Bits(5)) + 257;
    const int distances = static_cast<int>(reader_.Bits(5)) + 1;
    const int code_lengths = static_cast<int>(reader_.Bits(4)) + 4;
    if (reader_.failed()) return Truncated();
    if (literal_lengths > 286 || distances > kDistanceCodes) {
      return Fail("invalid dynamic block code counts");
    }
    std::array<std::uint8_t, kLiteralLengthCodes + kDistanceCodes> lengths{};
    for (int i = 0; i < code_lengths; ++i) {
      lengths[kCodeLengthOrder[i]] = static_cast<std::uint8_t>(reader_.Bits(3));
    }
    if (reader_.failed()) return Truncated();
    HuffmanCode length_code;
    if (!BuildCode(length_code, lengths.data(), 19)) return Fail("invalid code lengths code");

    const int total = literal_lengths + distances;
    int index = 0;
    while (index < total) {
      const int symbol = DecodeSymbol(reader_, length_code);
      if (symbol < 0) return reader_.failed() ? Truncated() : Fail("invalid code length");
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      int times = 0;
      if (symbol == 16) {
        if (index == 0) return Fail("a repeated code length with nothing to repeat");
        repeated = lengths[index - 1];
        times = 3 + static_cast<int>(reader_.Bits(2));
      } else if (symbol == 17) {
        times = 3 + static_cast<int>(reader_.Bits(3));
      } else {
        times = 11 + static_cast<int>(reader_.Bits(7));
      }
      if (reader_.failed()) return Truncated();
      if (index + times > total) return Fail("too many code lengths");
      while (times-- > 0) lengths[index++] = repeated;
    }
    if (lengths[256] == 0) return Fail("no end-of-block code");
    if (!BuildCode(literal_length_, lengths.data(), literal_lengths) ||
        !BuildCode(distance_, lengths.data() + literal_lengths, distances)) {
      return Fail("invalid literal, length or distance code");
    }
    return Codes();
  }

  Result<void> Codes() {
    for (;;) {
      int symbol = DecodeSymbol(reader_, literal_length_);
      if (symbol < 0) {
        return reader_.failed() ? Truncated() : Fail("invalid literal or length code");
      }
      if (symbol < 256) {
        if (output_.size() >= max_output_) return TooLarge();
        output_.push_back(static_cast<std::uint8_t>(symbol));
        continue;
      }
      if (symbol == 256) return {};
      symbol -= 257;
      if (symbol >= static_cast<int>(kLengthBase.size())) return Fail("invalid length code");
      const std::size_t length = kLengthBase[symbol] + reader_.Bits(kLengthExtra[symbol]);
      const int distance_symbol = DecodeSymbol(reader_, distance_);
      if (distance_symbol < 0 || distance_symbol >= kDistanceCodes) {
        return reader_.failed() ? Truncated() : Fail("invalid distance code");
      }
      const std::size_t distance =
          kDistanceBase[distance_symbol] + reader_.Bits(kDistanceExtra[distance_symbol]);
      if (reader_.failed()) return Truncated();
      if (distance > output_.size()) return Fail("a distance before the start of the data");
      if (output_.size() + length > max_output_) return TooLarge();
      // Byte by byte: the copy may overlap what it writes.
      const std::size_t from = output_.size() - distance;
      for (std::size_t i = 0; i < length; ++i) output_.push_back(output_[from + i]);
    }
  }

  BitReader reader_;
  std::size_t max_output_;
  std::vector<std::uint8_t> output_;
  HuffmanCode literal_length_;
  HuffmanCode distance_;
};

std::uint32_t Adler32(std::span<const std::uint8_t> data) {
  constexpr std::uint32_t kModulus = 65521;
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    a = (a + byte) % kModulus;
    b = (b + a) % kModulus;
  }
  return (b << 16) | a;
}

}  // namespace

Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::uint8_t> input,
                                              std::size_t max_output) {
  if (input.size() < 2) return Fail("the compressed data ends early");
  const unsigned method = input[0], flags = input[1];
  if ((method & 0x0F) != 8 || (method >> 4) > 7 || ((method << 8) | flags) % 31 != 0) {
    return Fail("not a zlib stream");
  }
  if (flags & 0x20) return Fail("a zlib stream with a preset dictionary");
  Inflater inflater(input.subspan(2), max_output);
  if (auto inflated = inflater.Run(); !inflated) return Fail(inflated.error());
  inflater.reader().AlignToByte();
  std::span<const std::uint8_t> checksum;
  if (!inflater.reader().TakeBytes(4, checksum)) return Fail("the compressed data ends early");
  const std::uint32_t expected = (std::uint32_t{checksum[0]} << 24) | (checksum[1] << 16) |
                                 (checksum[2] << 8) | checksum[3];
  if (Adler32(inflater.output()) != expected) return Fail("the zlib checksum does not match");
  return std::move(inflater.output());
}

}  // namespace pavo
