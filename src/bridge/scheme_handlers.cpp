#include "bridge/scheme_handlers.h"

#include <utility>

#include "bridge/invoke_transport.h"
#include "bridge/local_asset_handler.h"
#include "bridge/webview_protocols.h"
#include "support/task_runner.h"

namespace pavo {
namespace {

// The asset handler with the task runner it posts to, kept alive together.
struct AssetRoute {
  std::shared_ptr<TaskRunner> tasks;
  LocalAssetHandler handler;
};

}  // namespace

SchemeHandlers MakeSchemeHandlers(WebviewOrigin origin, std::string label,
                                  std::shared_ptr<const AppContext> context,
                                  std::shared_ptr<TaskRunner> tasks,
                                  std::shared_ptr<const InvokeTransport> transport) {
  TaskRunner& runner = *tasks;
  auto assets = std::make_shared<AssetRoute>(AssetRoute{
      std::move(tasks), LocalAssetHandler(std::move(origin), std::move(context), runner)});
  SchemeHandlers handlers;
  handlers[std::string(kLocalAssetProtocol)] = [assets](HttpRequest request,
                                                        HttpResponder respond) {
    assets->handler.Handle(std::move(request), std::move(respond));
  };
  handlers[std::string(kInvokeProtocol)] = [transport = std::move(transport),
                                            label = std::move(label)](HttpRequest request,
                                                                      HttpResponder respond) {
    transport->HandleInvokeRequest(std::move(request), label, std::move(respond));
  };
  return handlers;
}

}  // namespace pavo
