#include "support/brotli/brotli.h"

#if defined(PAVO_NO_BROTLI_LIBRARY)
#include "support/brotli/decoder.h"
#else
#include <brotli/decode.h>
#endif

#include <algorithm>
#include <memory>

namespace pavo {

#if defined(PAVO_NO_BROTLI_LIBRARY)

namespace generated {
std::span<const std::uint8_t, 122784> BrotliDictionary();
}  // namespace generated

// The cross build has no Brotli library: our own decoder, with the static
// dictionary taken from the build machine's library (docs/windows-build.md).
std::optional<std::vector<std::uint8_t>> BrotliDecompress(std::span<const std::uint8_t> stream) {
  return DecodeBrotli(stream, generated::BrotliDictionary());
}

#else

namespace {
struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};
constexpr std::size_t kWindow = 4096;
}  // namespace

std::optional<std::vector<std::uint8_t>> BrotliDecompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  std::vector<std::uint8_t> out;
  out.reserve(stream.size());
  std::size_t offset = 0;
  std::uint8_t window[kWindow];
  while (true) {
    // Input moves in windows of at most kWindow bytes, like the output.
    std::size_t chunk = std::min(kWindow, stream.size() - offset);
    std::size_t available_in = chunk;
    const std::uint8_t* next_in = stream.data() + offset;
    BrotliDecoderResult result;
    do {
      std::size_t available_out = kWindow;
      std::uint8_t* next_out = window;
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      out.insert(out.end(), window, window + (kWindow - available_out));
    } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
    offset += chunk - available_in;

    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        // Trailing bytes after the final block make the stream malformed.
        if (offset != stream.size()) return std::nullopt;
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
        if (offset >= stream.size()) return std::nullopt;  // cut short
        break;
      default: return std::nullopt;
    }
  }
}

#endif

}  // namespace pavo
