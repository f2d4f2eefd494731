// What a web view does when its web engine fails after start-up (see
// bridge/engine_recovery.h, whose machine decides): the runtime's
// ProcessFailed (the web view) and BrowserProcessExited (the environment)
// become the machine's events, and its actions are carried out here. The
// main frame's renderer gone is reloaded; the browser process gone makes
// the web view be created again in the same window, once the runtime says
// its processes have all exited; an unresponsive renderer makes the window
// ask whether to wait or reload; frame, GPU and utility processes are the
// runtime's to restart. Once the guard trips the local error page is shown
// instead of the page. The runtime never says that a renderer answers
// again: it repeats its unresponsive report every few seconds while that
// lasts. Lives on the UI thread, across re-creations of its web view.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/engine_recovery.h"
#include "host/win32/one_shot_timer.h"
#include "host/win32/ui_thread.h"
#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::win32 {

// What the web view is to show once it has been created again.
struct ResumeTarget {
  std::string url;
  bool error_page = false;  // the error page for `url` instead of `url` itself
};

// The engine's kinds in the core's terms; `reason` refines a renderer's exit.
EngineFailure EngineFailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason);

class ProcessFailureHandler final : public std::enable_shared_from_this<ProcessFailureHandler>,
                                    private RecoveryHost {
 public:
  struct Params {
    HWND window;           // the question's parent
    std::string label;     // the web view's, for the log
    std::string app_name;  // the question's title
    std::shared_ptr<WebviewTaskQueue> tasks;
    // The URL the web view shows (its last navigation), else the start URL.
    std::function<std::string()> current_url;
    // The dead document's answers and parked data go.
    std::function<void()> forget_document;
    // Closes the controller and creates the web view again in the window,
    // with everything the first creation registered, showing `target`.
    std::function<void(ResumeTarget target)> recreate;
  };

  explicit ProcessFailureHandler(Params params);
  ProcessFailureHandler(const ProcessFailureHandler&) = delete;
  ProcessFailureHandler& operator=(const ProcessFailureHandler&) = delete;

  // Registers on a newly created web view and its environment (again after
  // each re-creation; the history of failures is kept).
  Result<void> Subscribe(ICoreWebView2& webview, ICoreWebView2Environment& environment);
  // Another document committed in the web view: it answers, whatever was
  // being watched or asked about the one before is over.
  void OnDocumentCommitted();

 private:
  // The engine's events.
  HRESULT OnProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT OnBrowserProcessExited(ICoreWebView2BrowserProcessExitedEventArgs* args);

  // The machine's actions.
  void CloseQuestion() override;
  void StartTimer(std::chrono::milliseconds delay) override;
  void CancelTimer() override;
  void ResetDocument() override;
  void Replace(PageReplacement replacement) override;
  void AskUser() override;
  static HRESULT CALLBACK OnQuestionNotification(HWND question, UINT notification, WPARAM, LPARAM,
                                                 LONG_PTR self);

  Params params_;
  webview2::ComPtr<ICoreWebView2> webview_;
  OneShotTimer timer_;
  bool asking_ = false;      // the question is posted or open
  HWND question_ = nullptr;  // while it is open
};

}  // namespace pavo::win32
