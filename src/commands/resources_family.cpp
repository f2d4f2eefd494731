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
    auto rid = args.Integer("rid", 0, std::numeric_limits<ResourceId>::max());
    if (!rid) return invocation.responder.Respond(InvokeResponse::Error(rid.error()));
    if (!invocation.webview) {
      return invocation.responder.Respond(
          InvokeResponse::Error("failed to acquire webview reference"));
    }
    auto closed = resources_->Close(invocation.webview->label(), static_cast<ResourceId>(*rid));
    invocation.responder.Respond(closed ? InvokeResponse::Json(nullptr)
                                        : InvokeResponse::Error(closed.error()));
  });
}

}  // namespace pavo
