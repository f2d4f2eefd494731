#include "commands/resources_family.h"

#include <limits>

#include "commands/command_arguments.h"
#include "support/fatal.h"

namespace pavo {

ResourcesFamily::ResourcesFamily(PlatformFacts platform, std::shared_ptr<ResourceTable> resources)
    : BuiltinFamily("resources", std::move(platform)), resources_(std::move(resources)) {
  if (!resources_) Fatal("the resources family was made without a resource table");
  Define("close", [this](Invocation& invocation) {
    CommandArguments args(invocation.command, invocation.payload);
    auto close = [&]() -> Result<nlohmann::json> {
      PAVO_ASSIGN_OR_RETURN(const std::int64_t rid,
                            args.Integer("rid", 0, std::numeric_limits<ResourceId>::max()));
      if (!invocation.webview) return Fail("failed to acquire webview reference");
      return resources_->Close(invocation.webview->label(), static_cast<ResourceId>(rid))
          .transform([] { return nlohmann::json(nullptr); });
    };
    invocation.responder.Respond(InvokeResponse::Of(close()));
  });
}

}  // namespace pavo
