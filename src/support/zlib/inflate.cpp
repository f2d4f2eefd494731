#include "support/zlib/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>

namespace pavo {
namespace {

// Owns a zlib inflate stream.
struct InflateStream {
  z_stream stream{};
  bool open = false;
  InflateStream() { open = inflateInit(&stream) == Z_OK; }
  ~InflateStream() {
    if (open) inflateEnd(&stream);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

// zlib's message for a damaged stream, in the words our callers show.
std::string DescribeDataError(const char* message) {
  const std::string_view text = message ? message : "";
  if (text == "incorrect header check" || text == "unknown compression method" ||
      text == "invalid window size") {
    return "not a zlib stream";
  }
  if (text == "invalid block type") return "invalid deflate block type";
  if (text == "invalid stored block lengths") return "invalid stored block length";
  if (text == "incorrect data check") return "the zlib checksum does not match";
  if (text == "invalid distance too far back") return "a distance before the start of the data";
  return "invalid deflate data: " + std::string(text);
}

}  // namespace

Result<std::vector<std::uint8_t>> InflateZlib(std::span<const std::uint8_t> input,
                                              std::size_t max_output) {
  // The header is read here so that a preset dictionary is named before
  // zlib asks for one (which it does only after four more bytes).
  if (input.size() < 2) return Fail("the compressed data ends early");
  if ((input[0] & 0x0F) != 8 || ((input[0] << 8) | input[1]) % 31 != 0) {
    return Fail("not a zlib stream");
  }
  if (input[1] & 0x20) return Fail("a zlib stream with a preset dictionary");

  InflateStream inflater;
  if (!inflater.open) return Fail("the inflater could not start");
  z_stream& stream = inflater.stream;
  // zlib counts in uInt; a span longer than that is fed in pieces.
  constexpr std::size_t kMaxPiece = std::numeric_limits<uInt>::max();
  std::vector<std::uint8_t> output;
  std::array<std::uint8_t, 16384> buffer;
  for (;;) {
    if (stream.avail_in == 0 && !input.empty()) {
      const std::size_t piece = std::min(input.size(), kMaxPiece);
      stream.next_in = const_cast<Bytef*>(input.data());  // zlib does not write input
      stream.avail_in = static_cast<uInt>(piece);
      input = input.subspan(piece);
    }
    stream.next_out = buffer.data();
    stream.avail_out = static_cast<uInt>(buffer.size());
    const int status = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = buffer.size() - stream.avail_out;
    if (produced > max_output - output.size()) {
      return Fail("the decompressed data is larger than expected");
    }
    output.insert(output.end(), buffer.begin(), buffer.begin() + produced);
    switch (status) {
      case Z_STREAM_END: return output;
      case Z_OK: break;
      case Z_BUF_ERROR:
        // No progress is possible: the input is used up before the end.
        if (stream.avail_in == 0 && input.empty()) return Fail("the compressed data ends early");
        break;
      case Z_DATA_ERROR: return Fail(DescribeDataError(stream.msg));
      case Z_MEM_ERROR: return Fail("out of memory while inflating");
      default: return Fail("invalid deflate data");
    }
    if (status == Z_OK && produced == 0 && stream.avail_in == 0 && input.empty()) {
      return Fail("the compressed data ends early");
    }
  }
}

}  // namespace pavo
