#include "host/gtk/process_failure.h"

namespace pavo::gtk {
namespace {

enum Choice : gint { kWait = 1, kReload = 2 };

}  // namespace

ProcessFailureHandler::ProcessFailureHandler(Params params)
    : RecoveryHost(params.label, /*engine_reports_responsive_again=*/true),
      params_(std::move(params)) {
  g_signal_connect(params_.view, "web-process-terminated", G_CALLBACK(OnTerminated), this);
  g_signal_connect(params_.view, "notify::is-web-process-responsive",
                   G_CALLBACK(OnResponsiveChanged), this);
}

ProcessFailureHandler::~ProcessFailureHandler() {
  CloseQuestion();
  g_signal_handlers_disconnect_by_data(params_.view, this);
}

void ProcessFailureHandler::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      handler->Handle(RecoveryEvent::Failed(EngineFailure::kRendererCrashed));
      break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      handler->Handle(RecoveryEvent::Failed(EngineFailure::kRendererOutOfMemory));
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: break;  // the program's own doing
  }
}

void ProcessFailureHandler::OnResponsiveChanged(GObject*, GParamSpec*, gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  handler->Handle(webkit_web_view_get_is_web_process_responsive(handler->params_.view)
                      ? RecoveryEvent{RecoveryEvent::kResponsiveAgain}
                      : RecoveryEvent::Failed(EngineFailure::kRendererUnresponsive));
}

void ProcessFailureHandler::OnDocumentCommitted() { Handle({RecoveryEvent::kNavigationCommitted}); }

void ProcessFailureHandler::CloseQuestion() {
  if (!question_) return;
  GtkWidget* question = question_;
  question_ = nullptr;
  g_signal_handlers_disconnect_by_data(question, this);
  gtk_widget_destroy(question);
}

void ProcessFailureHandler::StartTimer(std::chrono::milliseconds delay) {
  timer_.Start(delay, [this] { Handle({RecoveryEvent::kTimerFired}); });
}

void ProcessFailureHandler::CancelTimer() { timer_.Cancel(); }

void ProcessFailureHandler::ResetDocument() { params_.forget_document(); }

void ProcessFailureHandler::Replace(PageReplacement replacement) {
  const std::string url = params_.current_url();
  if (replacement == PageReplacement::kShowErrorPage) {
    // Under the failed URL, so that the engine's own reload, and the page's
    // button, load the real page again.
    webkit_web_view_load_alternate_html(params_.view, StoppedPageHtml(url).c_str(), url.c_str(),
                                        url.c_str());
    return;
  }
  // The engine has no browser process to lose: every other replacement is
  // a load, which starts a new web process; the profile (cookies, storage)
  // is the web context's and was never the dead process's. A process that
  // hangs is ended by the program first, so its termination signal is no
  // failure and counts against no guard.
  if (replacement == PageReplacement::kReloadUnresponsive) {
    webkit_web_view_terminate_web_process(params_.view);
  }
  webkit_web_view_load_uri(params_.view, url.c_str());
}

void ProcessFailureHandler::AskUser() {
  if (question_) return;
  question_ = gtk_message_dialog_new(params_.window, GtkDialogFlags{}, GTK_MESSAGE_WARNING,
                                     GTK_BUTTONS_NONE, "%s", kUnresponsiveQuestion.data());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(question_), "%s",
                                           kUnresponsiveDetail.data());
  gtk_window_set_title(GTK_WINDOW(question_), params_.app_name.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(question_), "_Wait", kWait, "_Reload", kReload, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(question_), kWait);
  // Not run in a loop of its own: the window's other work goes on, and a
  // page that recovers closes the question.
  g_signal_connect(question_, "response", G_CALLBACK(OnAnswer), this);
  g_signal_connect(question_, "destroy", G_CALLBACK(OnQuestionDestroyed), this);
  gtk_widget_show_all(question_);
}

void ProcessFailureHandler::OnAnswer(GtkDialog*, gint response, gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  handler->CloseQuestion();
  handler->Handle({response == kReload ? RecoveryEvent::kUserChoseReload
                   : response == kWait ? RecoveryEvent::kUserChoseWait
                                       : RecoveryEvent::kQuestionClosed});
}

void ProcessFailureHandler::OnQuestionDestroyed(GtkWidget*, gpointer self) {
  static_cast<ProcessFailureHandler*>(self)->question_ = nullptr;
}

}  // namespace pavo::gtk
