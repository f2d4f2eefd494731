#include "bridge/event_name.h"

#include <optional>

#include "support/text/unicode_alphanumeric.h"

namespace pavo {
namespace {

// Decodes the code point at `pos` (well-formed UTF-8 only: no overlong
// forms, surrogates or values past U+10FFFF) and advances `pos`.
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() - pos < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if ((byte & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (byte & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  pos += length;
  return value;
}

}  // namespace

bool IsEventNameAlphanumeric(char32_t code_point) { return IsUnicodeAlphanumeric(code_point); }

bool IsValidEventName(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    auto code_point = NextCodePoint(name, pos);
    if (!code_point) return false;
    const char32_t c = *code_point;
    if (c == U'-' || c == U'/' || c == U':' || c == U'_') continue;
    if (!IsEventNameAlphanumeric(c)) return false;
  }
  return true;
}

std::string InvalidArgsError(std::string_view argument, std::string_view command,
                             std::string_view reason) {
  return "invalid args `" + std::string(argument) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

Result<void> CheckEventName(std::string_view name, std::string_view command) {
  if (IsValidEventName(name)) return {};
  return Fail(InvalidArgsError("event", command, kInvalidEventNameReason));
}

}  // namespace pavo
