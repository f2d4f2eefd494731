#include "commands/base_directory.h"

#include <array>

namespace pavo {
namespace {

constexpr std::array<std::string_view, 23> kNames = {
    "Audio",  "Cache",   "Config",     "Data", "LocalData", "Document", "Download",     "Picture",
    "Public", "Video",   "Resource",   "Temp", "AppConfig", "AppData",  "AppLocalData", "AppCache",
    "AppLog", "Desktop", "Executable", "Font", "Home",      "Runtime",  "Template",
};

}  // namespace

std::optional<BaseDirectory> BaseDirectoryFromNumber(long long number) {
  if (number < 1 || number > static_cast<long long>(kNames.size())) return std::nullopt;
  return static_cast<BaseDirectory>(number);
}

std::string_view BaseDirectoryName(BaseDirectory directory) {
  return kNames[static_cast<std::size_t>(directory) - 1];
}

Result<std::string> ResolveBaseDirectory(BaseDirectory directory, const KnownFolders& folders,
                                         std::string_view identifier, PathStyle style,
                                         std::string_view os_name) {
  auto user_folder = [&](BaseDirectory base) -> Result<std::string> {
    auto found = folders.find(base);
    if (found == folders.end() || found->second.empty()) {
      return Fail("the " + std::string(BaseDirectoryName(directory)) +
                  " directory is not known on " + std::string(os_name));
    }
    return found->second;
  };
  auto under = [&](BaseDirectory base, std::vector<std::string> rest) -> Result<std::string> {
    PAVO_ASSIGN_OR_RETURN(std::string folder, user_folder(base));
    rest.insert(rest.begin(), std::move(folder));
    return JoinPaths(style, rest);
  };
  const std::string app(identifier);
  switch (directory) {
    case BaseDirectory::kAppConfig: return under(BaseDirectory::kConfig, {app});
    case BaseDirectory::kAppData: return under(BaseDirectory::kData, {app});
    case BaseDirectory::kAppLocalData: return under(BaseDirectory::kLocalData, {app});
    case BaseDirectory::kAppCache: return under(BaseDirectory::kCache, {app});
    case BaseDirectory::kAppLog: return under(BaseDirectory::kLocalData, {app, "logs"});
    default: return user_folder(directory);
  }
}

}  // namespace pavo
