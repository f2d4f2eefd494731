// What a web view does when its web engine fails after start-up (see
// bridge/engine_recovery.h, whose machine decides): the engine's signals
// become the machine's events, and its actions are carried out here. A web
// process that crashed or ran out of memory is replaced by loading the page
// again, until the guard trips and the local error page is shown instead; a
// web process that stops answering makes the window ask whether to wait or
// reload. A termination the program asked for is no failure. The engine
// says when an unresponsive web process answers again. Lives on the UI
// thread, as long as its web view.
#pragma once

#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <string>

#include "bridge/engine_recovery.h"
#include "host/gtk/one_shot_timer.h"

namespace pavo::gtk {

class ProcessFailureHandler final : private RecoveryHost {
 public:
  struct Params {
    WebKitWebView* view;
    GtkWindow* window;     // the question's parent
    std::string label;     // the web view's, for the log
    std::string app_name;  // the question's title
    // The URL the web view shows (its last committed one), else the start URL.
    std::function<std::string()> current_url;
    // The dead document's answers and parked data go (the next document is
    // a new one).
    std::function<void()> forget_document;
  };

  explicit ProcessFailureHandler(Params params);
  ~ProcessFailureHandler();
  ProcessFailureHandler(const ProcessFailureHandler&) = delete;
  ProcessFailureHandler& operator=(const ProcessFailureHandler&) = delete;

  // Another document committed in the web view: it answers, whatever was
  // being watched or asked about the one before is over.
  void OnDocumentCommitted();

 private:
  // The engine's events.
  static void OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static void OnResponsiveChanged(GObject*, GParamSpec*, gpointer self);

  // The machine's actions.
  void CloseQuestion() override;
  void StartTimer(std::chrono::milliseconds delay) override;
  void CancelTimer() override;
  void ResetDocument() override;
  void Replace(PageReplacement replacement) override;
  void AskUser() override;
  static void OnAnswer(GtkDialog*, gint response, gpointer self);
  static void OnQuestionDestroyed(GtkWidget*, gpointer self);

  Params params_;
  OneShotTimer timer_;
  GtkWidget* question_ = nullptr;
};

}  // namespace pavo::gtk
