// What the window control changes in a web view through its runtime rather
// than through its container window: the zoom, the default background, the
// browsing data and the colour scheme pages prefer. UI thread only, on a
// live web view.
#pragma once

#include <functional>

#include "commands/window_control.h"
#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::win32 {

// The runtime keeps only opaque or fully transparent backgrounds: any alpha
// but zero is opaque.
COREWEBVIEW2_COLOR ToWebviewColor(const Color& color);

Result<double> ReadWebviewZoom(ICoreWebView2Controller& controller);
Result<void> ChangeWebviewZoom(ICoreWebView2Controller& controller, double factor);
Result<void> ChangeWebviewBackground(ICoreWebView2Controller& controller, const Color& color);

// The colour scheme the web view's pages see as preferred, from the
// window's theme. A runtime without the profile interface has none: S_OK.
HRESULT PutPreferredColorScheme(ICoreWebView2& webview, Theme theme);

// Clears everything the web view's profile stored; `done` is called once,
// on the UI thread, when the runtime has finished (or at once on failure).
void ClearWebviewBrowsingData(ICoreWebView2Controller& controller,
                              std::function<void(Result<void>)> done);

}  // namespace pavo::win32
