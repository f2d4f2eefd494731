#include "support/text/utf8.h"

#include <cstdint>

namespace pavo {

Utf8Unit DecodeUtf8Unit(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t needed = 0;
  char32_t value = 0;
  // The range of the byte after the lead excludes overlong forms, surrogates
  // and values above U+10FFFF.
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2, value = lead & 0x0F;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3, value = lead & 0x07;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    return {kReplacementCharacter, 1, false};
  }
  std::size_t seen = 0;
  while (seen < needed && pos + 1 + seen < text.size()) {
    const auto next = static_cast<std::uint8_t>(text[pos + 1 + seen]);
    if (next < lower || next > upper) break;
    value = (value << 6) | (next & 0x3F);
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  // The byte that broke a sequence starts the next unit.
  if (seen != needed) return {kReplacementCharacter, 1 + seen, false};
  return {value, 1 + needed, true};
}

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (static_cast<std::uint8_t>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Unit unit = DecodeUtf8Unit(bytes, pos);
    if (!unit.valid) return false;
    pos += unit.length;
  }
  return true;
}

std::string ReplaceInvalidUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    const Utf8Unit unit = DecodeUtf8Unit(bytes, pos);
    if (unit.valid) {
      out.append(bytes.substr(pos, unit.length));
    } else {
      AppendUtf8(kReplacementCharacter, out);
    }
    pos += unit.length;
  }
  return out;
}

void AppendUtf8(char32_t code_point, std::string& out) {
  const auto c = static_cast<std::uint32_t>(code_point);
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace pavo
