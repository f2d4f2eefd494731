#include "host/gtk/webview_policies.h"

#include <gdk/gdkkeysyms.h>

#include <memory>

namespace pavo::gtk {
namespace {

constexpr double kZoomStep = 1.1;

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) {
  // No new web view: the page's window.open gets null.
  return nullptr;
}

// A link followed with the middle button, Ctrl or Shift asks for a new
// window elsewhere; like every new-window request it opens nothing, and the
// page stays.
bool IsNewWindowClick(WebKitNavigationAction* action) {
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  constexpr guint kMiddleButton = 2;
  return webkit_navigation_action_get_mouse_button(action) == kMiddleButton ||
         (webkit_navigation_action_get_modifiers(action) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) !=
             0;
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      // Links with a target of _blank and the like open nothing, not even
      // an external browser.
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
          WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      WebKitURIRequest* request = action ? webkit_navigation_action_get_request(action) : nullptr;
      const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
      const auto& allow = *static_cast<const NavigationCheck*>(data);
      if (uri && !IsNewWindowClick(action) && allow(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    default:
      // Responses keep the engine's handling (show, or download).
      return FALSE;
  }
}

gboolean OnPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  // Whatever no handler before this one answered (the host's prompt, see
  // permission_prompt.h) is refused, clipboard reading included.
  webkit_permission_request_deny(request);
  return TRUE;
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                       gpointer) {
  // The developer tools are off; their entry must not show either way.
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    GList* next = item->next;
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (webkit_context_menu_item_get_stock_action(entry) ==
        WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
      webkit_context_menu_remove(menu, entry);
    }
    item = next;
  }
  return FALSE;  // show the engine's menu
}

void Zoom(WebKitWebView* view, double factor) {
  double level = factor == 0 ? 1.0 : webkit_web_view_get_zoom_level(view) * factor;
  webkit_web_view_set_zoom_level(view, level);
}

gboolean OnZoomKey(GtkWidget* widget, GdkEventKey* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  switch (event->keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add: Zoom(view, kZoomStep); return TRUE;
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract: Zoom(view, 1 / kZoomStep); return TRUE;
    case GDK_KEY_0:
    case GDK_KEY_KP_0: Zoom(view, 0); return TRUE;
    default: return FALSE;
  }
}

gboolean OnZoomWheel(GtkWidget* widget, GdkEventScroll* event, gpointer) {
  if ((event->state & GDK_CONTROL_MASK) == 0) return FALSE;
  auto* view = WEBKIT_WEB_VIEW(widget);
  double dy = 0;
  if (event->direction == GDK_SCROLL_UP) dy = -1;
  if (event->direction == GDK_SCROLL_DOWN) dy = 1;
  if (event->direction == GDK_SCROLL_SMOOTH) dy = event->delta_y;
  if (dy < 0) Zoom(view, kZoomStep);
  if (dy > 0) Zoom(view, 1 / kZoomStep);
  return dy != 0;
}

}  // namespace

GObjectPtr<WebKitSettings> MakeWebviewSettings(const WindowSettings& settings) {
  GObjectPtr<WebKitSettings> engine(WEBKIT_SETTINGS(webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE,
      // Only the page's own scripts go: the bridge's user scripts and
      // evaluated answers still run, as they must for the bridge to work.
      "enable-javascript-markup", settings.javascript_disabled ? FALSE : TRUE,
      "media-playback-requires-user-gesture", FALSE,
      // getUserMedia, as pages have it on Windows; each use is asked of
      // the user (permission_prompt.h).
      "enable-media-stream", TRUE, "enable-back-forward-navigation-gestures", FALSE,
      "javascript-can-access-clipboard", FALSE, nullptr)));
  if (settings.user_agent)
    webkit_settings_set_user_agent(engine.get(), settings.user_agent->c_str());
  return engine;
}

GObjectPtr<WebKitWebsitePolicies> MakeWebsitePolicies() {
  return GObjectPtr<WebKitWebsitePolicies>(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
}

void ApplyWebviewPolicies(WebKitWebView* view, const WindowSettings& settings,
                          NavigationCheck allow_navigation) {
  g_signal_connect(view, "create", G_CALLBACK(OnCreate), nullptr);
  g_signal_connect_data(
      view, "decide-policy", G_CALLBACK(OnDecidePolicy),
      std::make_unique<NavigationCheck>(std::move(allow_navigation)).release(),
      [](gpointer data, GClosure*) {
        std::unique_ptr<NavigationCheck>(static_cast<NavigationCheck*>(data));
      },
      GConnectFlags{});
  g_signal_connect_after(view, "permission-request", G_CALLBACK(OnPermissionRequest), nullptr);
  g_signal_connect(view, "context-menu", G_CALLBACK(OnContextMenu), nullptr);
  // The engine binds no zoom keys of its own, so with zoom hot keys off
  // there is nothing to block; with them on the host provides them.
  if (settings.zoom_hotkeys_enabled) {
    g_signal_connect(view, "key-press-event", G_CALLBACK(OnZoomKey), nullptr);
    g_signal_connect(view, "scroll-event", G_CALLBACK(OnZoomWheel), nullptr);
  }
}

}  // namespace pavo::gtk
