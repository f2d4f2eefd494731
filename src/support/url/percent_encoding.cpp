/*
 * Turns text into percent-escapes and back, building each result in a new string reserved at the
 * input's size. Decoding is a single left-to-right pass whose output may be invalid UTF-8, which
 * PercentDecodeToUtf8 repairs afterwards.
 */
#include "support/url/percent_encoding.h"

#include <cstddef>
#include <cstdint>

#include "support/text/ascii.h"

namespace pavo {

std::string PercentEncode(std::string_view text, PercentEncodeSet set) {
  std::string out;
  out.reserve(text.size());
  AppendPercentEncoded(out, text, set);
  return out;
}

std::string PercentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Needs two more bytes after the "%", so a trailing "%4" is copied unchanged.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = HexDigitValue(static_cast<unsigned char>(text[i + 1]));
      const int low = HexDigitValue(static_cast<unsigned char>(text[i + 2]));
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        // With the loop's own increment this skips the whole escape, so output is never decoded
        // again: "%2541" gives "%41".
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string PercentDecodeToUtf8(std::string_view text) {
  std::string decoded = PercentDecode(text);
  if (IsValidUtf8(decoded)) return decoded;
  return ReplaceInvalidUtf8(decoded);
}

std::string EncodeUriComponent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto b = static_cast<uint8_t>(c);
    if (IsAsciiAlphanumeric(b) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      percent_encoding_detail::AppendEscape(out, b);
    }
  }
  return out;
}

}  // namespace pavo
