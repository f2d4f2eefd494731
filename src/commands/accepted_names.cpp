#include "commands/accepted_names.h"

#include <algorithm>
#include <array>

#include "context/compiled_permissions.h"
#include "support/fatal.h"

namespace pavo {
namespace {

struct LeftOut {
  std::string_view family;
  std::string_view command;
};

// Commands with a permission but no operation anywhere: mobile activities
// and scenes, the dock badge label, the developer tools toggle and the
// mobile application listeners.
constexpr std::array<LeftOut, 6> kLeftOut = {{
    {"window", "activity_name"},
    {"window", "scene_identifier"},
    {"window", "set_badge_label"},
    {"webview", "internal_toggle_devtools"},
    {"app", "register_listener"},
    {"app", "remove_listener"},
}};

bool IsLeftOut(std::string_view family, std::string_view command) {
  return std::any_of(kLeftOut.begin(), kLeftOut.end(), [&](const LeftOut& entry) {
    return entry.family == family && entry.command == command;
  });
}

}  // namespace

std::vector<std::string> AcceptedCommandNames(std::string_view dispatch_name) {
  const auto& definitions = CompiledPermissionDefinitions();
  const auto family = definitions.find("core:" + std::string(dispatch_name));
  if (family == definitions.end()) {
    Fatal("no permission definitions for the command family " + std::string(dispatch_name));
  }
  std::vector<std::string> names;
  for (const auto& [identifier, rule] : family->second.permissions) {
    for (const std::string& command : rule.commands_allowed) {
      if (!IsLeftOut(dispatch_name, command)) names.push_back(command);
    }
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

}  // namespace pavo
