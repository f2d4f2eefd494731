// Prints the product facts that installers are made from (name, version,
// identifier, authors, icons, the runtime install mode) as JSON, read from
// the compiled configuration so that packaging repeats none of them.
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/start_url.h"
#include "context/app_context.h"

namespace {

std::string ModeName(pavo::RuntimeInstallMode::Kind kind) {
  using Kind = pavo::RuntimeInstallMode::Kind;
  switch (kind) {
    case Kind::kDownloadBootstrapper: return "downloadBootstrapper";
    case Kind::kEmbedBootstrapper: return "embedBootstrapper";
    case Kind::kOfflineInstaller: return "offlineInstaller";
    case Kind::kFixedRuntime: return "fixedRuntime";
    case Kind::kSkip: return "skip";
  }
  return "unknown";
}

}  // namespace

int main() {
  auto context = pavo::BuildAppContext(std::string(pavo::CompiledStartUrl()));
  if (!context) {
    std::cerr << "pavo-product-facts: " << context.error() << '\n';
    return 1;
  }
  const pavo::ShellConfig& config = (*context)->config;
  const pavo::ProductInfo& product = (*context)->product;
  // The build system's project version names the files; it must be the
  // version the program reports.
  if (product.version.ToString() != PAVO_PROJECT_VERSION) {
    std::cerr << "pavo-product-facts: the program's version " << product.version.ToString()
              << " differs from the project version " << PAVO_PROJECT_VERSION << '\n';
    return 1;
  }
  const pavo::RuntimeInstallMode& mode = config.packaging.runtime_install_mode;
  const nlohmann::json facts = {
      {"name", product.name},
      {"version", product.version.ToString()},
      {"identifier", config.identifier},
      {"authors", product.authors},
      {"description", product.description},
      {"packageName", product.package_name},
      {"mainWindowTitle", config.windows.empty() ? "" : config.windows.front().title},
      {"packageIcons", config.packaging.package_icons},
      {"runtimeInstallMode",
       {{"kind", ModeName(mode.kind)},
        {"silent", mode.silent},
        {"fixedRuntimePath", mode.fixed_runtime_path}}},
  };
  std::cout << facts.dump(2) << '\n';
  return 0;
}
