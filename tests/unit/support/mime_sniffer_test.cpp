/*
 * Feeds short byte strings to SniffMimeType and checks the MIME type it reports, or that it
 * reports none. Tables of cases run through ExpectSniffs, which calls Sniff to turn text into the
 * byte range the sniffer takes. One table holds recognised signatures, one holds look-alikes and
 * one holds the HTML rules. Two tests build their input in code: a tar header with its magic at a
 * far offset, and HTML beyond the sniff window.
 */
#include "support/mime/mime_sniffer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pavo {
namespace {

using namespace std::string_view_literals;

// The length comes from the view, not from a terminator, so NUL bytes inside a signature reach the
// sniffer.
std::optional<std::string_view> Sniff(std::string_view bytes) {
  return SniffMimeType({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

struct SniffCase {
  std::string_view name;
  // An entry with a NUL byte needs the sv suffix, since a plain literal would end at the first
  // NUL. A hex escape also takes in the hex digits that follow it, so 7F before ELF would swallow
  // the E unless the escape stands in its own piece.
  std::string_view bytes;
  std::optional<std::string_view> mime;
};

// Some formats share their first bytes and are told apart further in. RIFF files differ in the
// four characters at offset 8. CA FE BA BE opens both a universal Mach-O file and a Java class, so
// the next four bytes decide: 2 gives application/x-mach-binary, 0x41 gives application/java-vm.
// In an ftyp box with the unknown major brand xxxx, the compatible brand mp41 at offset 20 still
// gives video/mp4.
const SniffCase kSignatureCases[] = {
    // Documents and data
    {"pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3", "application/pdf"},
    {"postscript", "%!PS-Adobe-3.0\n", "application/postscript"},
    {"sqlite", "SQLite format 3\0\x10\0"sv, "application/vnd.sqlite3"},
    // Archives
    {"zip", "PK\x03\x04\x14\0\0\0\x08\0"sv, "application/zip"},
    {"empty zip", "PK\x05\x06\0\0\0\0"sv, "application/zip"},
    {"gzip", "\x1F\x8B\x08\0\0\0\0\0\0\x03"sv, "application/gzip"},
    {"bzip2", "BZh91AY&SY\x12\x34", "application/x-bzip2"},
    {"xz",
     "\xFD"
     "7zXZ\0\0\x04"sv,
     "application/x-xz"},
    {"zstd", "\x28\xB5\x2F\xFD\x24\x05", "application/zstd"},
    {"7z", "7z\xBC\xAF\x27\x1C\0\x04"sv, "application/x-7z-compressed"},
    {"rar 4", "Rar!\x1A\x07\x00\xCF\x90"sv, "application/vnd.rar"},
    {"rar 5", "Rar!\x1A\x07\x01\x00\x33"sv, "application/vnd.rar"},
    // Executables
    {"portable executable", "MZ\x90\0\x03\0"sv, "application/vnd.microsoft.portable-executable"},
    {"elf",
     "\x7F"
     "ELF\x02\x01\x01\0"sv,
     "application/x-executable"},
    {"mach-o 64 little endian", "\xCF\xFA\xED\xFE\x07\0\0\x01"sv, "application/x-mach-binary"},
    {"mach-o 32 big endian", "\xFE\xED\xFA\xCE\0\0\0\x12"sv, "application/x-mach-binary"},
    {"mach-o universal", "\xCA\xFE\xBA\xBE\0\0\0\x02"sv, "application/x-mach-binary"},
    {"java class", "\xCA\xFE\xBA\xBE\0\0\0\x41"sv, "application/java-vm"},
    {"wasm", "\0asm\x01\0\0\0"sv, "application/wasm"},
    // Images
    {"png", "\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR"sv, "image/png"},
    {"jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF"sv, "image/jpeg"},
    {"gif 87a", "GIF87a\x01\0\x01\0"sv, "image/gif"},
    {"gif 89a", "GIF89a\x01\0\x01\0"sv, "image/gif"},
    {"webp", "RIFF\x24\0\0\0WEBPVP8 "sv, "image/webp"},
    {"bmp", "BM\x36\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"sv, "image/bmp"},
    {"ico", "\0\0\x01\0\x01\0\x10\x10"sv, "image/vnd.microsoft.icon"},
    {"cur", "\0\0\x02\0\x01\0\x20\x20"sv, "image/vnd.microsoft.icon"},
    {"tiff little endian", "II*\0\x08\0\0\0"sv, "image/tiff"},
    {"tiff big endian", "MM\0*\0\0\0\x08"sv, "image/tiff"},
    {"avif",
     "\0\0\0\x1C"
     "ftypavif\0\0\0\0avifmif1miaf"sv,
     "image/avif"},
    {"avif under generic brand",
     "\0\0\0\x18"
     "ftypmif1\0\0\0\0mif1avif"sv,
     "image/avif"},
    {"heic",
     "\0\0\0\x18"
     "ftypheic\0\0\0\0mif1heic"sv,
     "image/heic"},
    {"heif",
     "\0\0\0\x10"
     "ftypmif1\0\0\0\0"sv,
     "image/heif"},
    // Audio and video
    {"mp4 isom",
     "\0\0\0\x20"
     "ftypisom\0\0\x02\0isomiso2avc1mp41"sv,
     "video/mp4"},
    {"mp4 mp42",
     "\0\0\0\x18"
     "ftypmp42\0\0\0\0mp42isom"sv,
     "video/mp4"},
    {"m4a",
     "\0\0\0\x1C"
     "ftypM4A \0\0\0\0M4A mp42isom"sv,
     "audio/mp4"},
    {"mp4 by compatible brand",
     "\0\0\0\x18"
     "ftypxxxx\0\0\0\0xxxxmp41"sv,
     "video/mp4"},
    {"quicktime",
     "\0\0\0\x14"
     "ftypqt  \0\0\0\0qt  "sv,
     "video/quicktime"},
    {"webm", "\x1A\x45\xDF\xA3\x9F\x42\x86\x81\x01\x42\x82\x84webm\x42\x87"sv, "video/webm"},
    {"matroska", "\x1A\x45\xDF\xA3\xA3\x42\x86\x81\x01\x42\x82\x88matroska"sv, "video/x-matroska"},
    {"ogg vorbis", "OggS\0\x02\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x01\x1E\x01vorbis"sv,
     "audio/ogg"},
    {"ogg theora", "OggS\0\x02\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\0\0\x01\x2A\x80theora"sv,
     "video/ogg"},
    {"mp3 id3", "ID3\x04\0\0\0\0\x01\0"sv, "audio/mpeg"},
    {"mp3 frame", "\xFF\xFB\x90\x64\0\0\0\0"sv, "audio/mpeg"},
    {"mpeg-2 layer iii frame", "\xFF\xF3\x48\xC4\0"sv, "audio/mpeg"},
    {"aac adts", "\xFF\xF1\x50\x80\x01\xFF\xFC"sv, "audio/aac"},
    {"wav", "RIFF\x24\x08\0\0WAVEfmt "sv, "audio/wav"},
    {"avi", "RIFF\x24\x08\0\0AVI LIST"sv, "video/x-msvideo"},
    {"aiff",
     "FORM\0\0\0\x2E"
     "AIFFCOMM"sv,
     "audio/aiff"},
    {"aifc",
     "FORM\0\0\0\x2E"
     "AIFCFVER"sv,
     "audio/aiff"},
    {"flac", "fLaC\0\0\0\x22"sv, "audio/flac"},
    {"midi", "MThd\0\0\0\x06\0\x01\0\x02"sv, "audio/midi"},
    // Fonts
    {"woff", "wOFF\0\x01\0\0"sv, "font/woff"},
    {"woff2", "wOF2\0\x01\0\0"sv, "font/woff2"},
    {"ttf", "\0\x01\0\0\0\x0C\0\x80\0\x03\0\x40"sv, "font/ttf"},
    {"otf", "OTTO\0\x0A\0\x80"sv, "font/otf"},
    {"font collection", "ttcf\0\x01\0\0"sv, "font/collection"},
    // Text kinds
    {"xml", "<?xml version=\"1.0\"?>", "text/xml"},
    {"xml after whitespace", "\r\n <?xml version=\"1.0\"?>", "text/xml"},
    {"shebang", "#!/bin/sh\necho hi\n", "text/x-shellscript"},
};

// Near misses that must not be taken for the format they resemble.
const SniffCase kNearMissCases[] = {
    {"empty", "", std::nullopt},
    {"plain text", "Hello, world\n", std::nullopt},
    {"json", "{\"a\": 1}", std::nullopt},
    {"json literal true", "true\0\x01\0\0\0\0"sv, std::nullopt},
    {"truncated png", "\x89PNG\r\n", std::nullopt},
    {"gif 88a", "GIF88a\x01\0"sv, std::nullopt},
    {"riff of unknown kind", "RIFF\x24\0\0\0ABCD"sv, std::nullopt},
    {"text starting with BM", "BMW owners club\nmeets on Sundays\n", std::nullopt},
    {"ico without images", "\0\0\x01\0\0\0"sv, std::nullopt},
    {"ttf-like with bad directory", "\0\x01\0\0\0\x0C\0\x40\0\x03\0\x40"sv, std::nullopt},
    {"ftyp of unknown brands",
     "\0\0\0\x14"
     "ftypxxxx\0\0\0\0yyyy"sv,
     std::nullopt},
    {"ftyp with impossible size",
     "\0\0\0\x02"
     "ftypisom\0\0\0\0isom"sv,
     std::nullopt},
    {"ebml of another doc type",
     "\x1A\x45\xDF\xA3\x9F\x42\x82\x84"
     "abcd"sv,
     std::nullopt},
    {"mpeg frame reserved version", "\xFF\xEB\x90\x64"sv, std::nullopt},
    {"mpeg frame bad bitrate", "\xFF\xFB\xF0\x64"sv, std::nullopt},
    {"mpeg frame bad sample rate", "\xFF\xFB\x9C\x64"sv, std::nullopt},
    {"xml declaration in upper case", "<?XML version=\"1.0\"?>", std::nullopt},
    {"shebang after whitespace", " #!/bin/sh", std::nullopt},
    {"pdf after whitespace", " %PDF-1.7", std::nullopt},
};

// The trace puts the case name into a failure message. EXPECT_EQ does not stop the test, so one
// run reports all failing entries.
void ExpectSniffs(const SniffCase& c) {
  SCOPED_TRACE(c.name);
  EXPECT_EQ(Sniff(c.bytes), c.mime);
}

TEST(MimeSniffer, RecognisesSignatures) {
  for (const auto& c : kSignatureCases) ExpectSniffs(c);
}

// A matching prefix is not enough here. The ftyp box of size 2 is smaller than its own 8-byte
// header, the icon file announces zero images, and the font directory for 12 tables carries 0x40
// where the accepted ttf case has 0x80. For MPEG audio, EB holds the reserved version bits 01, F0
// the bitrate index 1111 and 9C the sample rate index 11.
TEST(MimeSniffer, RefusesNearMisses) {
  for (const auto& c : kNearMissCases) ExpectSniffs(c);
}

TEST(MimeSniffer, FindsTarHeaderMagic) {
  // A tar header block is 512 bytes. The replacements below swap equal lengths, so the magic stays
  // at offset 257.
  std::string tar(512, '\0');
  tar.replace(0, 9, "hello.txt");
  // Split after the NUL because the two zeros would otherwise join the hex escape. The pieces give
  // 5 + 1 + 2 = 8 bytes.
  tar.replace(257, 8,
              "ustar\x00"
              "00"sv);
  EXPECT_EQ(Sniff(tar), "application/x-tar");
  // The first 260 bytes end after "ust", at offsets 257 to 259, so a partial magic must not match.
  EXPECT_EQ(Sniff(std::string_view(tar).substr(0, 260)), std::nullopt);
}

TEST(MimeSniffer, IgnoresBytesPastTheSniffWindow) {
  // Leading spaces are skipped before an HTML tag, so the length limit alone rules out a match:
  // the tag starts at the first offset beyond the window.
  std::string late(kMimeSniffLength, ' ');
  late += "<html>";
  EXPECT_EQ(Sniff(late), std::nullopt);
}

// A tag name counts when a space or a greater-than sign follows it directly; a slash, tab or
// newline in that place gives nothing. The abbr tag is refused although it begins like the anchor
// tag, because b is no terminator. A buffer that ends right after the name has no terminator
// either.
const SniffCase kHtmlCases[] = {
    {"lowercase doctype", "<!doctype html>\n<html>", "text/html"},
    {"uppercase doctype", "<!DOCTYPE HTML>", "text/html"},
    {"doctype with public id", "<!DOCTYPE html PUBLIC \"-//W3C//DTD\">", "text/html"},
    {"leading whitespace", "\t\n\f\r <html>", "text/html"},
    {"mixed case", "<HtMl lang=en>", "text/html"},
    {"head", "<head>", "text/html"},
    {"script", "<script src=x>", "text/html"},
    {"iframe", "<IFRAME>", "text/html"},
    {"h1", "<h1>Title</h1>", "text/html"},
    {"div", "<div class=a>", "text/html"},
    {"font", "<font>", "text/html"},
    {"table", "<table>", "text/html"},
    {"anchor", "<a href=x>", "text/html"},
    {"style", "<style>", "text/html"},
    {"title", "<title>", "text/html"},
    {"bold", "<b>", "text/html"},
    {"body", "<body>", "text/html"},
    {"line break", "<br>", "text/html"},
    {"paragraph", "<p>", "text/html"},
    {"comment", "<!-- x", "text/html"},
    {"comment closed at once", "<!-->", "text/html"},
    {"opener at end of buffer", "<html", std::nullopt},
    {"whitespace then opener at end", "  <p", std::nullopt},
    {"slash is not a terminator", "<br/>", std::nullopt},
    {"tab is not a terminator", "<html\t>", std::nullopt},
    {"newline is not a terminator", "<html\n>", std::nullopt},
    {"longer tag name", "<abbr>", std::nullopt},
    {"h2 is not an opener", "<h2>", std::nullopt},
    {"comment without terminator", "<!--x-->", std::nullopt},
    {"doctype of another kind", "<!DOCTYPE svg>", std::nullopt},
    {"vertical tab is not skipped", "\v<html>", std::nullopt},
    {"text before tag", "x<html>", std::nullopt},
    {"byte order mark before tag", "\xEF\xBB\xBF<html>", std::nullopt},
    {"svg", "<svg xmlns=\"http://www.w3.org/2000/svg\">", std::nullopt},
    {"doctype with a tab inside", "<!DOCTYPE\tHTML>", std::nullopt},
};

// Tab, newline, form feed, carriage return and space are skipped first; a vertical tab or byte
// order mark is not and prevents a match. Letters are compared without regard to case, unlike in
// the XML declaration, whose upper-case form is a near miss.
TEST(MimeSniffer, FollowsTheHtmlRule) {
  for (const auto& c : kHtmlCases) ExpectSniffs(c);
}

}  // namespace
}  // namespace pavo
