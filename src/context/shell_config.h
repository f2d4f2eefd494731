// The application's compiled configuration. Built once at start-up and
// read-only afterwards.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "context/security_settings.h"
#include "context/window_settings.h"

namespace pavo {

// How an installer provides the web view runtime. Only the fixed-runtime
// mode, which carries the runtime's folder, acts at run time.
struct RuntimeInstallMode {
  enum class Kind {
    kDownloadBootstrapper,
    kEmbedBootstrapper,
    kOfflineInstaller,
    kFixedRuntime,
    kSkip
  };
  Kind kind = Kind::kDownloadBootstrapper;
  bool silent = true;              // the flag of the bootstrapper modes
  std::string fixed_runtime_path;  // kFixedRuntime only
};

struct PackagingSettings {
  RuntimeInstallMode runtime_install_mode;
  std::vector<std::string> package_icons;
};

struct ShellConfig {
  std::string name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool inject_global_api = false;
  std::string frontend_directory;
  std::optional<std::string> development_url;
  PackagingSettings packaging;
  std::map<std::string, nlohmann::json> family_settings;

  // The configuration compiled into this program; `start_url` is the main
  // window's external start URL.
  static ShellConfig Compiled(std::string start_url);
};

// The main window's record as the product configures it.
WindowSettings MainWindowSettings(std::string start_url);

}  // namespace pavo
