// The application's protocols in the web view: how their URLs appear to the
// runtime, the conversions between its web resource requests and responses
// and the bridge's HTTP records, and the answer an intercepted request
// waits for.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bridge/scheme_handlers.h"
#include "bridge/webview_protocols.h"
#include "host/win32/ui_thread.h"
#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/http.h"
#include "support/result.h"

namespace pavo::win32 {

// Adds the resource filters of the application's `protocols` under `scheme`
// ("http" or "https"), for every resource context and, where the runtime
// can, for every request source.
Result<void> RegisterSchemes(ICoreWebView2& webview, std::string_view scheme,
                             std::span<const std::string_view> protocols);

// Method, URL, headers and body of an intercepted request.
Result<HttpRequest> ReadSchemeRequest(ICoreWebView2WebResourceRequest& request);

// "Name: value" lines joined with CRLF, as the runtime takes response headers.
std::string ResponseHeaderText(const HttpHeaders& headers);

// The standard reason phrase of a status ("OK", "Bad Request", ...).
std::string ReasonPhrase(std::uint16_t status);

// A runtime response carrying `response`.
Result<webview2::ComPtr<ICoreWebView2WebResourceResponse>> MakeWebResourceResponse(
    ICoreWebView2Environment& environment, const HttpResponse& response);

// How the application's protocols appear to the web view on Windows: pages
// reach protocol P at "<scheme>://P.<host>/...", which the host intercepts
// and hands to P's handler as "P://<host>/..." (bridge/webview_protocols.h).

// "<scheme>://<protocol>.*", the resource filter of a protocol.
std::string ProtocolFilter(std::string_view scheme, std::string_view protocol);

using webview2::ComPtr;

// One intercepted request waiting for its handler's answer, which may come
// from any thread; the runtime's objects are only touched on the UI thread.
class PendingSchemeRequest : public std::enable_shared_from_this<PendingSchemeRequest> {
 public:
  PendingSchemeRequest(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                       ComPtr<ICoreWebView2Deferral> deferral,
                       ComPtr<ICoreWebView2Environment> environment,
                       std::shared_ptr<WebviewTaskQueue> tasks)
      : held_(std::make_shared<Held>(
            Held{std::move(args), std::move(deferral), std::move(environment)})),
        tasks_(std::move(tasks)) {}

  ~PendingSchemeRequest() {
    if (!held_ || GetCurrentThreadId() == tasks_->ui_thread()) return;
    Held* raw = held_.get();
    std::function<void()> release = [held = std::move(held_)] {};
    if (!tasks_->Post(release)) {
      // With the web view gone its objects are left alone rather than
      // released on the wrong thread.
      raw->args.Detach();
      raw->deferral.Detach();
      raw->environment.Detach();
    }
  }

  // Any thread.
  void Answer(HttpResponse response) {
    std::function<void()> task = [self = shared_from_this(), response = std::move(response)] {
      self->Complete(response);
    };
    tasks_->Post(task);
  }

 private:
  struct Held {
    ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args;
    ComPtr<ICoreWebView2Deferral> deferral;
    ComPtr<ICoreWebView2Environment> environment;
  };

  // UI thread.
  void Complete(const HttpResponse& response) {
    if (!held_ || !held_->deferral) return;
    if (auto made = MakeWebResourceResponse(*held_->environment.Get(), response)) {
      held_->args->put_Response(made.value().Get());
    }
    held_->deferral->Complete();
    held_->deferral.Reset();
    held_->args.Reset();
  }

  std::shared_ptr<Held> held_;
  const std::shared_ptr<WebviewTaskQueue> tasks_;
};

// Where one web view's intercepted requests go: the handler of each of the
// application's protocols, and what an answer needs to reach the runtime.
struct SchemeRoute {
  std::string scheme;       // "http" or "https", the web view's
  SchemeHandlers handlers;  // by protocol
  ComPtr<ICoreWebView2Environment> environment;
  std::shared_ptr<WebviewTaskQueue> tasks;
};

// Registers the route's protocols with the web view (RegisterSchemes, in the
// order of their names) and hands every request the runtime intercepts for
// one of them to its handler, in the protocol's form. A request that cannot
// be read is answered 400 at once. The web view holds the route weakly:
// once its owner lets it go, requests are left to the runtime.
Result<void> AttachSchemeHandlers(ICoreWebView2& webview, std::weak_ptr<const SchemeRoute> route);

// A responder that completes the deferred request of `args` on the UI
// thread of `tasks`.
HttpResponder MakeSchemeResponder(ComPtr<ICoreWebView2WebResourceRequestedEventArgs> args,
                                  ComPtr<ICoreWebView2Deferral> deferral,
                                  ComPtr<ICoreWebView2Environment> environment,
                                  std::shared_ptr<WebviewTaskQueue> tasks);

}  // namespace pavo::win32
