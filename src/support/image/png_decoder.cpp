#include "support/image/png_decoder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/zlib/inflate.h"

namespace pavo {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

enum ColourType : std::uint8_t {
  kGrey = 0,
  kTrueColour = 2,
  kIndexed = 3,
  kGreyAlpha = 4,
  kTrueColourAlpha = 6,
};

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint32_t Crc32(std::span<const std::uint8_t> data) {
  static constexpr auto kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint8_t byte : data) crc = kTable[(crc ^ byte) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

struct Header {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int depth = 0;
  int colour = 0;
  bool interlaced = false;

  int channels() const {
    switch (colour) {
      case kTrueColour: return 3;
      case kGreyAlpha: return 2;
      case kTrueColourAlpha: return 4;
      default: return 1;
    }
  }
  // Bytes of one row of `width` pixels, without the filter byte.
  std::size_t RowBytes(std::uint32_t pixels) const {
    return (std::size_t{pixels} * channels() * depth + 7) / 8;
  }
};

Result<Header> ParseHeader(std::span<const std::uint8_t> data) {
  if (data.size() != 13) return Fail("invalid PNG header");
  Header header;
  header.width = ReadBigEndian32(data.data());
  header.height = ReadBigEndian32(data.data() + 4);
  header.depth = data[8];
  header.colour = data[9];
  if (data[10] != 0 || data[11] != 0 || data[12] > 1) return Fail("invalid PNG header");
  header.interlaced = data[12] == 1;
  const int depth = header.depth;
  bool valid = false;
  switch (header.colour) {
    case kGrey: valid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case kIndexed: valid = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case kTrueColour:
    case kGreyAlpha:
    case kTrueColourAlpha: valid = depth == 8 || depth == 16; break;
    default: break;
  }
  if (!valid) return Fail("invalid PNG colour type and bit depth");
  if (auto size = RgbaImage::CheckSize(header.width, header.height); !size) {
    return Fail(size.error());
  }
  return header;
}

// One pass of the image: all of it, or one of the seven interlacing passes.
struct Pass {
  std::uint32_t x0, y0, dx, dy;
  std::uint32_t width, height;
};

std::vector<Pass> PassesOf(const Header& header) {
  auto pass = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
    const std::uint32_t w = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
    const std::uint32_t h = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
    return Pass{x0, y0, dx, dy, w, h};
  };
  if (!header.interlaced) return {pass(0, 0, 1, 1)};
  return {pass(0, 0, 8, 8), pass(4, 0, 8, 8), pass(0, 4, 4, 8), pass(2, 0, 4, 4),
          pass(0, 2, 2, 4), pass(1, 0, 2, 2), pass(0, 1, 1, 2)};
}

int Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Reverses the filter of `row` in place, given the previous (unfiltered)
// row, which is all zeros for the first row of a pass.
Result<void> Unfilter(int filter, std::span<std::uint8_t> row, std::span<const std::uint8_t> up,
                      std::size_t step) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    const int left = i >= step ? row[i - step] : 0;
    const int above = up[i];
    const int corner = i >= step ? up[i - step] : 0;
    int predictor = 0;
    switch (filter) {
      case 0: predictor = 0; break;
      case 1: predictor = left; break;
      case 2: predictor = above; break;
      case 3: predictor = (left + above) / 2; break;
      case 4: predictor = Paeth(left, above, corner); break;
      default: return Fail("invalid PNG row filter " + std::to_string(filter));
    }
    row[i] = static_cast<std::uint8_t>(row[i] + predictor);
  }
  return {};
}

struct Palette {
  std::vector<std::array<std::uint8_t, 4>> entries;
};

class PngDecoder {
 public:
  explicit PngDecoder(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  Result<std::shared_ptr<const RgbaImage>> Decode() {
    if (!LooksLikePng(bytes_)) return Fail("not a PNG image");
    if (auto chunks = ReadChunks(); !chunks) return Fail(chunks.error());
    if (header_.colour == kIndexed && palette_.entries.empty()) {
      return Fail("a PNG palette image without a palette");
    }
    std::size_t expected = 0;
    for (const Pass& pass : PassesOf(header_)) {
      if (pass.width != 0 && pass.height != 0) {
        expected += std::size_t{pass.height} * (1 + header_.RowBytes(pass.width));
      }
    }
    auto raw = InflateZlib(compressed_, expected);
    if (!raw) return Fail("invalid PNG image data: " + raw.error());
    if (raw->size() != expected) return Fail("invalid PNG image data: too little data");

    pixels_.assign(std::size_t{header_.width} * header_.height * 4, 0);
    std::size_t offset = 0;
    for (const Pass& pass : PassesOf(header_)) {
      if (pass.width == 0 || pass.height == 0) continue;
      if (auto done = DecodePass(pass, std::span(*raw).subspan(offset)); !done) {
        return Fail(done.error());
      }
      offset += std::size_t{pass.height} * (1 + header_.RowBytes(pass.width));
    }
    return RgbaImage::Make(header_.width, header_.height, std::move(pixels_));
  }

 private:
  Result<void> ReadChunks() {
    std::size_t position = kSignature.size();
    bool first = true;
    for (;;) {
      if (bytes_.size() - position < 12) return Fail("the PNG image ends early");
      const std::uint32_t length = ReadBigEndian32(&bytes_[position]);
      if (length > bytes_.size() - position - 12) return Fail("the PNG image ends early");
      const auto typed = bytes_.subspan(position + 4, 4 + length);
      const std::string_view type(reinterpret_cast<const char*>(typed.data()), 4);
      const auto data = typed.subspan(4);
      if (Crc32(typed) != ReadBigEndian32(&bytes_[position + 8 + length])) {
        return Fail("a damaged PNG chunk: " + std::string(type));
      }
      position += 12 + length;

      if (first != (type == "IHDR")) return Fail("a PNG image must begin with its header");
      first = false;
      if (type == "IHDR") {
        auto header = ParseHeader(data);
        if (!header) return Fail(header.error());
        header_ = *header;
      } else if (type == "PLTE") {
        if (data.empty() || data.size() % 3 != 0 || data.size() > 3 * 256) {
          return Fail("invalid PNG palette");
        }
        for (std::size_t i = 0; i < data.size(); i += 3) {
          palette_.entries.push_back({data[i], data[i + 1], data[i + 2], 255});
        }
      } else if (type == "tRNS") {
        if (auto read = ReadTransparency(data); !read) return read;
      } else if (type == "IDAT") {
        compressed_.insert(compressed_.end(), data.begin(), data.end());
      } else if (type == "IEND") {
        return {};
      } else if (type[0] >= 'A' && type[0] <= 'Z') {
        return Fail("unsupported critical PNG chunk " + std::string(type));
      }
    }
  }

  Result<void> ReadTransparency(std::span<const std::uint8_t> data) {
    switch (header_.colour) {
      case kIndexed:
        if (data.size() > palette_.entries.size()) return Fail("invalid PNG transparency");
        for (std::size_t i = 0; i < data.size(); ++i) palette_.entries[i][3] = data[i];
        return {};
      case kGrey:
        if (data.size() != 2) return Fail("invalid PNG transparency");
        key_ = {static_cast<std::uint16_t>((data[0] << 8) | data[1]), 0, 0};
        return {};
      case kTrueColour:
        if (data.size() != 6) return Fail("invalid PNG transparency");
        key_ = {static_cast<std::uint16_t>((data[0] << 8) | data[1]),
                static_cast<std::uint16_t>((data[2] << 8) | data[3]),
                static_cast<std::uint16_t>((data[4] << 8) | data[5])};
        return {};
      default:
        return Fail("a PNG transparency chunk for an image with alpha");
    }
  }

  // The sample `index` of an unfiltered row, at the image's bit depth.
  std::uint16_t Sample(std::span<const std::uint8_t> row, std::size_t index) const {
    switch (header_.depth) {
      case 16: return static_cast<std::uint16_t>((row[2 * index] << 8) | row[2 * index + 1]);
      case 8: return row[index];
      default: {
        const std::size_t bit = index * header_.depth;
        const int shift = 8 - header_.depth - static_cast<int>(bit % 8);
        return static_cast<std::uint16_t>((row[bit / 8] >> shift) & ((1 << header_.depth) - 1));
      }
    }
  }

  std::uint8_t To8Bits(std::uint16_t sample) const {
    if (header_.depth == 16) return static_cast<std::uint8_t>(sample >> 8);
    return static_cast<std::uint8_t>(sample * 255 / ((1 << header_.depth) - 1));
  }

  Result<void> DecodePass(const Pass& pass, std::span<std::uint8_t> data) {
    const std::size_t row_bytes = header_.RowBytes(pass.width);
    const std::size_t step = std::max<std::size_t>(1, header_.channels() * header_.depth / 8);
    std::vector<std::uint8_t> previous(row_bytes, 0);
    const int channels = header_.channels();
    for (std::uint32_t y = 0; y < pass.height; ++y) {
      auto line = data.subspan(std::size_t{y} * (row_bytes + 1), row_bytes + 1);
      auto row = line.subspan(1);
      if (auto unfiltered = Unfilter(line[0], row, previous, step); !unfiltered) {
        return unfiltered;
      }
      for (std::uint32_t x = 0; x < pass.width; ++x) {
        const std::size_t first = std::size_t{x} * channels;
        std::array<std::uint16_t, 4> raw{};
        for (int c = 0; c < channels; ++c) raw[c] = Sample(row, first + c);
        std::uint8_t* out = &pixels_[(std::size_t{pass.y0 + y * pass.dy} * header_.width +
                                      pass.x0 + x * pass.dx) * 4];
        if (auto written = WritePixel(raw, out); !written) return written;
      }
      std::copy(row.begin(), row.end(), previous.begin());
    }
    return {};
  }

  Result<void> WritePixel(const std::array<std::uint16_t, 4>& raw, std::uint8_t* out) const {
    switch (header_.colour) {
      case kGrey:
        out[0] = out[1] = out[2] = To8Bits(raw[0]);
        out[3] = key_ && (*key_)[0] == raw[0] ? 0 : 255;
        break;
      case kTrueColour:
        for (int c = 0; c < 3; ++c) out[c] = To8Bits(raw[c]);
        out[3] = key_ && (*key_)[0] == raw[0] && (*key_)[1] == raw[1] && (*key_)[2] == raw[2]
                     ? 0
                     : 255;
        break;
      case kIndexed:
        if (raw[0] >= palette_.entries.size()) return Fail("a PNG palette index out of range");
        std::copy_n(palette_.entries[raw[0]].begin(), 4, out);
        break;
      case kGreyAlpha:
        out[0] = out[1] = out[2] = To8Bits(raw[0]);
        out[3] = To8Bits(raw[1]);
        break;
      default:
        for (int c = 0; c < 4; ++c) out[c] = To8Bits(raw[c]);
        break;
    }
    return {};
  }

  std::span<const std::uint8_t> bytes_;
  Header header_;
  Palette palette_;
  std::optional<std::array<std::uint16_t, 3>> key_;  // tRNS colour key
  std::vector<std::uint8_t> compressed_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

Result<std::shared_ptr<const RgbaImage>> DecodePng(std::span<const std::uint8_t> bytes) {
  return PngDecoder(bytes).Decode();
}

}  // namespace pavo
