/*
 * Compressed streams and PNG images stored as hex text are decoded and compared with data computed
 * by formula, so no expected pixels are kept in the file. FromHex turns the text into bytes;
 * Letters predicts the inflated data, and ExpectedPixels predicts the RGBA output from Sample and
 * To8Bits. The formulas and the encoded vectors form a pair: changing one without regenerating the
 * other makes the tests fail. Separate tables feed damaged input and compare the exact error text.
 * One test reads icon files from the source tree and compares the smaller one with the built-in
 * window icon.
 */
#include "support/image/png_decoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "context/default_icon.h"
#include "support/zlib/inflate.h"
#include "source_tree.h"

namespace pavo {
namespace {

// Takes two digits at a time, so "78da" gives 0x78 and 0xda. An odd last digit is dropped, and
// std::stoi throws if a pair does not start with a hex digit.
std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Adding to i rather than subtracting from size() keeps the condition right for an empty string,
  // where an unsigned size() - 1 would wrap around.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The text the compressed vectors below hold.
std::vector<std::uint8_t> Letters(std::size_t count) {
  std::vector<std::uint8_t> letters;
  for (std::size_t i = 0; i < count; ++i) {
    // The square makes the steps between letters uneven, while the result stays within 'a' to 'z'.
    // For i = 0 to 6 the integer division gives 0, 0, 0, 1, 2, 3, 5, so the text begins "aaabcdf".
    letters.push_back(static_cast<std::uint8_t>((i * i / 7) % 26 + 'a'));
  }
  return letters;
}

TEST(Inflate, DecodesEveryBlockType) {
  struct Case {
    const char* name;
    std::size_t length;
    const char* zlib;
  };
  const Case kCases[] = {
      {"stored", 40,
       "7801012800d7ff61616162636466686a6c6f72757963676b70757a666c7278656c736169717968717a6a7464"
       "6e"
       "796a552610ee"},
      {"fixed", 40,
       "78da4b4c4c4c4a4e49cbc8cac92f2aad4c4ecf2e28ad4acb29aa48cd294ecc2caccc28acca2a49c9abcc0200"
       "55"
       "2610ee"},
      {"dynamic", 600,
       "78daedced11504110c40d15a11640823c810d5ef4e17fbb1b780779e31c63a0898e8eea22ee6262750df9e86"
       "b9"
       "58914f9a5035491c9e81a187898b0cc75540089e1ab467afa3a0dbb3117aab4b06b7bbbeeec643965a8fd4e6"
       "76"
       "5886fadc35d40748a0acc88616ced0bf65f6234ad20a331d46e5cb0cf2bb5338d272742afda684019c35afff"
       "f54"
       "f5f7f007325ffd2"},
      {"empty", 0, "78da030000000001"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The limit of 1000 lies above the longest case, 600 bytes, so it plays no part here; the next
    // test covers it.
    auto inflated = InflateZlib(FromHex(c.zlib), 1000);
    // ASSERT leaves the test at the first failure, so the dereference below is reached only with a
    // value.
    ASSERT_TRUE(inflated.ok()) << inflated.error();
    EXPECT_EQ(*inflated, Letters(c.length));
  }
}

TEST(Inflate, RefusesDamagedOrOversizedStreams) {
  // The same stream as the "dynamic" case above, which inflates to 600 bytes. Most of the damaged
  // inputs are cut or patched from it.
  const std::string dynamic =
      "78daedced11504110c40d15a11640823c810d5ef4e17fbb1b780779e31c63a0898e8eea22ee6262750df9e86"
      "b9"
      "58914f9a5035491c9e81a187898b0cc75540089e1ab467afa3a0dbb3117aab4b06b7bbbeeec643965a8fd4e6"
      "76"
      "5886fadc35d40748a0acc88616ced0bf65f6234ad20a331d46e5cb0cf2bb5338d272742afda684019c35afff"
      "f54"
      "f5f7f007325ffd2";
  // The stream is a std::string here because several rows are assembled from pieces at run time.
  struct Case {
    const char* name;
    std::string zlib;
    std::size_t max_output;
    const char* error;
  };
  // Offsets count hex digits, two to a byte. A limit of 599 is one byte short of the 600 produced,
  // "truncated" keeps the first 50 bytes, "checksum" replaces only the last byte, and "header"
  // replaces the first two.
  const Case kCases[] = {
      {"over the limit", dynamic, 599, "the decompressed data is larger than expected"},
      {"truncated", dynamic.substr(0, 100), 1000, "the compressed data ends early"},
      {"checksum", dynamic.substr(0, dynamic.size() - 2) + "00", 1000,
       "the zlib checksum does not match"},
      {"header", "78db" + dynamic.substr(4), 1000, "not a zlib stream"},
      {"dictionary", "78bb", 1000, "a zlib stream with a preset dictionary"},
      {"block type 3", "7801070000", 1000, "invalid deflate block type"},
      {"stored length", "7801010500000000", 1000, "invalid stored block length"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto inflated = InflateZlib(FromHex(c.zlib), c.max_output);
    ASSERT_FALSE(inflated.ok());
    // The whole message is compared, so rewording an error in the inflater means changing this
    // table too.
    EXPECT_EQ(inflated.error(), c.error);
  }
}

// The pixels the encoded images below hold, by colour type and depth.
int Sample(int x, int y, int channel, int depth) {
  // The large factors make both bytes of a 16-bit sample vary. Pixel (1, 0) in channel 0 gives
  // 7919, or 0x1eef.
  if (depth == 16) return (x * 7919 + y * 104729 + channel * 7) % 65536;
  // The remainder keeps the sample within its depth. Pixel (1, 0) in channel 0 gives 7, which
  // becomes 1 at depth 1, 3 at depth 2, and stays 7 at depths 4 and 8.
  return (x * 7 + y * 13 + channel * 29) % (1 << depth);
}
// 16-bit samples keep their high byte, so 7919 becomes 30. Smaller depths are stretched to the
// full range: at depth 2 the samples 0 to 3 become 0, 85, 170 and 255, and at depth 4 a 7 becomes
// 119. At depth 8 the value is unchanged.
std::uint8_t To8Bits(int sample, int depth) {
  return static_cast<std::uint8_t>(depth == 16 ? sample >> 8 : sample * 255 / ((1 << depth) - 1));
}
// Builds the image row by row from the top, four bytes to a pixel with no padding between rows,
// which is the layout DecodePng must return.
std::vector<std::uint8_t> ExpectedPixels(int width, int height, int colour, int depth) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto channel = [&](int c) { return To8Bits(Sample(x, y, c, depth), depth); };
      // Grey and true colour images carry the colour of pixel (1, 0) as
      // their transparent colour key.
      auto keyed = [&](int channels) {
        // Samples are compared at their full depth, before reduction to 8 bits. Two 16-bit colours
        // that share their high bytes but differ below are therefore not both transparent. Other
        // pixels can match the key as well: at depth 1 the key is 1, and pixel (0, 1) gives 13 % 2
        // = 1, so it is transparent too.
        for (int c = 0; c < channels; ++c) {
          if (Sample(x, y, c, depth) != Sample(1, 0, c, depth)) return false;
        }
        return true;
      };
      switch (colour) {
        case 0:
          // The single grey sample fills red, green and blue; only the key decides alpha, which is
          // either 0 or 255.
          rgba.insert(rgba.end(),
                      {channel(0), channel(0), channel(0), std::uint8_t(keyed(1) ? 0 : 255)});
          break;
        case 2:
          // All three channels must match the key before the pixel turns transparent.
          rgba.insert(rgba.end(),
                      {channel(0), channel(1), channel(2), std::uint8_t(keyed(3) ? 0 : 255)});
          break;
        case 3: {
          // The palette has six entries unless the depth cannot address that many: two at depth 1,
          // four at depth 2.
          const int entries = std::min(1 << depth, 6);
          // The index wraps within the palette, so it is always in range. With six entries, pixel
          // (4, 3) gives 10 % 6 = 4.
          const int i = (x + 2 * y) % entries;
          // The colours follow the formula the encoded palettes were filled with. At most the
          // first three entries have an alpha of their own, 0, 17 and 34; the later ones are
          // opaque, as PNG prescribes for entries its transparency chunk does not reach.
          rgba.insert(rgba.end(), {std::uint8_t(i * 37 % 256), std::uint8_t(i * 91 % 256),
                                   std::uint8_t(i * 53 % 256),
                                   std::uint8_t(i < std::min(entries, 3) ? i * 17 % 256 : 255)});
          break;
        }
        // Here channel 1 is the alpha sample, not green, so it goes last and is scaled like a
        // colour.
        case 4: rgba.insert(rgba.end(), {channel(0), channel(0), channel(0), channel(1)}); break;
        // Reached by colour type 6 in the table, whose four channels are already in RGBA order.
        default: rgba.insert(rgba.end(), {channel(0), channel(1), channel(2), channel(3)}); break;
      }
    }
  }
  return rgba;
}

// The colour field holds PNG's own colour type number: 0 grey, 2 true colour, 3 palette, 4 grey
// with alpha, 6 true colour with alpha. Depth is the number of bits per sample, or per index for a
// palette.
struct PngCase {
  int width, height, colour, depth;
  // Used only in the trace text. ExpectedPixels does not receive it, because an interlaced image
  // must decode to the same pixel order as a plain one.
  bool interlaced;
  const char* png;
};

// Every colour type and bit depth; rows use the five filters in turn; a
// gamma chunk to skip; image data split over two chunks; some streams
// stored rather than compressed.
const PngCase kPngCases[] = {
    {5, 4, 0, 1, false,
     "89504e470d0a1a0a0000000d49484452000000050000000401000000006e48c8ed0000000467414d410000b1"
     "8f0bfc61050000000274524e5300010194fdae000000084944415478da6308605cc1b460330cd10000000849"
     "44415482b90100080c0227da7500940000000049454e44ae426082"},
    {5, 4, 0, 2, false,
     "89504e470d0a1a0a0000000d494844520000000500000004020000000029e8b23d0000000467414d410000b1"
     "8f0bfc61050000000274524e530003ef9a9c820000000a4944415478da63b06460f4fbc4e488542aaa000000"
     "0a49444154eac03c9b0f000f4802ae538fb7e00000000049454e44ae426082"},
    {5, 4, 0, 4, false,
     "89504e470d0a1a0a0000000d4948445200000005000000040400000000a6a8479d0000000467414d410000b1"
     "8f0bfc61050000000274524e530007e8f7589b0000000c4944415478da63607f7a80f1cabd7b4cd2e2302600"
     "00000d4944415467ef5e60d6bb760900425e0893428f61560000000049454e44ae426082"},
    {5, 4, 0, 8, false,
     "89504e470d0a1a0a0000000d49484452000000050000000408000000006358aa9c0000000467414d410000b1"
     "8f0bfc61050000000274524e530007e8f7589b0000000d4944415478da636060e7139561e4650702d0ad121a"
     "0000000d49444154265e106096e20202000b6e00f9083311620000000049454e44ae426082"},
    {5, 4, 0, 16, false,
     "89504e470d0a1a0a0000000d494844520000000500000004100000000033c876df0000000467414d410000b1"
     "8f0bfc61050000000274524e531eef92670d0e000000184944415478da636060907b6f7b2fe66cf51ec69992"
     "f2efe5decb03211d6c10bb0000001949444154d34cc99992b3244124f326a318961896bb2d775b007d081159"
     "ba93d7f30000000049454e44ae426082"},
    {5, 4, 2, 8, false,
     "89504e470d0a1a0a0000000d4948445200000005000000040802000000c95162170000000467414d410000b1"
     "8f0bfc61050000000674524e53000700240041e21944bb000000144944415478da636090b5625771e4d3f610"
     "35f297b10c63e4a5c7f52e0000001549444154d5726747024cbca880594ad39c0b090000c94f0513410a3a82"
     "0000000049454e44ae426082"},
    {5, 4, 2, 16, false,
     "89504e470d0a1a0a0000000d494844520000000500000004100200000099c1be540000000467414d410000b1"
     "8f0bfc61050000000674524e531eef1ef61efdeb3caac400000043494441547801017c0083ff000000000700"
     "0e1eef1ef61efd3dde3de53dec5ccd5cd45cdb7bbc7bc37bca019919992099271fef1fef1fef1eef1eef1fef"
     "1fef1fef1eef1fef1fefa66899ac00000044494441541fef029919991999199919991999199a199a19991999"
     "199a199a1999199919991903b232b236b2395c045c045c045c045c045c04dd84dc04dc04dd84dd84dd84ba12"
     "3385cc2b661b0000000049454e44ae426082"},
    {5, 4, 3, 1, false,
     "89504e470d0a1a0a0000000d49484452000000050000000401030000007cfd67030000000467414d410000b1"
     "8f0bfc610500000006504c5445000000255b35941d7d780000000274524e5300111c23edca00000008494441"
     "5478da6308600c6062d423d828000000084944415460d60000040400cf75002be90000000049454e44ae4260"
     "82"},
    {5, 4, 3, 2, false,
     "89504e470d0a1a0a0000000d49484452000000050000000402030000003b5d1dd30000000467414d410000b1"
     "8f0bfc61050000000c504c5445000000255b354ab66a6f119f1aa5771e0000000374524e530011227ccfa62a"
     "0000000a4944415478da63906660dc789e2929559be60000000a49444154ab817989060012060358c89f957c"
     "0000000049454e44ae426082"},
    {5, 4, 3, 4, false,
     "89504e470d0a1a0a0000000d4948445200000005000000040403000000b41de8730000000467414d410000b1"
     "8f0bfc610500000012504c5445000000255b354ab66a6f119f946cd4b9c709ec03ed630000000374524e5300"
     "11227ccfa62a0000000c4944415478da63605476605456dacda4b99dcffb0000000c49444154b44781f9be92"
     "3c0017cf0389d1522d4c0000000049454e44ae426082"},
    {5, 4, 3, 8, false,
     "89504e470d0a1a0a0000000d494844520000000500000004080300000071ed05720000000467414d410000b1"
     "8f0bfc610500000012504c5445000000255b354ab66a6f119f946cd4b9c709ec03ed630000000374524e5300"
     "11227ccfa62a0000000f4944415478da6360606462666164626464fccd0dc608f70000001049444154c4c4f4"
     "e70f13f3bfff400600281c0512629274c40000000049454e44ae426082"},
    {5, 4, 4, 8, false,
     "89504e470d0a1a0a0000000d4948445200000005000000040804000000ec3a3dcb0000000467414d410000b1"
     "8f0bfc6105000000104944415478da6360906557e1d3163592b164e4d59195cf2d0000001149444154628702"
     "265e386096d2e482020042d602a8aa6913510000000049454e44ae426082"},
    {5, 4, 4, 16, false,
     "89504e470d0a1a0a0000000d4948445200000005000000041004000000bcaae1880000000467414d410000b1"
     "8f0bfc6105000000244944415478da6360606060977b2ff7cdf69eedd398b33157aaf7541f669c29395341fe"
     "bdfc7ba0c4b5c56e4d00000024494441547b792864020a82e12c209c09c633259937196d328b6181c0bb2d77"
     "80f86e0b00b5a1225902eb933d0000000049454e44ae426082"},
    {5, 4, 6, 8, false,
     "89504e470d0a1a0a0000000d49484452000000050000000408060000004633f5400000000467414d410000b1"
     "8f0bfc6105000000184944415478da636090b50a6757718ce3d3f6481535f2cf91b10c2b66901d2ae2000000"
     "1849444154e4d5724f6147034cbc5800b394a6b91b171a0000c202083b0ba5ff460000000049454e44ae4260"
     "82"},
    {5, 4, 6, 16, false,
     "89504e470d0a1a0a0000000d494844520000000500000004100600000016a329030000000467414d410000b1"
     "8f0bfc6105000000344944415478da636060606067e06310957b2ff74deeaf3c8bed3ddba7b66f6c3fc79c8d"
     "b912733be651f59eeac3d5a7aa2f32ce949ca93053a4cb614d00000034494441547da69efc7b08046a788f8d"
     "cd04548802670121828560336f32da64b6c972936d0c0b2abcdb72870504efb680e01d160007a74360101f54"
     "9d0000000049454e44ae426082"},
    {9, 9, 6, 8, true,
     "89504e470d0a1a0a0000000d4948445200000009000000090806000001979636860000000467414d410000b1"
     "8f0bfc61050000005a4944415478da636090b50ab7082dea67cc685db4df020898642cc38a99cb5a272f6231"
     "09cceb968102063e6d8f542df7944646a7f89a9920112613286096320f2994d6b2705732b4f7d3b4700b35b0"
     "f78d6101c9f0a101067615c73851232fab2bd10000005a49444154ff1c6587d82a43bfec0e4645bbe80a6415"
     "4c52688019685eb20812600189a218ca0b749608d03469a03f94ec632a35dd921b0c7cb3da81aeea031a3fd5"
     "35a97e0ea3ba4b621d3b0180613936c06ced19912648000000217037f9e21940100000000049454e44ae4260"
     "82"},
    {9, 9, 0, 2, true,
     "89504e470d0a1a0a0000000d4948445200000009000000090200000001f84d71fb0000000467414d410000b1"
     "8f0bfc61050000000274524e530003ef9a9c820000001b4944415478da636060646062606660616058c0b800"
     "c8eab0013219ee32963352a947110000001b49444154a53173b2a431f8f939303e61b8c39495d5c0bcd75b0f"
     "00a1100978e58968a80000000049454e44ae426082"},
    {3, 2, 3, 4, true,
     "89504e470d0a1a0a0000000d4948445200000003000000020403000001185d4bbf0000000467414d410000b1"
     "8f0bfc610500000012504c5445000000255b354ab66a6f119f946cd4b9c709ec03ed630000000374524e5300"
     "11227ccfa62a0000000a494441547801010900f6ff000001e560d88a0000000a4944415420021003232f0198"
     "00891148a5760000000049454e44ae426082"},
    {1, 1, 2, 8, true,
     "89504e470d0a1a0a0000000d4948445200000001000000010802000001e77063480000000467414d410000b1"
     "8f0bfc61050000000674524e53000700240041e21944bb000000064944415478da636090b5bfccaf40000000"
     "0649444154020000780058426c58e50000000049454e44ae426082"},
};

TEST(PngDecoder, DecodesEveryColourTypeAndDepth) {
  for (const auto& c : kPngCases) {
    // Names the row in a failure message, since the hex text would not tell a reader which case
    // broke.
    SCOPED_TRACE("colour " + std::to_string(c.colour) + " depth " + std::to_string(c.depth) +
                 (c.interlaced ? " interlaced" : ""));
    auto image = DecodePng(FromHex(c.png));
    ASSERT_TRUE(image.ok()) << image.error();
    EXPECT_EQ(image->width, static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(image->height, static_cast<std::uint32_t>(c.height));
    // Comparing whole vectors checks the length as well as each byte, so missing or extra pixels
    // fail too.
    EXPECT_EQ(image->rgba, ExpectedPixels(c.width, c.height, c.colour, c.depth));
  }
}

// Binary mode keeps the bytes as they are on platforms that translate line endings. A file that
// cannot be opened yields an empty vector, so the failure shows up in the decoder's result instead
// of here.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(PngDecoder, DecodesTheProductIconToTheDefaultWindowIcon) {
  auto image = DecodePng(ReadFile(SourceTreePath("icons/32x32.png")));
  ASSERT_TRUE(image.ok()) << image.error();
  const RgbaImageView& icon = DefaultWindowIcon();
  // The sizes are asserted first, since comparing pixels of images with different dimensions would
  // say nothing useful.
  ASSERT_EQ(image->width, static_cast<std::uint32_t>(icon.width));
  ASSERT_EQ(image->height, static_cast<std::uint32_t>(icon.height));
  const auto& pixels = image->rgba;
  // The form of std::equal with both end iterators also compares lengths, so a shorter icon gives
  // false rather than a read past its end.
  EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), icon.bytes().begin(), icon.bytes().end()));

  auto large = DecodePng(ReadFile(SourceTreePath("icons/128x128@2x.png")));
  ASSERT_TRUE(large.ok()) << large.error();
  // The "@2x" file holds twice its nominal 128 pixels on each side.
  EXPECT_EQ(large->width, 256u);
}

TEST(PngDecoder, RefusesBrokenImages) {
  // Chosen by position, so a row inserted earlier in kPngCases would change the image that the
  // patched cases below start from.
  const std::string good = kPngCases[5].png;  // 5x4 true colour
  // Splices a chunk into the good image. Positions count hex digits, so the 33 bytes before the
  // splice are 66 characters.
  auto with_chunk = [&](const std::string& chunk_hex) {
    // After the signature and the header chunk (8 + 25 bytes).
    return good.substr(0, 66) + chunk_hex + good.substr(66);
  };
  struct Case {
    const char* name;
    std::string png;
    const char* error;
  };
  // Cutting 30 digits removes 15 bytes: the 12-byte end chunk and three bytes of the checksum
  // before it. Digit 60 lies in the header chunk's checksum, and swapping in "1" for "0", or "0"
  // for anything else, ensures that it changes. The "too large" and "bad depth" inputs stop right
  // after the header, so those errors must come from the header alone. 65536 x 65536 is 2^32
  // pixels, a product that would wrap to 0 in 32 bits.
  const Case kCases[] = {
      {"not a PNG", "474946383961", "not a PNG image"},
      {"truncated", good.substr(0, good.size() - 30), "the PNG image ends early"},
      {"damaged chunk", good.substr(0, 60) + (good[60] == '0' ? "1" : "0") + good.substr(61),
       "a damaged PNG chunk: IHDR"},
      {"no header first", "89504e470d0a1a0a0000000049454e44ae426082",
       "a PNG image must begin with its header"},
      // 65536 x 65536
      {"too large", "89504e470d0a1a0a0000000d49484452000100000001000008060000006c8430e3",
       "an image of 65536x65536 pixels is too large"},
      // Colour type 2 with bit depth 4.
      {"bad depth", "89504e470d0a1a0a0000000d49484452000000010000000104020000005587bedf",
       "invalid PNG colour type and bit depth"},
      // A critical chunk "ABCD" with no data.
      {"critical chunk", with_chunk("0000000041424344db1720a5"),
       "unsupported critical PNG chunk ABCD"},
      // 2x1, a palette of two entries, the second pixel naming entry 5.
      {"palette index",
       "89504e470d0a1a0a0000000d4948445200000002000000010803000000c3fc8fb800000006504c5445"
       "0a141e28323cd51bb4e90000000b49444154789c6360640500000a0007fa9d11790000000049454e44"
       "ae426082",
       "a PNG palette index out of range"},
      // 1x1 grey, its row naming filter 5.
      {"row filter",
       "89504e470d0a1a0a0000000d49484452000000010000000108000000003a7e9b550000000a49444154"
       "789c636507000013000d13c03e020000000049454e44ae426082",
       "invalid PNG row filter 5"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto image = DecodePng(FromHex(c.png));
    ASSERT_FALSE(image.ok());
    // The messages include details from the input, such as the chunk name, the dimensions or the
    // filter number, and those are checked as well.
    EXPECT_EQ(image.error(), c.error);
  }
}

}  // namespace
}  // namespace pavo
