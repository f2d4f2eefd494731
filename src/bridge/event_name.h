// The rule every event name follows, and the argument errors that the event
// commands answer when an argument cannot be read.
#pragma once

#include <string>
#include <string_view>

#include "support/result.h"

namespace pavo {

inline constexpr std::string_view kInvalidEventNameReason =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// Every character a letter or digit, or one of "-", "/", ":" and "_". The
// empty name passes; text that is not valid UTF-8 fails.
bool IsValidEventName(std::string_view name);

// Whether a code point counts as a letter or digit for event names: Unicode
// alphabetic or numeric (see support/text/unicode_properties.h).
bool IsEventNameAlphanumeric(char32_t code_point);

// "invalid args `<argument>` for command `<command>`: <reason>"
std::string InvalidArgsError(std::string_view argument, std::string_view command,
                             std::string_view reason);

// Checks `name` as the "event" argument of `command`.
Result<void> CheckEventName(std::string_view name, std::string_view command);

}  // namespace pavo
