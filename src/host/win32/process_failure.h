// What a web view does when its web engine fails after start-up (see
// bridge/engine_recovery.h), on the runtime's ProcessFailed (the web view)
// and BrowserProcessExited (the environment): the main frame's renderer
// gone is reloaded; the browser process gone makes the web view be created
// again in the same window, once the runtime says its processes have all
// exited; an unresponsive renderer makes the window ask whether to wait or
// reload; frame, GPU and utility processes are the runtime's to restart.
// Once the guard trips the local error page is shown instead of the page.
// Lives on the UI thread, across re-creations of its web view.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bridge/engine_recovery.h"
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

class ProcessFailureHandler : public std::enable_shared_from_this<ProcessFailureHandler> {
 public:
  struct Params {
    HWND window;           // the dialog's parent
    std::string label;     // the web view's, for the log
    std::string app_name;  // the dialog's title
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

  // Registers on a newly created web view and its environment (again after
  // each re-creation; the history of failures is kept).
  Result<void> Subscribe(ICoreWebView2& webview, ICoreWebView2Environment& environment);

 private:
  HRESULT OnProcessFailed(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args);
  HRESULT OnBrowserProcessExited(ICoreWebView2BrowserProcessExitedEventArgs* args);
  void Recreate(Recovery recovery);
  void AskUser();

  Params params_;
  RecoveryPolicy policy_;
  webview2::ComPtr<ICoreWebView2> webview_;
  // Waits for the environment's BrowserProcessExited before creating the
  // web view again (the user data folder is in use until then).
  std::optional<Recovery> pending_recreation_;
  // The runtime raises ProcessFailed and BrowserProcessExited for one exit
  // in either order. When the environment's came first, the web view that
  // lived in the exited process has its ProcessFailed still to come: that
  // one is the same exit, decided already.
  webview2::ComPtr<ICoreWebView2> exit_decided_for_;
  bool environment_reports_exit_ = false;
  bool asking_ = false;
};

}  // namespace pavo::win32
