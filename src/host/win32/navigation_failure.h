// What a web view does when a top-level navigation fails before any server
// answered (see bridge/navigation_recovery.h), on the runtime's
// NavigationCompleted (the main frame's only; frames report elsewhere): a
// failure of the network kind shows the local unreachable page and tries
// the URL again by itself, on the policy's schedule, at once when the
// system reports a change of the network's interfaces and when the window
// is shown or activated again. A certificate the runtime does not trust is
// refused before the runtime can offer a way past it (for the main frame,
// its frames and every resource alike); the main frame's refused
// navigation shows the not-private page and is never tried by itself.
// Lives on the UI thread, across re-creations of its web view.
#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "bridge/navigation_recovery.h"
#include "host/win32/one_shot_timer.h"
#include "host/win32/ui_thread.h"
#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "support/result.h"

namespace pavo::win32 {

// The runtime's web error status in the terms of the policy.
NavigationError NavigationErrorOf(COREWEBVIEW2_WEB_ERROR_STATUS status);

class NavigationFailureHandler : public std::enable_shared_from_this<NavigationFailureHandler> {
 public:
  struct Params {
    std::string app_name;  // in the pages' text
    // Where the system's network notifications, which arrive on a thread
    // of the system's, are handed to the UI thread.
    std::shared_ptr<WebviewTaskQueue> tasks;
  };

  explicit NavigationFailureHandler(Params params);
  ~NavigationFailureHandler();
  NavigationFailureHandler(const NavigationFailureHandler&) = delete;
  NavigationFailureHandler& operator=(const NavigationFailureHandler&) = delete;

  // Registers on a newly created web view (again after each re-creation)
  // and, the first time, for the system's network notifications.
  Result<void> Subscribe(ICoreWebView2& webview);
  // The window was shown or activated.
  void OnWindowActive() { TryFor(RetryReason::kWindowActive); }
  // The system reported a change of the network's interfaces (UI thread).
  void OnNetworkChanged() { TryFor(RetryReason::kNetworkBack); }

 private:
  HRESULT OnStarting(ICoreWebView2NavigationStartingEventArgs* args);
  HRESULT OnCompleted(ICoreWebView2NavigationCompletedEventArgs* args);
  HRESULT OnCertificateError(ICoreWebView2ServerCertificateErrorDetectedEventArgs* args);

  void Schedule();
  void TryFor(RetryReason reason);

  Params params_;
  ReconnectPolicy policy_;
  webview2::ComPtr<ICoreWebView2> webview_;
  // The main frame's navigation under way: its id and URL (the completion
  // carries only the id).
  UINT64 navigation_id_ = 0;
  std::string navigation_url_;
  // The runtime refused that navigation's certificate: whatever status
  // its completion reports, it failed for the certificate.
  bool certificate_refused_ = false;
  // One of the pages is loading: its start and completion are not the
  // documents the policy hears about.
  bool own_page_loading_ = false;
  OneShotTimer timer_;
  HANDLE interface_notification_ = nullptr;
  // Handed to the system's callback: lives as long as the registration.
  struct NotificationTarget;
  std::unique_ptr<NotificationTarget> notification_target_;
};

}  // namespace pavo::win32
