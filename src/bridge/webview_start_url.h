// Where a window's web view starts: its external URL, or its application
// path under the local origin, in the form the platform's web view loads.
#pragma once

#include <string>
#include <string_view>

#include "bridge/webview_origin.h"
#include "context/platform_facts.h"
#include "context/window_settings.h"
#include "support/result.h"

namespace pavo {

// With kSchemeWithLocalhost the local path becomes "shell://localhost/<path>"
// and an external URL is kept as it is; with kSubdomainOfLocalhost the local
// path becomes "<scheme>://shell.localhost/<path>" and an external URL of
// one of the application's protocols its web view form (ToWebviewForm).
// "index.html" is the origin's root. `scheme` is the web view's "http" or
// "https".
std::string StartUrl(const WindowUrl& url, ProtocolAddressing addressing, std::string_view scheme);

// The origin of the web view that starts at `start_url` (WebviewOrigin);
// fails when the start URL does not parse.
Result<WebviewOrigin> StartOrigin(const std::string& start_url, std::string_view scheme);

}  // namespace pavo
