// The page scripts as the runtime's document-created scripts: run in every
// document, in the order given, before any script of the page.
#pragma once

#include <string>
#include <vector>

#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::win32 {

Result<void> AddDocumentStartScripts(ICoreWebView2& webview,
                                     const std::vector<std::string>& scripts);

}  // namespace pavo::win32
