#include "context/app_context.h"

#include "context/compiled_permissions.h"
#include "support/url_pattern/url_pattern.h"

namespace pavo {

Result<std::shared_ptr<const AppContext>> BuildAppContext(std::string start_url) {
  ShellConfig config = ShellConfig::Compiled(std::move(start_url));
  auto version = SemanticVersion::Parse(config.version);
  if (!version) return Fail("invalid version \"" + config.version + "\": " + version.error());
  auto permissions = PermissionSet::LoadCompiled(CompiledPermissionData(), MakeUrlPatternMatcher());
  if (!permissions) return Fail("invalid permission definitions: " + permissions.error());

  ProductInfo product{config.name, std::move(version.value()), "pavo", "pavo desktop wrapper",
                      "pavo-desktop"};
  auto context = std::make_shared<AppContext>(
      AppContext{std::move(config), std::move(product), AssetTable::Compiled(), DefaultWindowIcon(),
                 std::make_shared<PermissionSet>(std::move(permissions.value()))});
  return std::shared_ptr<const AppContext>(std::move(context));
}

}  // namespace pavo
