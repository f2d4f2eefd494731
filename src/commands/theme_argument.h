// The theme a page names for a window or the whole application: "light",
// "dark", or null for the system's. Read by the window and app families.
#pragma once

#include <optional>
#include <string_view>

#include "commands/command_arguments.h"
#include "context/window_settings.h"

namespace pavo {

// Nothing when the argument is absent or null.
Result<std::optional<Theme>> ThemeArgument(const CommandArguments& args, std::string_view key);

}  // namespace pavo
