// What a window does when a top-level navigation fails before any server
// answered: one policy for both hosts. The window shows the hosted
// application, so the network is what fails most: a program started before
// the network is up, a dropped proxy, a server being deployed. A failure of
// the network kind gets a small local page in the product's words and the
// window keeps trying by itself until the page loads: at once when the
// network comes back or the window is focused again, otherwise on a
// growing delay. A certificate the engine does not trust gets a page that
// offers no way through and is never tried again by itself. Anything else
// (a cancelled navigation, a download, an answer with an HTTP error status)
// is no failure here: the engine's own handling stands.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bounded_log.h"

namespace pavo {

// Why a top-level navigation ended without a document, in the terms both
// hosts share.
enum class NavigationError {
  kNameNotResolved,     // the host name could not be looked up
  kConnectionRefused,   // nothing listens, or the server could not be reached
  kConnectionReset,     // the connection was reset or aborted
  kTimedOut,            // no answer in time
  kNetworkUnreachable,  // no route, offline, the connection to the network lost
  kProxyFailed,         // the proxy could not be reached or refused the connection
  kCertificate,         // the server's certificate is not trusted
  kCancelled,           // by the page, the user or a navigation that replaced it
  kDownload,            // the answer became a download, or a policy decision ended it
  kOther,               // anything else the engine reports
};

// The page a window shows in place of the failed document.
enum class FailurePage {
  kNone,         // none: the engine's own handling stands
  kUnreachable,  // "cannot reach": tried again by itself
  kNotPrivate,   // the certificate: never tried again by itself, no way through
};

// What the failed navigation's error and URL call for: only http and https
// navigations get a page of their own.
FailurePage FailurePageFor(NavigationError error, std::string_view failed_url);

// Why a try could be made now.
enum class RetryReason {
  kScheduled,     // the delay since the last failure has passed
  kNetworkBack,   // the system reports that the network is available (again)
  kWindowActive,  // the window was shown or focused again
};

// Decides when a window tries the failed URL again. UI thread only; one per
// web view.
class ReconnectPolicy {
 public:
  using Clock = BoundedLog::Clock;

  // The delay after the first failure; each further failure doubles it, up
  // to kLongestDelay, and the window keeps trying for good.
  static constexpr std::chrono::seconds kFirstDelay{2};
  static constexpr std::chrono::seconds kLongestDelay{60};

  explicit ReconnectPolicy(Clock clock = BoundedLog::SteadyClock());

  // A top-level navigation failed with `error`: the page to show. While the
  // unreachable page shows, next_try() says when the scheduled try is due.
  FailurePage Failed(NavigationError error, std::string_view failed_url);
  // A top-level navigation other than a failure page began (the page's own
  // "Try again", or a try this policy allowed): while it runs, no other
  // try is made.
  void Started();
  // A document other than a failure page committed: the delays start over.
  void Loaded();
  // Whether to load the failed URL now. Only while the unreachable page
  // shows and no try runs; an early scheduled try is refused (the host
  // sets its timer again for next_try()), and tries for the other reasons
  // come at most once per kFirstDelay. A yes counts as Started().
  bool ShouldTry(RetryReason reason);

  // When the scheduled try is due; none unless the unreachable page shows
  // with no try running.
  std::optional<std::chrono::steady_clock::time_point> next_try() const;
  // How long from now until next_try(), rounded up to whole milliseconds
  // and never below zero: what a host sets its timer to.
  std::optional<std::chrono::milliseconds> time_to_next_try() const;
  // The delay the unreachable page announces.
  std::chrono::seconds delay() const { return delay_; }
  // The URL to try again (the last one that failed).
  const std::string& failed_url() const { return failed_url_; }

 private:
  enum class State { kShowingDocument, kWaiting, kTrying, kNotPrivate };

  void Wait();

  Clock clock_;
  State state_ = State::kShowingDocument;
  int failures_ = 0;  // network failures since the last document loaded
  std::chrono::seconds delay_{0};
  std::chrono::steady_clock::time_point next_try_{};
  std::optional<std::chrono::steady_clock::time_point> last_try_;
  std::string failed_url_;
};

// The unreachable page: names the host of `failed_url` (as text), says that
// `product_name` keeps trying and when the next try is (`next_try` from
// now), and its "Try again" button loads `failed_url`.
std::string UnreachablePageHtml(std::string_view product_name, std::string_view failed_url,
                                std::chrono::seconds next_try);

// The certificate page: the connection to the host of `failed_url` is not
// private; its only button, "Try again", loads `failed_url`.
std::string NotPrivatePageHtml(std::string_view product_name, std::string_view failed_url);

// The HTML of the page a policy chose (ReconnectPolicy::Failed) for the
// failure of `failed_url`; empty for kNone.
std::string FailurePageHtml(FailurePage page, std::string_view product_name,
                            std::string_view failed_url, std::chrono::seconds next_try);

}  // namespace pavo
