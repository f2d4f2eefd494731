// A page's permission requests put to the user, as the Windows runtime does:
// notifications, location, microphone and camera are asked in a dialog over
// the window that names the page's origin and what it wants, with Allow and
// Block; the answer is remembered per origin and kind in the profile folder
// (SitePermissionStore), so the site is not asked again, after a restart
// too. One question at a time per web view: a request made while one is up
// is refused unasked, so a page cannot pile dialogs up. Closing the window
// (or the question) while it is up answers Block for that request only.
//
// Requests with no question a desktop user would answer get the Windows
// runtime's own answer (pointer lock: allowed; device names: only after the
// microphone or camera was allowed); clipboard reading is refused, as the
// window's settings say, and everything else is refused.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace pavo::gtk {

// Gives `context` the answers kept in `path` (empty: in memory only, for a
// profile that lives in memory) and tells the engine, when it asks at
// start, which origins may show notifications.
void AttachSitePermissions(WebKitWebContext* context, std::string path);

// Answers the permission requests of `view`, whose context has answers
// attached, and the page's questions about their state
// (navigator.permissions.query); `app_name` speaks to the user.
void ConnectPermissionPrompt(WebKitWebView* view, std::string app_name);

}  // namespace pavo::gtk
