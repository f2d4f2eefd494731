// What a web view does when a top-level navigation fails before any server
// answered (see bridge/navigation_recovery.h): a failure of the network
// kind shows the local unreachable page and tries the URL again by itself,
// on the policy's schedule, at once when the system's network monitor says
// the network is available and when the window is shown or becomes active
// again; a certificate the engine does not trust shows the not-private
// page, with no way through and no automatic try. The pages are loaded in
// the failed document's place, under its URL. Frames' failures are the
// engine's (a web view's load signals are its main frame's). Lives on the
// UI thread, as long as its web view.
#pragma once

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <string>

#include "bridge/navigation_recovery.h"
#include "host/gtk/one_shot_timer.h"

namespace pavo::gtk {

// The error of a failed load in the terms of the policy.
NavigationError NavigationErrorOf(const GError* error);

class NavigationFailureHandler {
 public:
  struct Params {
    WebKitWebView* view;
    GtkWindow* window;     // shown or active again: a try at once
    std::string app_name;  // in the pages' text
  };

  explicit NavigationFailureHandler(Params params);
  ~NavigationFailureHandler();
  NavigationFailureHandler(const NavigationFailureHandler&) = delete;
  NavigationFailureHandler& operator=(const NavigationFailureHandler&) = delete;

 private:
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const gchar* uri, GError* error,
                               gpointer self);
  static gboolean OnTlsErrors(WebKitWebView*, const gchar* uri, GTlsCertificate*,
                              GTlsCertificateFlags, gpointer self);
  static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void OnNetworkChanged(GNetworkMonitor*, gboolean available, gpointer self);
  static void OnWindowActive(GObject*, GParamSpec*, gpointer self);
  static void OnWindowMapped(GtkWidget*, gpointer self);

  // Shows the page the policy chose for the failure; whether one was shown.
  bool Handle(NavigationError error, const gchar* uri);
  void ShowPage(const std::string& html, const gchar* uri);
  void Schedule();
  void TryFor(RetryReason reason);

  Params params_;
  ReconnectPolicy policy_;
  GNetworkMonitor* monitor_;  // the process's, never ours to release
  OneShotTimer timer_;
  // One of the pages is loading: its start and commit are not the
  // documents the policy hears about.
  bool own_page_loading_ = false;
};

}  // namespace pavo::gtk
