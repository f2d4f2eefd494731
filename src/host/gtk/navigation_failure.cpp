#include "host/gtk/navigation_failure.h"

namespace pavo::gtk {

NavigationError NavigationErrorOf(const GError* error) {
  if (!error) return NavigationError::kOther;
  if (error->domain == G_RESOLVER_ERROR) {
    return error->code == G_RESOLVER_ERROR_NOT_FOUND ||
                   error->code == G_RESOLVER_ERROR_TEMPORARY_FAILURE
               ? NavigationError::kNameNotResolved
               : NavigationError::kOther;
  }
  if (error->domain == G_IO_ERROR) {
    switch (error->code) {
      case G_IO_ERROR_CONNECTION_REFUSED: return NavigationError::kConnectionRefused;
      case G_IO_ERROR_CONNECTION_CLOSED:
      case G_IO_ERROR_NOT_CONNECTED: return NavigationError::kConnectionReset;
      case G_IO_ERROR_TIMED_OUT: return NavigationError::kTimedOut;
      case G_IO_ERROR_NETWORK_UNREACHABLE:
      case G_IO_ERROR_HOST_UNREACHABLE: return NavigationError::kNetworkUnreachable;
      case G_IO_ERROR_PROXY_FAILED:
      case G_IO_ERROR_PROXY_AUTH_FAILED:
      case G_IO_ERROR_PROXY_NEED_AUTH:
      case G_IO_ERROR_PROXY_NOT_ALLOWED: return NavigationError::kProxyFailed;
      case G_IO_ERROR_CANCELLED: return NavigationError::kCancelled;
      default: return NavigationError::kOther;
    }
  }
  if (error->domain == WEBKIT_NETWORK_ERROR) {
    return error->code == WEBKIT_NETWORK_ERROR_CANCELLED ? NavigationError::kCancelled
                                                         : NavigationError::kOther;
  }
  // A policy decision ended the load (a download among them).
  if (error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
    return NavigationError::kDownload;
  }
  return NavigationError::kOther;
}

NavigationFailureHandler::NavigationFailureHandler(Params params)
    : params_(std::move(params)), monitor_(g_network_monitor_get_default()) {
  g_signal_connect(params_.view, "load-failed", G_CALLBACK(OnLoadFailed), this);
  g_signal_connect(params_.view, "load-failed-with-tls-errors", G_CALLBACK(OnTlsErrors), this);
  g_signal_connect(params_.view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  g_signal_connect(monitor_, "network-changed", G_CALLBACK(OnNetworkChanged), this);
  g_signal_connect(params_.window, "notify::is-active", G_CALLBACK(OnWindowActive), this);
  g_signal_connect(params_.window, "map", G_CALLBACK(OnWindowMapped), this);
}

NavigationFailureHandler::~NavigationFailureHandler() {
  g_signal_handlers_disconnect_by_data(params_.view, this);
  g_signal_handlers_disconnect_by_data(monitor_, this);
  g_signal_handlers_disconnect_by_data(params_.window, this);
}

gboolean NavigationFailureHandler::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const gchar* uri,
                                                GError* error, gpointer self) {
  return static_cast<NavigationFailureHandler*>(self)->Handle(NavigationErrorOf(error), uri);
}

gboolean NavigationFailureHandler::OnTlsErrors(WebKitWebView*, const gchar* uri, GTlsCertificate*,
                                               GTlsCertificateFlags, gpointer self) {
  // Whatever the flags say, the certificate is not trusted; handled here,
  // the engine reports no load failure after it, and no exception for the
  // host is ever made.
  return static_cast<NavigationFailureHandler*>(self)->Handle(NavigationError::kCertificate, uri);
}

bool NavigationFailureHandler::Handle(NavigationError error, const gchar* uri) {
  // A page of ours that did not load (another load replaced it) is no
  // longer pending.
  own_page_loading_ = false;
  const std::string url = uri ? uri : "";
  const FailurePage page = policy_.Failed(error, url);
  if (const std::string html = FailurePageHtml(page, params_.app_name, url, policy_.delay());
      !html.empty()) {
    ShowPage(html, uri);
  }
  Schedule();
  return page != FailurePage::kNone;
}

void NavigationFailureHandler::ShowPage(const std::string& html, const gchar* uri) {
  // In the failed document's place and under its URL, so the back and
  // forward list keeps the URL and the page is of that URL's origin.
  own_page_loading_ = true;
  webkit_web_view_load_alternate_html(params_.view, html.c_str(), uri, uri);
}

void NavigationFailureHandler::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  auto* handler = static_cast<NavigationFailureHandler*>(self);
  if (handler->own_page_loading_) {
    if (event == WEBKIT_LOAD_COMMITTED) handler->own_page_loading_ = false;
    return;
  }
  switch (event) {
    case WEBKIT_LOAD_STARTED: handler->policy_.Started(); break;
    case WEBKIT_LOAD_COMMITTED: handler->policy_.Loaded(); break;
    case WEBKIT_LOAD_REDIRECTED:
    case WEBKIT_LOAD_FINISHED: return;
  }
  handler->Schedule();
}

void NavigationFailureHandler::OnNetworkChanged(GNetworkMonitor*, gboolean available,
                                                gpointer self) {
  if (available) static_cast<NavigationFailureHandler*>(self)->TryFor(RetryReason::kNetworkBack);
}

void NavigationFailureHandler::OnWindowActive(GObject* window, GParamSpec*, gpointer self) {
  if (gtk_window_is_active(GTK_WINDOW(window))) {
    static_cast<NavigationFailureHandler*>(self)->TryFor(RetryReason::kWindowActive);
  }
}

void NavigationFailureHandler::OnWindowMapped(GtkWidget*, gpointer self) {
  static_cast<NavigationFailureHandler*>(self)->TryFor(RetryReason::kWindowActive);
}

void NavigationFailureHandler::TryFor(RetryReason reason) {
  // Our page still loading: the try waits for its schedule.
  if (own_page_loading_ || !policy_.ShouldTry(reason)) {
    if (reason == RetryReason::kScheduled) Schedule();  // early, or our page not in yet
    return;
  }
  timer_.Cancel();
  webkit_web_view_load_uri(params_.view, policy_.failed_url().c_str());
}

void NavigationFailureHandler::Schedule() {
  timer_.Cancel();
  const auto wait = policy_.time_to_next_try();
  if (!wait) return;
  // A little late rather than early: an early timer would only be set again.
  timer_.Start(*wait + std::chrono::milliseconds(10), [this] { TryFor(RetryReason::kScheduled); });
}

}  // namespace pavo::gtk
