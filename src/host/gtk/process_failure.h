// What a web view does when its web engine fails after start-up (see
// bridge/engine_recovery.h): a web process that crashed or ran out of
// memory is replaced by reloading what the window showed, until the guard
// trips and the local error page is shown instead; a web process that stops
// answering for several seconds makes the window ask the user whether to
// wait or reload. A termination the program asked for is no failure.
// Lives on the UI thread, as long as its web view.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "bridge/engine_recovery.h"

namespace pavo::gtk {

class ProcessFailureHandler {
 public:
  struct Params {
    WebKitWebView* view;
    GtkWindow* window;     // the dialog's parent
    std::string label;     // the web view's, for the log
    std::string app_name;  // the dialog's title
    // The URL to bring back: the last committed one, else the start URL.
    std::function<std::string()> reload_url;
    // The dead document's answers and parked data go (the next document is
    // a new one).
    std::function<void()> forget_document;
  };

  // How long the web process must stay unresponsive before the user is
  // asked, and again after they chose to wait. The engine itself reports a
  // web process unresponsive only after a few seconds without an answer.
  static constexpr guint kAskAfterMs = 3000;
  static constexpr guint kAskAgainAfterMs = 10000;

  explicit ProcessFailureHandler(Params params);
  ~ProcessFailureHandler();
  ProcessFailureHandler(const ProcessFailureHandler&) = delete;
  ProcessFailureHandler& operator=(const ProcessFailureHandler&) = delete;

 private:
  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void OnResponsiveChanged(GObject*, GParamSpec*, gpointer self);
  static gboolean OnUnresponsiveFor(gpointer self);
  static void OnDialogResponse(GtkDialog*, gint response, gpointer self);
  static void OnDialogDestroyed(GtkWidget*, gpointer self);

  void Recover(EngineFailure failure);
  void Reload();
  void ShowErrorPage();
  void WatchUnresponsive(guint milliseconds);
  void StopWatching();
  void AskUser();
  void CloseDialog();

  Params params_;
  RecoveryPolicy policy_;
  guint unresponsive_timer_ = 0;
  GtkWidget* dialog_ = nullptr;
};

}  // namespace pavo::gtk
