// Our Brotli decoder against the build machine's library. The first byte
// picks a mode:
//   0: the rest is a stream; both decoders must give the same verdict and
//      the same bytes.
//   1: the rest is compressed by the library's encoder (quality and window
//      from the first byte) and must come back whole from ours.
//   2: as 1, then one byte of the stream is damaged (where and how from the
//      input) and both decoders must again agree.
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "support/brotli/decoder.h"

namespace pavo::generated {
std::span<const std::uint8_t, 122784> BrotliDictionary();
}  // namespace pavo::generated

namespace {

using Bytes = std::vector<std::uint8_t>;

// Outputs beyond this are not compared; both decoders must then fail.
constexpr std::size_t kMaxOutput = std::size_t{256} << 10;

void Check(bool condition) {
  if (!condition) std::abort();
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

enum class Verdict { kDecoded, kRejected, kTooLarge };

// The library's verdict on a whole stream, with nothing allowed after it.
Verdict LibraryDecode(std::span<const std::uint8_t> stream, Bytes& output) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  Check(decoder != nullptr);
  static std::uint8_t buffer[kMaxOutput];
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t available_out = kMaxOutput;
  std::uint8_t* next_out = buffer;
  BrotliDecoderResult result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in,
                                                             &available_out, &next_out, nullptr);
  if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return Verdict::kTooLarge;
  if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return Verdict::kRejected;
  output.assign(buffer, next_out);
  return Verdict::kDecoded;
}

std::optional<Bytes> OurDecode(std::span<const std::uint8_t> stream) {
  return pavo::DecodeBrotli(stream, pavo::generated::BrotliDictionary(), kMaxOutput);
}

void CompareDecoders(std::span<const std::uint8_t> stream) {
  Bytes theirs;
  Verdict verdict = LibraryDecode(stream, theirs);
  std::optional<Bytes> ours = OurDecode(stream);
  if (verdict == Verdict::kDecoded) {
    Check(ours.has_value() && *ours == theirs);
  } else {
    Check(!ours.has_value());
  }
}

Bytes Compress(std::span<const std::uint8_t> input, int quality, int window) {
  std::size_t size = BrotliEncoderMaxCompressedSize(input.size());
  Bytes stream(size == 0 ? input.size() + 1024 : size);
  size = stream.size();
  Check(BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, input.size(), input.data(),
                              &size, stream.data()) == BROTLI_TRUE);
  stream.resize(size);
  return stream;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::uint8_t control = data[0];
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  int quality = (control >> 2) % 12;                           // 0..11
  int window = 10 + ((control >> 6) & 3) * 4 + (quality & 2);  // 10..24
  switch (control & 3) {
    case 0:
    case 3: CompareDecoders(rest); break;
    case 1: {
      Bytes stream = Compress(rest, quality, window);
      std::optional<Bytes> ours = OurDecode(stream);
      Check(ours.has_value() && std::equal(ours->begin(), ours->end(), rest.begin(), rest.end()));
      break;
    }
    case 2: {
      if (rest.size() < 2) return 0;
      // The last two bytes say where and how to damage; the rest is compressed.
      std::span<const std::uint8_t> input = rest.first(rest.size() - 2);
      Bytes stream = Compress(input, quality, window);
      std::size_t position =
          (std::size_t{rest[rest.size() - 2]} * 131 + input.size()) % stream.size();
      stream[position] ^= static_cast<std::uint8_t>(rest.back() == 0 ? 0x80 : rest.back());
      CompareDecoders(stream);
      break;
    }
  }
  return 0;
}
