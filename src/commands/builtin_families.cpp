#include "commands/builtin_families.h"

#include "commands/app_family.h"
#include "commands/event_family.h"
#include "commands/image_family.h"
#include "commands/menu_family.h"
#include "commands/path_family.h"
#include "commands/resources_family.h"
#include "commands/webview_family.h"
#include "commands/window_family.h"
#include "support/fatal.h"
#include "support/os/system.h"

namespace pavo {
namespace {

// The folders any platform can find without its host: the temporary
// folder and, for a program run as built, the executable's folder for its
// resources.
KnownFolders WithPortableFolders(KnownFolders folders) {
  if (!folders.count(BaseDirectory::kTemp)) {
    if (auto temp = os::TemporaryDirectory()) folders.emplace(BaseDirectory::kTemp, *temp);
  }
  if (!folders.count(BaseDirectory::kResource)) {
    if (auto directory = os::ExecutableDirectory()) {
      folders.emplace(BaseDirectory::kResource, *directory);
    }
  }
  return folders;
}

}  // namespace

std::vector<std::unique_ptr<CommandFamily>> MakeBuiltinFamilies(const FamilyServices& services) {
  const PlatformFacts& platform = services.platform;
  std::shared_ptr<const AppContext> context = services.context;
  if (!context) {
    auto compiled = BuildAppContext("https://app.pavo.example/");
    if (!compiled) Fatal(compiled.error());
    context = std::move(compiled.value());
  }
  std::shared_ptr<WindowControl> windows = services.windows;
  if (!windows) windows = std::make_shared<UnavailableWindowControl>();
  std::shared_ptr<const WebviewRegistry> webviews = services.webviews;
  if (!webviews) webviews = std::make_shared<const WebviewRegistry>();
  std::shared_ptr<ResourceTable> resources = services.resources;
  if (!resources) resources = std::make_shared<ResourceTable>();

  std::vector<std::unique_ptr<CommandFamily>> families;
  families.push_back(std::make_unique<PathFamily>(platform, WithPortableFolders(services.folders),
                                                  context->config.identifier));
  families.push_back(std::make_unique<EventFamily>(platform, services.events, services.tasks));
  families.push_back(std::make_unique<WindowFamily>(platform, windows, resources));
  families.push_back(std::make_unique<WebviewFamily>(platform, windows, webviews));
  families.push_back(std::make_unique<AppFamily>(platform, context, windows, resources));
  families.push_back(std::make_unique<ResourcesFamily>(platform, resources));
  families.push_back(std::make_unique<ImageFamily>(platform, resources, services.tasks));
  families.push_back(std::make_unique<MenuFamily>(platform));
  return families;
}

}  // namespace pavo
