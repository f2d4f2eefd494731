#include "bridge/event_name.h"

#include "support/text/unicode_properties.h"
#include "support/text/utf8.h"

namespace pavo {

bool IsEventNameAlphanumeric(char32_t code_point) { return IsUnicodeAlphanumeric(code_point); }

bool IsValidEventName(std::string_view name) {
  std::size_t pos = 0;
  while (pos < name.size()) {
    const Utf8Unit unit = DecodeUtf8Unit(name, pos);
    if (!unit.valid) return false;
    pos += unit.length;
    const char32_t c = unit.code_point;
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
