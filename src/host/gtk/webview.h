// The web view of one window: a WebKit web view filling the window, with the
// page bridge wired in (page scripts, the invoke and local asset schemes,
// the message channel) and the window's web view settings applied; the
// platform half of host/webview.h, as win32/webview.h is on Windows. Lives
// on the UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "bridge/webview_origin.h"
#include "context/window_settings.h"
#include "host/gtk/file_drop.h"
#include "host/gtk/gobject_ptr.h"
#include "host/gtk/navigation_failure.h"
#include "host/gtk/process_failure.h"
#include "host/gtk/webview_container.h"
#include "host/gtk/web_context_registry.h"
#include "host/gtk/webview_handle.h"
#include "host/gtk/window.h"
#include "host/host.h"
#include "host/webview.h"
#include "support/result.h"

namespace pavo::gtk {

class GtkWebview final : public PlatformWebview {
 public:
  // Creates the web view in `window` (which must outlive it), adds it to the
  // environment's web view registry and starts the first navigation, to the
  // window's URL.
  static Result<std::unique_ptr<GtkWebview>> Create(
      GtkShellWindow& window, const WindowSettings& settings,
      std::shared_ptr<const WebviewEnvironment> environment, WebContextRegistry& contexts);
  ~GtkWebview() override;

  // Only Create can make the key: a GtkWebview is never left half-built.
  class Key {
    friend class GtkWebview;
    Key() = default;
  };
  GtkWebview(Key, GtkShellWindow& window, const WindowSettings& settings,
             std::shared_ptr<const WebviewEnvironment> environment, WebContextRegistry& contexts);

  const std::string& label() const { return label_; }
  // Null once the web view is gone (it may be closed before its window).
  WebKitWebView* view() const { return view_; }

 private:
  Result<void> Build();
  // The page's close request and the document's events.
  void Subscribe();
  // Focus and full screen reach the window.
  void SubscribeWindowEvents();
  // The window's end ends the web process (OnParentDestroyed).
  void HookParent();
  void OnParentDestroyed();
  // The web view is gone: it leaves the registries and stops reporting.
  void Forget();

  // The platform half (host/webview.h), in its order.
  Result<void> CreateView() override;
  Result<void> AddScripts() override;
  Result<void> RegisterSchemes() override;
  Result<void> ApplyPolicies() override;
  Result<void> TakeFileDrops() override;
  Result<void> SubscribeProcessFailure() override;
  Result<void> SubscribeNavigationFailure() override;
  Result<void> Navigate() override;
  void ForgetDocument() override;
  void Recreate(std::string url, bool error_page) override;
  void Close() override;

  static void OnWebMessage(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnUriChanged(GObject*, GParamSpec*, gpointer self);
  static void OnPageClose(WebKitWebView*, gpointer self);
  static gboolean OnEnterFullscreen(WebKitWebView*, gpointer self);
  static gboolean OnLeaveFullscreen(WebKitWebView*, gpointer self);
  static gboolean OnFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void OnDestroy(GtkWidget*, gpointer self);

  GtkShellWindow& window_;
  const WindowSettings settings_;
  const std::string label_;
  const std::string scheme_;  // the web view's "http" or "https"
  const std::string start_url_;
  std::shared_ptr<const WebviewEnvironment> environment_;
  WebContextRegistry& contexts_;
  std::optional<WebviewOrigin> origin_;  // from the start URL, once it parsed
  GObjectPtr<WebKitUserContentManager> content_;
  WebKitWebView* view_ = nullptr;  // owned by the window's widget tree; null once destroyed
  std::unique_ptr<ParentWindowHook> parent_hook_;
  std::shared_ptr<GtkWebviewHandle> handle_;
  std::unique_ptr<FileDropTarget> drop_target_;
  std::unique_ptr<ProcessFailureHandler> process_failure_;
  std::unique_ptr<NavigationFailureHandler> navigation_failure_;
};

}  // namespace pavo::gtk
