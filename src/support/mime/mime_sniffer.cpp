#include "support/mime/mime_sniffer.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "support/text/ascii.h"

namespace pavo {
namespace {

using namespace std::string_view_literals;  // "\0..."sv keeps embedded NULs

using Bytes = std::span<const uint8_t>;

// Bytes that must appear at a fixed offset.
struct Part {
  size_t offset = 0;
  std::string_view bytes;
};

// A signature is one or two fixed parts; both must match.
struct Signature {
  std::string_view mime;
  Part first;
  Part second;
};

constexpr std::string_view kPortableExecutable = "application/vnd.microsoft.portable-executable";
constexpr std::string_view kMachBinary = "application/x-mach-binary";

const Signature kSignatures[] = {
    // Documents
    {"application/pdf", {0, "%PDF-"}, {}},
    {"application/postscript", {0, "%!PS-Adobe-"}, {}},
    {"application/vnd.sqlite3", {0, "SQLite format 3\0"sv}, {}},
    // Archives and compressed streams
    {"application/zip", {0, "PK\x03\x04"}, {}},
    {"application/zip", {0, "PK\x05\x06"}, {}},  // empty archive
    {"application/zip", {0, "PK\x07\x08"}, {}},  // spanned archive
    {"application/gzip", {0, "\x1F\x8B\x08"}, {}},
    {"application/x-bzip2", {0, "BZh"}, {4, "1AY&SY"}},
    {"application/x-xz",
     {0,
      "\xFD"
      "7zXZ\0"sv},
     {}},
    {"application/zstd", {0, "\x28\xB5\x2F\xFD"}, {}},
    {"application/x-7z-compressed", {0, "7z\xBC\xAF\x27\x1C"}, {}},
    {"application/vnd.rar", {0, "Rar!\x1A\x07\x00"sv}, {}},
    {"application/vnd.rar", {0, "Rar!\x1A\x07\x01\x00"sv}, {}},
    {"application/x-tar", {257, "ustar"}, {}},
    // Executables
    {"application/wasm", {0, "\0asm"sv}, {}},
    {"application/x-executable",
     {0,
      "\x7F"
      "ELF"},
     {}},
    {kMachBinary, {0, "\xFE\xED\xFA\xCE"}, {}},
    {kMachBinary, {0, "\xFE\xED\xFA\xCF"}, {}},
    {kMachBinary, {0, "\xCE\xFA\xED\xFE"}, {}},
    {kMachBinary, {0, "\xCF\xFA\xED\xFE"}, {}},
    {kPortableExecutable, {0, "MZ"}, {}},
    // Images
    {"image/png", {0, "\x89PNG\r\n\x1A\n"}, {}},
    {"image/jpeg", {0, "\xFF\xD8\xFF"}, {}},
    {"image/gif", {0, "GIF87a"}, {}},
    {"image/gif", {0, "GIF89a"}, {}},
    {"image/webp", {0, "RIFF"}, {8, "WEBP"}},
    {"image/tiff", {0, "II*\0"sv}, {}},
    {"image/tiff", {0, "MM\0*"sv}, {}},
    {"image/vnd.adobe.photoshop", {0, "8BPS"}, {}},
    // Audio and video
    {"audio/mpeg", {0, "ID3"}, {}},
    {"audio/wav", {0, "RIFF"}, {8, "WAVE"}},
    {"video/x-msvideo", {0, "RIFF"}, {8, "AVI "}},
    {"audio/aiff", {0, "FORM"}, {8, "AIFF"}},
    {"audio/aiff", {0, "FORM"}, {8, "AIFC"}},
    {"audio/flac", {0, "fLaC"}, {}},
    {"audio/midi", {0, "MThd\0\0\0\x06"sv}, {}},
    // Fonts
    {"font/woff", {0, "wOFF"}, {}},
    {"font/woff2", {0, "wOF2"}, {}},
    {"font/otf", {0, "OTTO"}, {}},
    {"font/collection", {0, "ttcf"}, {}},
};

bool HasAt(Bytes data, Part part) {
  if (part.offset > data.size() || data.size() - part.offset < part.bytes.size()) return false;
  for (size_t i = 0; i < part.bytes.size(); ++i) {
    if (data[part.offset + i] != static_cast<uint8_t>(part.bytes[i])) return false;
  }
  return true;
}

bool Matches(Bytes data, const Signature& signature) {
  return HasAt(data, signature.first) &&
         (signature.second.bytes.empty() || HasAt(data, signature.second));
}

uint32_t ReadBe16(Bytes data, size_t at) { return (uint32_t{data[at]} << 8) | data[at + 1]; }
uint32_t ReadLe16(Bytes data, size_t at) { return (uint32_t{data[at + 1]} << 8) | data[at]; }
uint32_t ReadBe32(Bytes data, size_t at) {
  return (ReadBe16(data, at) << 16) | ReadBe16(data, at + 2);
}
uint32_t ReadLe32(Bytes data, size_t at) {
  return (ReadLe16(data, at + 2) << 16) | ReadLe16(data, at);
}

std::string_view TextAt(Bytes data, size_t at, size_t length) {
  if (at > data.size() || data.size() - at < length) return {};
  return {reinterpret_cast<const char*>(data.data() + at), length};
}

// "BM" alone is too common at the start of text, so the reserved fields and
// the size of the bitmap information header must look right as well.
std::optional<std::string_view> SniffBmp(Bytes data) {
  if (data.size() < 18 || !HasAt(data, {0, "BM"}) || ReadLe32(data, 6) != 0) return std::nullopt;
  switch (ReadLe32(data, 14)) {
    case 12:
    case 16:
    case 40:
    case 52:
    case 56:
    case 64:
    case 108:
    case 124: return "image/bmp";
    default: return std::nullopt;
  }
}

// Icons and cursors share one format; both need at least one image.
std::optional<std::string_view> SniffIcon(Bytes data) {
  if (data.size() < 6) return std::nullopt;
  if (!HasAt(data, {0, "\0\0\1\0"sv}) && !HasAt(data, {0, "\0\0\2\0"sv})) return std::nullopt;
  if (ReadLe16(data, 4) == 0) return std::nullopt;
  return "image/vnd.microsoft.icon";
}

// 00 01 00 00 is weak on its own; the table directory's search range is
// derived from the table count, which makes a chance match unlikely.
std::optional<std::string_view> SniffTrueType(Bytes data) {
  if (data.size() < 12 || !HasAt(data, {0, "\0\1\0\0"sv})) return std::nullopt;
  const uint32_t tables = ReadBe16(data, 4);
  if (tables == 0) return std::nullopt;
  uint32_t power = 1;
  while (power * 2 <= tables) power *= 2;
  if (ReadBe16(data, 6) != power * 16) return std::nullopt;
  return "font/ttf";
}

// CA FE BA BE opens both universal binaries and class files: the next word
// is an architecture count for the former and a class file version (45 and
// up) for the latter.
std::optional<std::string_view> SniffCafeBabe(Bytes data) {
  if (data.size() < 8 || !HasAt(data, {0, "\xCA\xFE\xBA\xBE"})) return std::nullopt;
  const uint32_t word = ReadBe32(data, 4);
  if (word == 0) return std::nullopt;
  return word < 45 ? kMachBinary : std::string_view("application/java-vm");
}

// MPEG audio frame header (MP3 and its layer I/II siblings), or an ADTS
// header (AAC). Reserved and free-format values are refused.
std::optional<std::string_view> SniffMpegAudioFrame(Bytes data) {
  if (data.size() < 4 || data[0] != 0xFF || (data[1] & 0xE0) != 0xE0) return std::nullopt;
  const int version = (data[1] >> 3) & 3;
  const int layer = (data[1] >> 1) & 3;
  if (layer == 0) {
    const bool adts = (data[1] & 0xF0) == 0xF0;
    const int frequency = (data[2] >> 2) & 0xF;
    return adts && frequency < 13 ? std::optional<std::string_view>("audio/aac") : std::nullopt;
  }
  const int bitrate = data[2] >> 4;
  const int sample_rate = (data[2] >> 2) & 3;
  if (version == 1 || bitrate == 0 || bitrate == 15 || sample_rate == 3) return std::nullopt;
  return "audio/mpeg";
}

std::optional<std::string_view> MimeForBrand(std::string_view brand) {
  if (brand == "avif" || brand == "avis") return "image/avif";
  if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis") return "image/heic";
  if (brand == "hevc" || brand == "hevx" || brand == "hevm" || brand == "hevs") {
    return "image/heic-sequence";
  }
  if (brand == "M4A " || brand == "M4B " || brand == "M4P ") return "audio/mp4";
  if (brand == "qt  ") return "video/quicktime";
  if (brand.starts_with("3gp")) return "video/3gpp";
  if (brand.starts_with("3g2")) return "video/3gpp2";
  if (brand.starts_with("iso") || brand.starts_with("mp4") || brand == "mp71" || brand == "avc1" ||
      brand == "dash" || brand == "M4V " || brand == "f4v ") {
    return "video/mp4";
  }
  return std::nullopt;
}

bool IsImageBrand(std::string_view brand) {
  const auto mime = MimeForBrand(brand);
  return mime && mime->starts_with("image/");
}

// ISO base media files open with an "ftyp" box listing a major brand and the
// brands the file is compatible with.
std::optional<std::string_view> SniffIsoMedia(Bytes data) {
  if (data.size() < 16 || !HasAt(data, {4, "ftyp"})) return std::nullopt;
  const uint32_t box_size = ReadBe32(data, 0);
  if (box_size < 16 || box_size % 4 != 0) return std::nullopt;
  const size_t box_end = std::min<size_t>(box_size, data.size());

  const std::string_view major = TextAt(data, 8, 4);
  // The generic image brands say "HEIF container"; a compatible brand names
  // the codec.
  const bool generic_image = major == "mif1" || major == "msf1" || major == "miaf";
  if (auto mime = MimeForBrand(major); mime && !generic_image) return mime;
  for (size_t at = 16; at + 4 <= box_end; at += 4) {
    if (IsImageBrand(TextAt(data, at, 4))) return MimeForBrand(TextAt(data, at, 4));
  }
  if (major == "msf1") return "image/heif-sequence";
  if (generic_image) return "image/heif";
  for (size_t at = 16; at + 4 <= box_end; at += 4) {
    if (auto mime = MimeForBrand(TextAt(data, at, 4))) return mime;
  }
  return std::nullopt;
}

// An EBML variable-size integer; returns its width, or 0 when it does not fit.
size_t ReadEbmlVint(Bytes data, size_t at, uint64_t& value) {
  if (at >= data.size() || data[at] == 0) return 0;
  size_t width = 1;
  while ((data[at] & (0x80 >> (width - 1))) == 0) ++width;
  if (data.size() - at < width) return 0;
  value = data[at] & (0xFF >> width);
  for (size_t i = 1; i < width; ++i) value = (value << 8) | data[at + i];
  return width;
}

// Matroska and WebM share the EBML header; its DocType element tells them
// apart.
std::optional<std::string_view> SniffMatroska(Bytes data) {
  if (!HasAt(data, {0, "\x1A\x45\xDF\xA3"})) return std::nullopt;
  const size_t search_end = std::min<size_t>(data.size(), 64);
  for (size_t at = 4; at + 2 < search_end; ++at) {
    if (data[at] != 0x42 || data[at + 1] != 0x82) continue;
    uint64_t length = 0;
    const size_t width = ReadEbmlVint(data, at + 2, length);
    if (width == 0 || length > 16) return std::nullopt;
    std::string_view doc_type = TextAt(data, at + 2 + width, static_cast<size_t>(length));
    while (!doc_type.empty() && doc_type.back() == '\0') doc_type.remove_suffix(1);
    if (doc_type == "webm") return "video/webm";
    if (doc_type == "matroska") return "video/x-matroska";
    return std::nullopt;
  }
  return std::nullopt;
}

// The first Ogg page carries the first codec header; only Theora makes the
// stream video.
std::optional<std::string_view> SniffOgg(Bytes data) {
  if (!HasAt(data, {0, "OggS\0"sv})) return std::nullopt;
  if (data.size() > 26 && HasAt(data, {27u + data[26], "\x80theora"})) return "video/ogg";
  return "audio/ogg";
}

// The WHATWG HTML openers; each must be followed by a space or ">".
constexpr std::array<std::string_view, 17> kHtmlOpeners = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
    "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
    "<!--",
};

bool HasOpenerAt(Bytes data, size_t at, std::string_view opener) {
  if (data.size() - at <= opener.size()) return false;  // needs the terminator too
  for (size_t i = 0; i < opener.size(); ++i) {
    const uint8_t b = data[at + i];
    const auto expected = static_cast<uint8_t>(opener[i]);
    if (IsAsciiAlpha(expected) ? (b & 0xDF) != expected : b != expected) return false;
  }
  const uint8_t terminator = data[at + opener.size()];
  return terminator == ' ' || terminator == '>';
}

std::optional<std::string_view> SniffMarkup(Bytes data) {
  size_t at = 0;
  while (at < data.size() && (data[at] == '\t' || data[at] == '\n' || data[at] == '\f' ||
                              data[at] == '\r' || data[at] == ' ')) {
    ++at;
  }
  for (std::string_view opener : kHtmlOpeners) {
    if (HasOpenerAt(data, at, opener)) return "text/html";
  }
  if (HasAt(data, {at, "<?xml"})) return "text/xml";
  return std::nullopt;
}

using Sniffer = std::optional<std::string_view> (*)(Bytes);

constexpr Sniffer kSniffers[] = {
    SniffBmp,      SniffIcon, SniffTrueType,       SniffCafeBabe, SniffIsoMedia,
    SniffMatroska, SniffOgg,  SniffMpegAudioFrame, SniffMarkup,
};

}  // namespace

std::optional<std::string_view> SniffMimeType(std::span<const uint8_t> leading_bytes) {
  const Bytes data = leading_bytes.first(std::min(leading_bytes.size(), kMimeSniffLength));
  for (const Signature& signature : kSignatures) {
    if (Matches(data, signature)) return signature.mime;
  }
  for (Sniffer sniffer : kSniffers) {
    if (auto mime = sniffer(data)) return mime;
  }
  if (HasAt(data, {0, "#!"})) return "text/x-shellscript";
  return std::nullopt;
}

}  // namespace pavo
