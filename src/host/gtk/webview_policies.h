// What every web view allows and refuses: its engine settings, made from
// the window's settings, and the answers to what a page asks of the browser
// around it (new windows, permissions, navigations, the context menu, zoom).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "context/window_settings.h"
#include "host/gtk/gobject_ptr.h"
#include "host/host.h"

namespace pavo::gtk {

// Developer tools off, page scripts per `javascriptDisabled`, the user agent
// when given, media without a user gesture, no swipe navigation.
GObjectPtr<WebKitSettings> MakeWebviewSettings(const WindowSettings& settings);
// Autoplay allowed.
GObjectPtr<WebKitWebsitePolicies> MakeWebsitePolicies();

// Connects the policy handlers to a new web view: new-window requests open
// nothing (window.open returns null; a link followed with the middle button,
// Ctrl or Shift counts as one), permission requests nothing else answered are denied, every
// navigation asks `allow_navigation`, the context menu has no Inspect entry,
// and the zoom keys work only when the settings enable them.
void ApplyWebviewPolicies(WebKitWebView* view, const WindowSettings& settings,
                          NavigationCheck allow_navigation);

}  // namespace pavo::gtk
