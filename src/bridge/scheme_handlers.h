// The handlers of the application's protocols (kWebviewProtocols) that
// every web view carries: the local assets of its origin and the invoke
// endpoint. A host intercepts the requests of its engine, turns them into
// HttpRequests in the protocol's form ("shell://localhost/...") and hands
// each to the handler of its protocol.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bridge/webview_origin.h"
#include "support/http.h"

namespace pavo {

struct AppContext;
class InvokeTransport;
class TaskRunner;

// Answers one request; may be called from any thread, at most once counts.
// Dropping it unanswered leaves the request pending for good.
using HttpResponder = std::function<void(HttpResponse)>;
using SchemeHandler = std::function<void(HttpRequest, HttpResponder)>;
// By protocol name.
using SchemeHandlers = std::map<std::string, SchemeHandler, std::less<>>;

// The handlers of the web view labelled `label`, whose local origin is
// `origin`. They keep what they need alive for as long as they live.
SchemeHandlers MakeSchemeHandlers(WebviewOrigin origin, std::string label,
                                  std::shared_ptr<const AppContext> context,
                                  std::shared_ptr<TaskRunner> tasks,
                                  std::shared_ptr<const InvokeTransport> transport);

}  // namespace pavo
