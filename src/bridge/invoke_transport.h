// The invoke transport: the two ways a page's invocation reaches the native
// side. Hosts call HandleInvokeRequest for each request to the invoke
// endpoint and HandlePostedMessage for each text posted on the message
// channel, both on the UI thread. Answers go back as HTTP responses or as
// scripts evaluated in the sending web view, possibly later and from any
// thread, whenever the command family answers.
#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "bridge/authorizer.h"
#include "bridge/channel_data_queue.h"
#include "bridge/family_registry.h"
#include "bridge/invoke_key.h"
#include "bridge/webview_registry.h"
#include "context/permission_set.h"
#include "context/platform_facts.h"
#include "support/http.h"

namespace pavo {

class InvokeTransport {
 public:
  InvokeTransport(InvokeKey key, std::shared_ptr<PermissionSet> permissions,
                  std::shared_ptr<FamilyRegistry> families,
                  std::shared_ptr<ChannelDataQueue> channel_data,
                  std::shared_ptr<WebviewRegistry> webviews, const PlatformFacts& platform);

  // A request to the invoke endpoint from the web view labelled
  // `webview_label`. `respond` is called at most once; never for a request
  // whose invoke key is wrong.
  void HandleInvokeRequest(HttpRequest request, std::string_view webview_label,
                           std::function<void(HttpResponse)> respond) const;

  // A text posted through window.ipc by the document at `sender_url` in the
  // web view labelled `webview_label`.
  void HandlePostedMessage(std::string_view text, std::string_view webview_label,
                           std::string_view sender_url) const;

  // The document in `webview` is gone (its web process ended): the bodies
  // parked for it are dropped. Answers still on their way to it go nowhere
  // once the host has detached the handle they hold.
  void ForgetDocument(const WebviewHandle& webview) const;

 private:
  Authorizer authorizer_;
  std::shared_ptr<ChannelDataQueue> channel_data_;
  std::shared_ptr<WebviewRegistry> webviews_;
};

// The HTTP answer for an invocation's response, CORS headers included.
HttpResponse InvokeAnswer(const InvokeResponse& response);

// Adds the headers every answer of the invoke endpoint carries, replacing
// any of the same name.
void AddCorsHeaders(HttpResponse& response);

}  // namespace pavo
