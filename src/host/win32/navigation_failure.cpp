#include "host/win32/navigation_failure.h"

#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>

#include "host/win32/webview2/callback.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

namespace wv = webview2;

}  // namespace

// What the system's callback gets. It runs on a thread of the system's, so
// it only queues work for the UI thread: the queue may be posted to from
// any thread and refuses posts once its container is gone.
struct NavigationFailureHandler::NotificationTarget {
  std::weak_ptr<NavigationFailureHandler> handler;
  std::shared_ptr<WebviewTaskQueue> tasks;

  static void CALLBACK OnInterfaceChange(PVOID context, PMIB_IPINTERFACE_ROW,
                                         MIB_NOTIFICATION_TYPE) {
    auto* target = static_cast<NotificationTarget*>(context);
    target->tasks->Post([handler = target->handler] {
      if (auto self = handler.lock()) self->OnNetworkChanged();
    });
  }
};

NavigationError NavigationErrorOf(COREWEBVIEW2_WEB_ERROR_STATUS status) {
  switch (status) {
    case COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED:
      return NavigationError::kNameNotResolved;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CANNOT_CONNECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_SERVER_UNREACHABLE:
      return NavigationError::kConnectionRefused;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_RESET: return NavigationError::kConnectionReset;
    // What the runtime reports for a main-frame navigation whose answer
    // became a download or had no content (a 204): the document stays.
    case COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED: return NavigationError::kDownload;
    case COREWEBVIEW2_WEB_ERROR_STATUS_TIMEOUT: return NavigationError::kTimedOut;
    case COREWEBVIEW2_WEB_ERROR_STATUS_DISCONNECTED: return NavigationError::kNetworkUnreachable;
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_COMMON_NAME_IS_INCORRECT:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_EXPIRED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CLIENT_CERTIFICATE_CONTAINS_ERRORS:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_REVOKED:
    case COREWEBVIEW2_WEB_ERROR_STATUS_CERTIFICATE_IS_INVALID: return NavigationError::kCertificate;
    case COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED: return NavigationError::kCancelled;
    // The server answered (an HTTP error status reports UNKNOWN), or asked
    // for credentials: its page, or the runtime's, stands.
    default: return NavigationError::kOther;
  }
}

NavigationFailureHandler::NavigationFailureHandler(Params params) : params_(std::move(params)) {}

NavigationFailureHandler::~NavigationFailureHandler() {
  // Waits for a callback under way, so the target outlives every call.
  if (interface_notification_) CancelMibChangeNotify2(interface_notification_);
}

Result<void> NavigationFailureHandler::Subscribe(ICoreWebView2& webview) {
  webview_ = wv::ComPtr<ICoreWebView2>(&webview);
  own_page_loading_ = false;
  std::weak_ptr<NavigationFailureHandler> weak = weak_from_this();
  EventRegistrationToken token{};
  auto subscribed =
      CheckHresult("add_NavigationStarting",
                   webview.add_NavigationStarting(
                       wv::NavigationStartingCallback::Make(
                           [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
                             auto self = weak.lock();
                             return self ? self->OnStarting(args) : S_OK;
                           })
                           .Get(),
                       &token))
          .and_then(HresultStep(
              "add_NavigationCompleted",
              [&] {
                return webview.add_NavigationCompleted(
                    wv::NavigationCompletedCallback::Make(
                        [weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
                          auto self = weak.lock();
                          return self ? self->OnCompleted(args) : S_OK;
                        })
                        .Get(),
                    &token);
              }))
          .and_then([&]() -> Result<void> {
            // Refused up front, so the runtime never shows its own page
            // with a way through. A runtime without the event shows that
            // page; the completion then replaces it with ours.
            auto certificates = webview_.As<ICoreWebView2_14>();
            if (!certificates) return {};
            return CheckHresult(
                "add_ServerCertificateErrorDetected",
                certificates->add_ServerCertificateErrorDetected(
                    wv::ServerCertificateErrorDetectedCallback::Make(
                        [weak](ICoreWebView2*,
                               ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
                          // Refused even when the handler is gone.
                          if (!args) return E_POINTER;
                          auto self = weak.lock();
                          return self ? self->OnCertificateError(args)
                                      : args->put_Action(
                                            COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
                        })
                        .Get(),
                    &token));
          });
  if (!subscribed || interface_notification_) return subscribed;
  // Without the notification (a system that refuses it) the schedule and
  // the window's activation still bring the page back.
  notification_target_ =
      std::make_unique<NotificationTarget>(NotificationTarget{weak, params_.tasks});
  if (NotifyIpInterfaceChange(AF_UNSPEC, NotificationTarget::OnInterfaceChange,
                              notification_target_.get(), FALSE,
                              &interface_notification_) != NO_ERROR) {
    interface_notification_ = nullptr;
  }
  return subscribed;
}

HRESULT NavigationFailureHandler::OnStarting(ICoreWebView2NavigationStartingEventArgs* args) {
  if (!args) return E_POINTER;
  LPWSTR uri = nullptr;
  if (FAILED(args->get_Uri(&uri))) return S_OK;
  std::string url = TakeCoTaskString(uri);
  // Our page's own start; any web address is a navigation that replaced it.
  if (own_page_loading_ && !url.starts_with("http:") && !url.starts_with("https:")) return S_OK;
  own_page_loading_ = false;
  navigation_url_ = std::move(url);
  certificate_refused_ = false;
  if (FAILED(args->get_NavigationId(&navigation_id_))) navigation_id_ = 0;
  policy_.Started();
  Schedule();
  return S_OK;
}

HRESULT NavigationFailureHandler::OnCompleted(ICoreWebView2NavigationCompletedEventArgs* args) {
  if (!args) return E_POINTER;
  if (own_page_loading_) {
    own_page_loading_ = false;
    return S_OK;
  }
  BOOL success = FALSE;
  if (FAILED(args->get_IsSuccess(&success))) return S_OK;
  UINT64 id = 0;
  // Another navigation's completion (one the runtime started by itself)
  // says nothing about the URL we know.
  if (SUCCEEDED(args->get_NavigationId(&id)) && id != navigation_id_) return S_OK;
  if (success) {
    policy_.Loaded();
    Schedule();
    return S_OK;
  }
  COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  if (FAILED(args->get_WebErrorStatus(&status))) status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN;
  const FailurePage page = policy_.Failed(
      certificate_refused_ ? NavigationError::kCertificate : NavigationErrorOf(status),
      navigation_url_);
  const std::string html =
      FailurePageHtml(page, params_.app_name, navigation_url_, policy_.delay());
  if (!html.empty() && webview_) {
    // In place of the runtime's error page; the document reports
    // about:blank and the failed URL stays the web view's current one.
    own_page_loading_ = SUCCEEDED(webview_->NavigateToString(Widen(html).c_str()));
  }
  Schedule();
  return S_OK;
}

HRESULT NavigationFailureHandler::OnCertificateError(
    ICoreWebView2ServerCertificateErrorDetectedEventArgs* args) {
  // Never ALWAYS_ALLOW, and never DEFAULT: that is the runtime's page, which
  // offers a way through.
  const HRESULT refused = args->put_Action(COREWEBVIEW2_SERVER_CERTIFICATE_ERROR_ACTION_CANCEL);
  LPWSTR uri = nullptr;
  if (SUCCEEDED(args->get_RequestUri(&uri)) && TakeCoTaskString(uri) == navigation_url_) {
    certificate_refused_ = true;
  }
  return refused;
}

void NavigationFailureHandler::TryFor(RetryReason reason) {
  if (own_page_loading_ || !webview_ || !policy_.ShouldTry(reason)) {
    if (reason == RetryReason::kScheduled) Schedule();
    return;
  }
  timer_.Cancel();
  webview_->Navigate(Widen(policy_.failed_url()).c_str());
}

void NavigationFailureHandler::Schedule() {
  timer_.Cancel();
  const auto wait = policy_.time_to_next_try();
  if (!wait) return;
  // A little late rather than early (the system's timers are coarse): an
  // early timer would only be set again.
  timer_.Start(*wait + std::chrono::milliseconds(20), [this] { TryFor(RetryReason::kScheduled); });
}

}  // namespace pavo::win32
