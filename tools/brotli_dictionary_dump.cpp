// Build-time generator: writes the Brotli static dictionary (RFC 7932,
// Appendix A) as a C++ source, taken from the build machine's Brotli library.
//
//   pavo-brotli-dictionary --output out.cpp
//
// The generated source defines `std::span<const std::uint8_t, 122784>
// pavo::generated::BrotliDictionary()`.
//
// The library's headers do not expose the dictionary, so this tool asks the
// library's decoder for it: it writes a stream whose commands are references
// to every dictionary word in order, with the identity transform, and
// decodes it. The result is checked against the RFC's length and CRC-32.
#include <brotli/decode.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kDictionarySize = 122784;
constexpr std::uint32_t kDictionaryCrc32 = 0x5136cb04;
// log2 of the number of words of each length 0..24.
constexpr std::array<int, 25> kWordBits = {0, 0, 0, 0, 10, 10, 11, 11, 10, 10, 10, 10, 10,
                                           9, 9, 8, 7, 7,  8,  7,  7,  6,  6,  5,  5};

[[noreturn]] void Die(const std::string& message) {
  std::fprintf(stderr, "pavo-brotli-dictionary: %s\n", message.c_str());
  std::exit(1);
}

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(
      crc32(crc32(0L, Z_NULL, 0), bytes.data(), static_cast<uInt>(bytes.size())));
}

class BitWriter {
 public:
  void Put(std::uint32_t value, int bits) {
    for (int i = 0; i < bits; ++i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (used_ % 8));
      ++used_;
    }
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

// The copy-length code for a word length of 4..24 (RFC 7932, section 5).
struct CopyCode {
  int code;
  std::uint32_t base;
  int extra_bits;
};
CopyCode CopyCodeFor(int length) {
  static constexpr CopyCode kCodes[] = {{2, 4, 0},   {3, 5, 0},   {4, 6, 0},  {5, 7, 0},
                                        {6, 8, 0},   {7, 9, 0},   {8, 10, 1}, {9, 12, 1},
                                        {10, 14, 2}, {11, 18, 2}, {12, 22, 3}};
  for (const CopyCode& c : kCodes) {
    if (static_cast<std::uint32_t>(length) < c.base + (1u << c.extra_bits)) return c;
  }
  Die("no copy code");
}

// The distance symbol (NPOSTFIX = 0, NDIRECT = 0) whose range holds
// `distance`, with the first distance of that range and its extra bits.
struct DistanceCode {
  int symbol;
  std::uint32_t first;
  int extra_bits;
};
DistanceCode DistanceCodeFor(std::uint32_t distance) {
  for (int h = 0; h < 48; ++h) {
    int bits = 1 + (h >> 1);
    std::uint32_t offset = ((2u + (h & 1)) << bits) - 4;
    if (distance <= offset + (1u << bits)) return {16 + h, offset + 1, bits};
  }
  Die("distance out of range");
}

// One meta-block of references to words [first, last) of one length, all of
// whose distances fall in the range of one distance symbol, so that every
// prefix code can be a one-symbol code that costs no bits.
void WriteMetaBlock(BitWriter& out, int length, std::uint32_t first, std::uint32_t last,
                    std::uint32_t position, const DistanceCode& distance_code) {
  std::uint32_t size = (last - first) * static_cast<std::uint32_t>(length);
  out.Put(0, 1);          // ISLAST
  out.Put(0, 2);          // MNIBBLES = 4
  out.Put(size - 1, 16);  // MLEN - 1
  out.Put(0, 1);          // ISUNCOMPRESSED
  out.Put(0, 1);          // NBLTYPESL = 1
  out.Put(0, 1);          // NBLTYPESI = 1
  out.Put(0, 1);          // NBLTYPESD = 1
  out.Put(0, 2);          // NPOSTFIX
  out.Put(0, 4);          // NDIRECT
  out.Put(0, 2);          // context mode of the one literal block type
  out.Put(0, 1);          // NTREESL = 1
  out.Put(0, 1);          // NTREESD = 1
  CopyCode copy = CopyCodeFor(length);
  // Simple prefix codes with one symbol each: literal, insert-and-copy
  // (insert length 0, explicit distance), distance.
  out.Put(1, 2);
  out.Put(0, 2);
  out.Put(0, 8);
  out.Put(1, 2);
  out.Put(0, 2);
  out.Put(static_cast<std::uint32_t>(copy.code < 8 ? 128 + copy.code : 192 + copy.code - 8), 10);
  out.Put(1, 2);
  out.Put(0, 2);
  out.Put(static_cast<std::uint32_t>(distance_code.symbol), 6);
  for (std::uint32_t word = first; word < last; ++word) {
    // With the window larger than the dictionary, the largest backward
    // distance is the output so far, and anything beyond names a word.
    std::uint32_t distance = position + 1 + word;
    out.Put(static_cast<std::uint32_t>(length) - copy.base, copy.extra_bits);
    out.Put(distance - distance_code.first, distance_code.extra_bits);
    position += static_cast<std::uint32_t>(length);
  }
}

std::vector<std::uint8_t> DictionaryStream() {
  BitWriter out;
  out.Put(15, 4);  // WBITS = 24
  std::uint32_t position = 0;
  for (int length = 4; length <= 24; ++length) {
    std::uint32_t words = 1u << kWordBits[length];
    std::uint32_t word = 0;
    while (word < words) {
      DistanceCode code = DistanceCodeFor(position + 1 + word);
      std::uint32_t end = word;
      std::uint32_t end_position = position;
      std::uint32_t last_distance = code.first + (1u << code.extra_bits) - 1;
      // Distances only grow, so the run ends where one leaves the range.
      while (end < words && end_position + 1 + end <= last_distance) {
        ++end;
        end_position += static_cast<std::uint32_t>(length);
      }
      WriteMetaBlock(out, length, word, end, position, code);
      position = end_position;
      word = end;
    }
  }
  out.Put(1, 1);  // ISLAST
  out.Put(1, 1);  // ISLASTEMPTY
  return out.bytes();
}

std::vector<std::uint8_t> ExtractDictionary() {
  std::vector<std::uint8_t> stream = DictionaryStream();
  // One spare byte shows a decoder that produces more than the dictionary.
  std::vector<std::uint8_t> dictionary(kDictionarySize + 1);
  std::size_t size = dictionary.size();
  if (BrotliDecoderDecompress(stream.size(), stream.data(), &size, dictionary.data()) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    Die("the Brotli library rejected the dictionary stream");
  }
  dictionary.resize(size);
  if (dictionary.size() != kDictionarySize) Die("the dictionary has an unexpected size");
  if (Crc32(dictionary) != kDictionaryCrc32) Die("the dictionary has an unexpected CRC-32");
  return dictionary;
}

}  // namespace

int main(int argc, char** argv) {
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      Die("unexpected argument " + arg);
    }
  }
  if (output.empty()) Die("--output is required");

  std::vector<std::uint8_t> dictionary = ExtractDictionary();
  std::ostringstream cpp;
  cpp << "// Generated by pavo-brotli-dictionary. Do not edit.\n"
      << "#include <cstdint>\n#include <span>\n\n"
      << "namespace pavo::generated {\nnamespace {\n"
      << "alignas(16) const std::uint8_t kDictionary[" << dictionary.size() << "] = {";
  for (std::size_t i = 0; i < dictionary.size(); ++i) {
    if (i % 20 == 0) cpp << "\n   ";
    cpp << ' ' << static_cast<unsigned>(dictionary[i]) << ',';
  }
  cpp << "\n};\n}  // namespace\n\n"
      << "std::span<const std::uint8_t, " << dictionary.size()
      << "> BrotliDictionary() { return std::span<const std::uint8_t, " << dictionary.size()
      << ">(kDictionary); }\n\n"
      << "}  // namespace pavo::generated\n";

  std::string text = cpp.str();
  // Rewrite only on change, so an unchanged library does not force a rebuild.
  std::ifstream existing(output, std::ios::binary);
  if (existing && std::string(std::istreambuf_iterator<char>(existing), {}) == text) return 0;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out.write(text.data(), static_cast<std::streamsize>(text.size()))) {
    Die("cannot write " + output);
  }
  return 0;
}
