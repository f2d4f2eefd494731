#include "context/shell_config.h"

namespace pavo {

WindowSettings MainWindowSettings(std::string start_url) {
  WindowSettings main;
  main.label = "main";
  main.url = WindowUrl{WindowUrl::Kind::kExternal, std::move(start_url)};
  main.title = "Pavo";
  main.width = 1280;
  main.height = 832;
  main.min_width = 720;
  main.min_height = 560;
  return main;
}

ShellConfig ShellConfig::Compiled(std::string start_url) {
  ShellConfig config;
  config.name = "Pavo";
  config.version = "0.1.0";
  config.identifier = "app.pavo.desktop";
  config.windows.push_back(MainWindowSettings(std::move(start_url)));
  config.frontend_directory = "../dist";
  config.packaging.runtime_install_mode = RuntimeInstallMode{};
  config.packaging.package_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                    "icons/icon.icns", "icons/icon.ico"};
  return config;
}

}  // namespace pavo
