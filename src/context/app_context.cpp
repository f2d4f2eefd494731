#include "context/app_context.h"

#include "context/compiled_permissions.h"
#include "support/url_pattern/url_pattern.h"

namespace pavo {

Result<std::shared_ptr<const AppContext>> BuildAppContext(std::string start_url) {
  ShellConfig config = ShellConfig::Compiled(std::move(start_url));
  PAVO_ASSIGN_OR_RETURN(SemanticVersion version,
                        SemanticVersion::Parse(config.version).transform_error([&](auto reason) {
                          return "invalid version \"" + config.version + "\": " + reason;
                        }));
  PAVO_ASSIGN_OR_RETURN(
      PermissionSet permissions,
      PermissionSet::LoadCompiled(CompiledPermissionData(), MakeUrlPatternMatcher())
          .transform_error(
              [](auto reason) { return "invalid permission definitions: " + reason; }));

  ProductInfo product{config.name, std::move(version), "pavo", "pavo desktop wrapper",
                      "pavo-desktop"};
  auto context = std::make_shared<AppContext>(
      AppContext{std::move(config), std::move(product), AssetTable::Compiled(), DefaultWindowIcon(),
                 std::make_shared<PermissionSet>(std::move(permissions))});
  return std::shared_ptr<const AppContext>(std::move(context));
}

}  // namespace pavo
