#include "commands/theme_argument.h"

#include <string>

namespace pavo {

Result<std::optional<Theme>> ThemeArgument(const CommandArguments& args, std::string_view key) {
  return args.OptionalString(key).and_then(
      [&](const std::optional<std::string>& name) -> Result<std::optional<Theme>> {
        if (!name) return std::optional<Theme>();
        if (*name == "light") return std::optional<Theme>(Theme::kLight);
        if (*name == "dark") return std::optional<Theme>(Theme::kDark);
        return Fail(args.Error(key, "unknown theme `" + *name + "`, expected light or dark"));
      });
}

}  // namespace pavo
