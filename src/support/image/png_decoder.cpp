/*
 * Turns PNG bytes into RGBA pixels in two stages, so that the library runs only after the layout
 * has been checked. DecodePng confirms the signature, then ReadChunks walks the chunks into a
 * PngLayout holding the header, the palette's place and the joined compressed data. CheckImageData
 * inflates that data just to verify its size and row filters; the result is dropped, and
 * DecodeWithLibrary decodes again from the file's bytes. A palette image with fewer than 256
 * entries goes through PadPalette first, and its pixels are then searched for the filler colour.
 */
#include "support/image/png_decoder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/image/image_size.h"
#include "support/text/ascii.h"
#include "support/zlib/checksum.h"
#include "support/zlib/inflate.h"

// The library is compiled into this file alone, for PNG only, reading
// from memory.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#include <stb/stb_image.h>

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

void WriteBigEndian32(std::uint32_t value, std::uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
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
    // Rounds up to whole bytes, as small depths pack several pixels into one: 10 pixels of 1 bit
    // give (10 + 7) / 8 = 2.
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
  // The size rule runs last; transform swaps its empty success for the header and passes a failure
  // through.
  return CheckImageSize(header.width, header.height).transform([&] { return header; });
}

// The rows of each pass of the image: all of it, or the seven passes of an
// interlaced image. Each row is one filter byte and RowBytes(width) bytes.
struct Pass {
  std::uint32_t width, height;
};

std::vector<Pass> PassesOf(const Header& header) {
  auto pass = [&](std::uint32_t x0, std::uint32_t y0, std::uint32_t dx, std::uint32_t dy) {
    // Counts the columns x0, x0 + dx and so on that fall inside the image. The second pass (x0 =
    // 4, dx = 8) has (5 - 4 + 7) / 8 = 1 column at width 5; at width 4 the guard gives 0 and keeps
    // the unsigned subtraction from wrapping.
    const std::uint32_t w = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
    const std::uint32_t h = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
    // A pass without columns stores no rows at all, so its height is zeroed too; otherwise
    // CheckImageData would count a filter byte for each of its rows.
    return w == 0 || h == 0 ? Pass{0, 0} : Pass{w, h};
  };
  if (!header.interlaced) return {pass(0, 0, 1, 1)};
  return {pass(0, 0, 8, 8), pass(4, 0, 8, 8), pass(0, 4, 4, 8), pass(2, 0, 4, 4),
          pass(0, 2, 2, 4), pass(1, 0, 2, 2), pass(0, 1, 1, 2)};
}

// What the structural check learns of a file.
struct PngLayout {
  Header header;
  std::size_t palette_entries = 0;
  std::size_t palette_offset = 0;  // of the palette chunk's length field
  std::vector<std::uint8_t> compressed;
};

Result<void> CheckTransparency(const PngLayout& layout, std::span<const std::uint8_t> data) {
  switch (layout.header.colour) {
    case kIndexed:
      // Fewer alpha values than palette entries are fine. A chunk ahead of the palette sees zero
      // entries, so it is refused unless empty.
      if (data.size() > layout.palette_entries) return Fail("invalid PNG transparency");
      return {};
    case kGrey:
      if (data.size() != 2) return Fail("invalid PNG transparency");
      return {};
    case kTrueColour:
      if (data.size() != 6) return Fail("invalid PNG transparency");
      return {};
    default: return Fail("a PNG transparency chunk for an image with alpha");
  }
}

// Relies on the caller having matched the signature, so that position starts within bytes. The
// loop ends only at IEND or on a failure, and what follows IEND is not looked at.
Result<PngLayout> ReadChunks(std::span<const std::uint8_t> bytes) {
  PngLayout layout;
  std::size_t position = kSignature.size();
  bool first = true;
  for (;;) {
    // Every chunk costs 12 bytes besides its data: length, type and checksum, four each.
    if (bytes.size() - position < 12) return Fail("the PNG image ends early");
    const std::uint32_t length = ReadBigEndian32(&bytes[position]);
    // Compares with what is left instead of adding to length, so a huge length cannot wrap the
    // sum.
    if (length > bytes.size() - position - 12) return Fail("the PNG image ends early");
    const auto typed = bytes.subspan(position + 4, 4 + length);
    const std::string_view type(reinterpret_cast<const char*>(typed.data()), 4);
    const auto data = typed.subspan(4);
    if (Crc32(typed) != ReadBigEndian32(&bytes[position + 8 + length])) {
      return Fail("a damaged PNG chunk: " + std::string(type));
    }
    const std::size_t start = position;
    position += 12 + length;

    // Fails both when the first chunk is something else and when a header turns up again later.
    if (first != (type == "IHDR")) return Fail("a PNG image must begin with its header");
    first = false;
    if (type == "IHDR") {
      PAVO_ASSIGN_OR_RETURN(layout.header, ParseHeader(data));
    } else if (type == "PLTE") {
      if (data.empty() || data.size() % 3 != 0 || data.size() > 3 * 256 ||
          layout.palette_entries != 0) {
        return Fail("invalid PNG palette");
      }
      layout.palette_entries = data.size() / 3;
      layout.palette_offset = start;
    } else if (type == "tRNS") {
      PAVO_RETURN_IF_ERROR(CheckTransparency(layout, data));
    } else if (type == "IDAT") {
      // Image data may be split over several chunks that form one zlib stream, so it is joined
      // before inflating.
      layout.compressed.insert(layout.compressed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      return layout;
    } else if (IsAsciiUpper(type[0])) {
      // An upper-case first letter marks a chunk that a decoder must understand; other unknown
      // chunks match no branch and are skipped.
      return Fail("unsupported critical PNG chunk " + std::string(type));
    }
  }
}

// Inflates the image data, bounded by the size the header implies, and
// checks that it is exactly that size and that every row names a filter.
Result<void> CheckImageData(const PngLayout& layout) {
  const Header& header = layout.header;
  std::size_t expected = 0;
  for (const Pass& pass : PassesOf(header)) {
    // A 3x2 true-colour image of depth 8 needs 2 * (1 + 9) = 20 bytes.
    expected += std::size_t{pass.height} * (1 + header.RowBytes(pass.width));
  }
  PAVO_ASSIGN_OR_RETURN(const std::vector<std::uint8_t> raw,
                        InflateZlib(layout.compressed, expected).transform_error([](auto reason) {
                          return "invalid PNG image data: " + reason;
                        }));
  if (raw.size() != expected) return Fail("invalid PNG image data: too little data");
  std::size_t offset = 0;
  // The size check above keeps offset inside raw, as this walk adds up the same terms as expected.
  for (const Pass& pass : PassesOf(header)) {
    for (std::uint32_t y = 0; y < pass.height; ++y) {
      const int filter = raw[offset];
      if (filter > 4) return Fail("invalid PNG row filter " + std::to_string(filter));
      offset += 1 + header.RowBytes(pass.width);
    }
  }
  return {};
}

// The library leaves palette entries past the palette's end undefined, so a
// palette image is handed over with its palette filled to 256 entries of a
// colour no real entry has; a pixel of that colour then names an index out
// of range.
struct PaddedPalette {
  std::vector<std::uint8_t> png;
  std::array<std::uint8_t, 3> filler;
};

PaddedPalette PadPalette(std::span<const std::uint8_t> bytes, const PngLayout& layout) {
  const std::size_t start = layout.palette_offset;
  const std::size_t old_length = layout.palette_entries * 3;
  const auto entries = bytes.subspan(start + 8, old_length);
  std::array<std::uint8_t, 3> filler{};
  // Tries 0, 1, 2 and so on as packed colours. With n entries, one of the first n + 1 candidates
  // must be free, so the loop ends.
  for (std::uint32_t rgb = 0;; ++rgb) {
    filler = {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
              static_cast<std::uint8_t>(rgb)};
    bool used = false;
    for (std::size_t i = 0; i < old_length && !used; i += 3) {
      used = std::equal(filler.begin(), filler.end(), entries.begin() + i);
    }
    if (!used) break;
  }
  std::vector<std::uint8_t> chunk(12 + 3 * 256);
  WriteBigEndian32(3 * 256, chunk.data());
  std::copy_n(bytes.begin() + start + 4, 4 + old_length, chunk.begin() + 4);
  for (std::size_t i = old_length; i < 3 * 256; i += 3) {
    std::copy(filler.begin(), filler.end(), chunk.begin() + 8 + i);
  }
  // Computed after the fill, since the checksum covers the type and all 768 palette bytes.
  WriteBigEndian32(Crc32(std::span(chunk).subspan(4, 4 + 3 * 256)), &chunk[8 + 3 * 256]);

  PaddedPalette padded{{}, filler};
  padded.png.reserve(bytes.size() + chunk.size());
  padded.png.insert(padded.png.end(), bytes.begin(), bytes.begin() + start);
  padded.png.insert(padded.png.end(), chunk.begin(), chunk.end());
  // Resumes after the old chunk's 12 + old_length bytes, so the 18 bytes of a 2-entry palette give
  // way to 780.
  padded.png.insert(padded.png.end(), bytes.begin() + start + 12 + old_length, bytes.end());
  return padded;
}

struct StbFree {
  void operator()(stbi_uc* pixels) const { stbi_image_free(pixels); }
};

Result<DecodedImage> DecodeWithLibrary(std::span<const std::uint8_t> bytes, const Header& header) {
  if (bytes.size() > INT_MAX) return Fail("the PNG image is too large");
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 asks for RGBA whatever the file holds, so channels, which receives the file's own
  // count, goes unread. The unique_ptr frees the buffer on each return below.
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(
      bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4));
  if (!pixels) return Fail(std::string("invalid PNG image: ") + stbi_failure_reason());
  if (static_cast<std::uint32_t>(width) != header.width ||
      static_cast<std::uint32_t>(height) != header.height) {
    return Fail("invalid PNG image: the decoded size differs from the header");
  }
  DecodedImage image{header.width, header.height, {}};
  image.rgba.assign(pixels.get(), pixels.get() + std::size_t{header.width} * header.height * 4);
  return image;
}

}  // namespace

bool LooksLikePng(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= kSignature.size() &&
         std::equal(kSignature.begin(), kSignature.end(), bytes.begin());
}

Result<DecodedImage> DecodePng(std::span<const std::uint8_t> bytes) {
  if (!LooksLikePng(bytes)) return Fail("not a PNG image");
  PAVO_ASSIGN_OR_RETURN(const PngLayout layout, ReadChunks(bytes));
  if (layout.header.colour == kIndexed && layout.palette_entries == 0) {
    return Fail("a PNG palette image without a palette");
  }
  PAVO_RETURN_IF_ERROR(CheckImageData(layout));
  // Only a short palette can be overrun: an index has at most 8 bits, so 256 entries cover every
  // value.
  if (layout.header.colour != kIndexed || layout.palette_entries == 256) {
    return DecodeWithLibrary(bytes, layout.header);
  }

  const PaddedPalette padded = PadPalette(bytes, layout);
  PAVO_ASSIGN_OR_RETURN(auto image, DecodeWithLibrary(padded.png, layout.header));
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    // CheckTransparency allows no alpha values past the real entries, so filler entries stay
    // opaque, and a match in both colour and alpha can only come from an index beyond the palette.
    if (std::equal(padded.filler.begin(), padded.filler.end(), image.rgba.begin() + i) &&
        image.rgba[i + 3] == 255) {
      return Fail("a PNG palette index out of range");
    }
  }
  return image;
}

}  // namespace pavo
