// The application's custom URI schemes on WebKit: every intercepted request
// becomes an HttpRequest for the handler that the requesting web view
// carries, and the HttpResponse given back (from any thread, in any order)
// finishes the request on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "bridge/scheme_handlers.h"
#include "support/http.h"
#include "support/result.h"

namespace pavo::gtk {

// Registers the schemes with a web context, as secure (an https page may
// reach them) and CORS-enabled, but not local, which would keep http pages
// from loading them.
void RegisterSchemes(WebKitWebContext* context, const std::vector<std::string>& schemes);

// Gives a web view its handlers by scheme. They are owned by the web view
// object and go with it.
void AttachSchemeHandlers(WebKitWebView* view, SchemeHandlers handlers);

// The request as the core sees it: method, URL, every header and the whole
// body. Fails when WebKit gives no method or URL or the body cannot be read.
Result<HttpRequest> ReadSchemeRequest(WebKitURISchemeRequest* request);

// A responder that finishes `request` on the UI thread. It holds its own
// reference to the request and releases it on the UI thread.
HttpResponder MakeSchemeResponder(WebKitURISchemeRequest* request);

}  // namespace pavo::gtk
