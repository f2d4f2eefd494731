#include "bridge/navigation_recovery.h"

#include <algorithm>

#include "bridge/local_page.h"
#include "support/url/url.h"

namespace pavo {
namespace {

// The host a page names, as text; a URL without one names "the server".
std::string ShownHost(std::string_view failed_url) {
  auto url = Url::Parse(failed_url);
  if (!url || url->host().empty()) return "the server";
  return std::string(url->host());
}

std::string TryAgainScript(std::string_view failed_url) {
  return "document.getElementById(\"retry\").onclick=function(){location.replace(" +
         ScriptStringOf(failed_url) + ")};";
}

}  // namespace

FailurePage FailurePageFor(NavigationError error, std::string_view failed_url) {
  auto url = Url::Parse(failed_url);
  if (!url || (url->scheme() != "http" && url->scheme() != "https")) return FailurePage::kNone;
  switch (error) {
    case NavigationError::kNameNotResolved:
    case NavigationError::kConnectionRefused:
    case NavigationError::kConnectionReset:
    case NavigationError::kTimedOut:
    case NavigationError::kNetworkUnreachable:
    case NavigationError::kProxyFailed: return FailurePage::kUnreachable;
    case NavigationError::kCertificate: return FailurePage::kNotPrivate;
    case NavigationError::kCancelled:
    case NavigationError::kDownload:
    case NavigationError::kOther: return FailurePage::kNone;
  }
  return FailurePage::kNone;
}

ReconnectPolicy::ReconnectPolicy(Clock clock) : clock_(std::move(clock)) {}

FailurePage ReconnectPolicy::Failed(NavigationError error, std::string_view failed_url) {
  const FailurePage page = FailurePageFor(error, failed_url);
  switch (page) {
    case FailurePage::kUnreachable: {
      failed_url_ = failed_url;
      // Doubling stops at the longest delay, long before the shift could
      // overflow.
      failures_ = std::min(failures_ + 1, 16);
      delay_ = std::min<std::chrono::seconds>(kFirstDelay * (1 << (failures_ - 1)), kLongestDelay);
      Wait();
      break;
    }
    case FailurePage::kNotPrivate:
      failed_url_ = failed_url;
      failures_ = 0;
      state_ = State::kNotPrivate;
      break;
    case FailurePage::kNone:
      // A try that ended without an answer (cancelled, say) leaves the
      // unreachable page up: the schedule goes on.
      if (state_ == State::kTrying) Wait();
      break;
  }
  return page;
}

void ReconnectPolicy::Wait() {
  state_ = State::kWaiting;
  next_try_ = clock_() + delay_;
}

void ReconnectPolicy::Started() {
  if (state_ == State::kWaiting) state_ = State::kTrying;
}

void ReconnectPolicy::Loaded() {
  state_ = State::kShowingDocument;
  failures_ = 0;
  failed_url_.clear();
}

bool ReconnectPolicy::ShouldTry(RetryReason reason) {
  if (state_ != State::kWaiting) return false;
  const auto now = clock_();
  if (reason == RetryReason::kScheduled) {
    if (now < next_try_) return false;
  } else {
    if (last_try_ && now - *last_try_ < kFirstDelay) return false;
    // Another network: what failed before says nothing about it.
    if (reason == RetryReason::kNetworkBack) failures_ = 0;
  }
  state_ = State::kTrying;
  last_try_ = now;
  return true;
}

std::optional<std::chrono::steady_clock::time_point> ReconnectPolicy::next_try() const {
  if (state_ != State::kWaiting) return std::nullopt;
  return next_try_;
}

std::optional<std::chrono::milliseconds> ReconnectPolicy::time_to_next_try() const {
  const auto due = next_try();
  if (!due) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(
      std::max(*due - clock_(), std::chrono::steady_clock::duration{}));
}

std::string UnreachablePageHtml(std::string_view product_name, std::string_view failed_url,
                                std::chrono::seconds next_try) {
  const std::string host = HtmlTextOf(ShownHost(failed_url));
  const std::string product = HtmlTextOf(product_name);
  return LocalPageHtml(
      "Cannot connect",
      "<h1>Cannot connect to " + host + "</h1><p>" + product +
          " could not reach the server. Check the network connection; " + product +
          " keeps trying and opens the page as soon as the server answers.</p>"
          "<p id=\"next\"></p><button id=\"retry\" autofocus>Try again</button>",
      "(function(){var left=" + std::to_string(next_try.count()) +
          ";var next=document.getElementById(\"next\");function show(){next.textContent="
          "left>0?\"Next try in \"+left+(left===1?\" second.\":\" seconds.\"):\"Trying "
          "again\\u2026\";}show();setInterval(function(){if(left>0){left--;show();}},1000);})();" +
          TryAgainScript(failed_url));
}

std::string NotPrivatePageHtml(std::string_view product_name, std::string_view failed_url) {
  const std::string host = HtmlTextOf(ShownHost(failed_url));
  return LocalPageHtml("Connection not private",
                       "<h1>Your connection to " + host +
                           " is not private</h1><p>The server's certificate is not trusted, so " +
                           HtmlTextOf(product_name) +
                           " did not open the page: someone may be trying to read or change "
                           "what is sent. The page opens only once the server presents a "
                           "certificate that is trusted.</p>"
                           "<button id=\"retry\" autofocus>Try again</button>",
                       TryAgainScript(failed_url));
}

std::string FailurePageHtml(FailurePage page, std::string_view product_name,
                            std::string_view failed_url, std::chrono::seconds next_try) {
  switch (page) {
    case FailurePage::kUnreachable: return UnreachablePageHtml(product_name, failed_url, next_try);
    case FailurePage::kNotPrivate: return NotPrivatePageHtml(product_name, failed_url);
    case FailurePage::kNone: break;
  }
  return {};
}

}  // namespace pavo
