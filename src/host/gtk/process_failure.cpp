#include "host/gtk/process_failure.h"

namespace pavo::gtk {
namespace {

enum DialogChoice : gint { kWait = 1, kReload = 2 };

}  // namespace

ProcessFailureHandler::ProcessFailureHandler(Params params) : params_(std::move(params)) {
  g_signal_connect(params_.view, "web-process-terminated", G_CALLBACK(OnTerminated), this);
  g_signal_connect(params_.view, "notify::is-web-process-responsive",
                   G_CALLBACK(OnResponsiveChanged), this);
}

ProcessFailureHandler::~ProcessFailureHandler() {
  StopWatching();
  CloseDialog();
  g_signal_handlers_disconnect_by_data(params_.view, this);
}

void ProcessFailureHandler::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                         gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: handler->Recover(EngineFailure::kRendererCrashed); break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      handler->Recover(EngineFailure::kRendererOutOfMemory);
      break;
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: break;  // the program's own doing
  }
}

void ProcessFailureHandler::Recover(EngineFailure failure) {
  // A dead process answers nothing: whatever was being asked is over.
  StopWatching();
  CloseDialog();
  const Recovery recovery = policy_.Decide(failure);
  RecoveryLog::Default().Report(params_.label, failure, recovery);
  params_.forget_document();
  switch (recovery) {
    case Recovery::kReload:
    case Recovery::kRecreate: Reload(); break;
    case Recovery::kShowErrorPage:
    case Recovery::kRecreateWithErrorPage: ShowErrorPage(); break;
    case Recovery::kAskUser:
    case Recovery::kNone: break;
  }
}

void ProcessFailureHandler::Reload() {
  // Loading starts a new web process; the profile (cookies, storage) is the
  // web context's and was never the dead process's.
  webkit_web_view_load_uri(params_.view, params_.reload_url().c_str());
}

void ProcessFailureHandler::ShowErrorPage() {
  // Under the failed URL, so that the engine's own reload, and the page's
  // button, load the real page again.
  const std::string url = params_.reload_url();
  webkit_web_view_load_alternate_html(params_.view, StoppedPageHtml(url).c_str(), url.c_str(),
                                      url.c_str());
}

void ProcessFailureHandler::OnResponsiveChanged(GObject*, GParamSpec*, gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  if (webkit_web_view_get_is_web_process_responsive(handler->params_.view)) {
    handler->StopWatching();
    handler->CloseDialog();
  } else if (!handler->unresponsive_timer_ && !handler->dialog_) {
    handler->WatchUnresponsive(kAskAfterMs);
  }
}

void ProcessFailureHandler::WatchUnresponsive(guint milliseconds) {
  StopWatching();
  unresponsive_timer_ = g_timeout_add(milliseconds, OnUnresponsiveFor, this);
}

void ProcessFailureHandler::StopWatching() {
  if (unresponsive_timer_) g_source_remove(unresponsive_timer_);
  unresponsive_timer_ = 0;
}

gboolean ProcessFailureHandler::OnUnresponsiveFor(gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  handler->unresponsive_timer_ = 0;
  if (!webkit_web_view_get_is_web_process_responsive(handler->params_.view)) {
    const Recovery recovery = handler->policy_.Decide(EngineFailure::kRendererUnresponsive);
    RecoveryLog::Default().Report(handler->params_.label, EngineFailure::kRendererUnresponsive,
                                  recovery);
    if (recovery == Recovery::kAskUser) handler->AskUser();
  }
  return G_SOURCE_REMOVE;
}

void ProcessFailureHandler::AskUser() {
  if (dialog_) return;
  dialog_ = gtk_message_dialog_new(params_.window, GtkDialogFlags{}, GTK_MESSAGE_WARNING,
                                   GTK_BUTTONS_NONE, "%s", kUnresponsiveQuestion.data());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog_), "%s",
                                           kUnresponsiveDetail.data());
  gtk_window_set_title(GTK_WINDOW(dialog_), params_.app_name.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog_), "_Wait", kWait, "_Reload", kReload, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), kWait);
  // Not run in a loop of its own: the window's other work goes on, and a
  // page that recovers closes the question.
  g_signal_connect(dialog_, "response", G_CALLBACK(OnDialogResponse), this);
  g_signal_connect(dialog_, "destroy", G_CALLBACK(OnDialogDestroyed), this);
  gtk_widget_show_all(dialog_);
}

void ProcessFailureHandler::OnDialogResponse(GtkDialog*, gint response, gpointer self) {
  auto* handler = static_cast<ProcessFailureHandler*>(self);
  handler->CloseDialog();
  if (response == kReload) {
    // Ended by the program: the termination signal that follows is no
    // failure and counts against no guard.
    webkit_web_view_terminate_web_process(handler->params_.view);
    handler->params_.forget_document();
    handler->Reload();
  } else if (!webkit_web_view_get_is_web_process_responsive(handler->params_.view)) {
    // Waiting (or closing the question) asks again later.
    handler->WatchUnresponsive(kAskAgainAfterMs);
  }
}

void ProcessFailureHandler::OnDialogDestroyed(GtkWidget*, gpointer self) {
  static_cast<ProcessFailureHandler*>(self)->dialog_ = nullptr;
}

void ProcessFailureHandler::CloseDialog() {
  if (!dialog_) return;
  GtkWidget* dialog = dialog_;
  dialog_ = nullptr;
  g_signal_handlers_disconnect_by_data(dialog, this);
  gtk_widget_destroy(dialog);
}

}  // namespace pavo::gtk
