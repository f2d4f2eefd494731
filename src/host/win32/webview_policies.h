// What every web view allows and refuses: the runtime's settings, made from
// the window's settings, and the answers to what a page asks of the browser
// around it (new windows, navigations).
#pragma once

#include <functional>
#include <string>

#include "context/window_settings.h"
#include "host/host.h"
#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::win32 {

// No status bar, the default context menus, developer tools off, the zoom
// keys and pinch zoom per `zoomHotkeysEnabled`, page scripts per
// `javascriptDisabled`, the user agent when given, autofill per
// `generalAutofillEnabled`, no swipe navigation, and regions of the page
// that act as the window's frame. The browser's accelerator keys stay on.
// Settings of a later runtime version are set only where the runtime has it.
Result<void> ApplyWebviewSettings(ICoreWebView2& webview, const WindowSettings& settings);

// Connects the policy handlers to a new web view: every navigation asks
// `check_navigation`, and new-window requests open nothing (window.open
// returns null).
Result<void> ApplyWebviewPolicies(ICoreWebView2& webview, NavigationCheck check_navigation);

}  // namespace pavo::win32
