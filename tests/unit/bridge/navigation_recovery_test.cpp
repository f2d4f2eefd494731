/*
 * Checks which failed navigations get an error page, when a failed URL is tried again and what the
 * error pages contain. The retry tests play a window's life as timed steps against a clock they
 * set by hand, so nothing sleeps. A network failure schedules a try; a granted try or a started
 * navigation clears the schedule until the next failure sets it again, and a loaded document ends
 * the cycle. The page tests search the HTML for exact text, largely to show that URLs and names
 * stay data.
 */
#include "bridge/navigation_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "bridge/local_page.h"

namespace pavo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kApp = "https://app.example/";

struct PageCase {
  NavigationError error;
  const char* url;
  FailurePage expected;
};

TEST(FailurePageFor, CoversNetworkAndCertificateFailuresOfWebUrlsOnly) {
  const PageCase cases[] = {
      {NavigationError::kNameNotResolved, kApp, FailurePage::kUnreachable},
      {NavigationError::kConnectionRefused, "http://127.0.0.1:9/x", FailurePage::kUnreachable},
      {NavigationError::kConnectionReset, kApp, FailurePage::kUnreachable},
      {NavigationError::kTimedOut, kApp, FailurePage::kUnreachable},
      {NavigationError::kNetworkUnreachable, kApp, FailurePage::kUnreachable},
      {NavigationError::kProxyFailed, kApp, FailurePage::kUnreachable},
      {NavigationError::kCertificate, kApp, FailurePage::kNotPrivate},
      {NavigationError::kCancelled, kApp, FailurePage::kNone},
      {NavigationError::kDownload, kApp, FailurePage::kNone},
      {NavigationError::kOther, kApp, FailurePage::kNone},
      // Only web URLs are tried again: a retry never loads another scheme.
      {NavigationError::kConnectionRefused, "ftp://files.example/", FailurePage::kNone},
      {NavigationError::kConnectionRefused, "file:///tmp/x", FailurePage::kNone},
      {NavigationError::kCertificate, "wss://app.example/", FailurePage::kNone},
      {NavigationError::kConnectionRefused, "not a url", FailurePage::kNone},
  };
  for (const PageCase& c : cases) {
    // The same URL appears in several rows, so the trace adds the error as its enum number to tell
    // them apart.
    SCOPED_TRACE(std::string(c.url) + " " + std::to_string(static_cast<int>(c.error)));
    EXPECT_EQ(FailurePageFor(c.error, c.url), c.expected);
  }
}

// One step of a window's life: at `at` (since the start), either a failure
// with `error`, a navigation starting, a document loading, or a question
// whether to try for `reason`.
struct Step {
  enum Kind { kFail, kStart, kLoad, kAsk } kind;
  std::chrono::seconds at;
  // The defaults from here on serve Load, which sets just the kind and the time.
  NavigationError error = NavigationError::kOther;
  RetryReason reason = RetryReason::kScheduled;
  // For kFail: the page; for kAsk: whether to try (as kNone / kUnreachable).
  FailurePage page = FailurePage::kNone;
  // Read for kAsk steps only.
  bool try_now = false;
  // After the step: when the scheduled try is due (since the start), if any.
  std::optional<std::chrono::seconds> next_try = std::nullopt;
};

Step Fail(std::chrono::seconds at, NavigationError error, FailurePage page,
          std::optional<std::chrono::seconds> next) {
  // These helpers fill Step by position, so its fields must keep their order. Values that the
  // step's kind does not use get a neutral filler.
  return {Step::kFail, at, error, RetryReason::kScheduled, page, false, next};
}
Step Ask(std::chrono::seconds at, RetryReason reason, bool yes,
         std::optional<std::chrono::seconds> next) {
  return {Step::kAsk, at, NavigationError::kOther, reason, FailurePage::kNone, yes, next};
}
Step Start(std::chrono::seconds at, std::optional<std::chrono::seconds> next) {
  return {Step::kStart, at,  NavigationError::kOther, RetryReason::kScheduled, FailurePage::kNone,
          false,        next};
}
Step Load(std::chrono::seconds at) { return {Step::kLoad, at}; }

constexpr auto kRefused = NavigationError::kConnectionRefused;
constexpr auto kUnreachable = FailurePage::kUnreachable;
constexpr auto kScheduled = RetryReason::kScheduled;
constexpr auto kNetworkBack = RetryReason::kNetworkBack;
constexpr auto kActive = RetryReason::kWindowActive;

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(ReconnectPolicy, TriesAgainOnAGrowingDelayAndAtOnceWhenTheWorldChanges) {
  // Traced for the first row: failures at 0, 2, 6, 14, 30 and 62 seconds are followed by tries at
  // 2, 6, 14, 30, 62 and 122, so the delays are 2, 4, 8, 16 and 32 seconds and then 60 instead of
  // 64. The failure at 122 gives 182, again 60 later. A different network error along the way does
  // not restart the doubling.
  const std::vector<Case> cases = {
      {"the delays double up to a minute and go on for good",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Fail(2s, kRefused, kUnreachable, 6s), Ask(6s, kScheduled, true, std::nullopt),
        Fail(6s, NavigationError::kNameNotResolved, kUnreachable, 14s),
        Ask(14s, kScheduled, true, std::nullopt), Fail(14s, kRefused, kUnreachable, 30s),
        Ask(30s, kScheduled, true, std::nullopt), Fail(30s, kRefused, kUnreachable, 62s),
        Ask(62s, kScheduled, true, std::nullopt), Fail(62s, kRefused, kUnreachable, 122s),
        Ask(122s, kScheduled, true, std::nullopt), Fail(122s, kRefused, kUnreachable, 182s)}},
      {"a scheduled try is not made early",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(1s, kScheduled, false, 2s),
        Ask(2s, kScheduled, true, std::nullopt)}},
      {"tries do not pile up: one runs at a time",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Ask(5s, kNetworkBack, false, std::nullopt), Ask(9s, kActive, false, std::nullopt),
        Ask(9s, kScheduled, false, std::nullopt), Fail(10s, kRefused, kUnreachable, 14s)}},
      {"the network coming back tries at once and starts the delays over",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Fail(2s, kRefused, kUnreachable, 6s), Ask(4s, kNetworkBack, true, std::nullopt),
        Fail(4s, NavigationError::kNetworkUnreachable, kUnreachable, 6s)}},
      {"the window becoming active tries at once, the delays go on",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(1s, kActive, true, std::nullopt),
        Fail(1s, kRefused, kUnreachable, 5s)}},
      {"tries for a reason come at most once per first delay",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(0s, kActive, true, std::nullopt),
        Fail(0s, kRefused, kUnreachable, 4s), Ask(1s, kNetworkBack, false, 4s),
        Ask(1s, kActive, false, 4s), Ask(2s, kActive, true, std::nullopt)}},
      {"the page's own Try again is a try: the schedule waits for it",
       {Fail(0s, kRefused, kUnreachable, 2s), Start(1s, std::nullopt),
        Ask(2s, kScheduled, false, std::nullopt), Fail(3s, kRefused, kUnreachable, 7s)}},
      {"a try that is cancelled leaves the schedule going",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Fail(3s, NavigationError::kCancelled, FailurePage::kNone, 5s)}},
      {"a document that loads ends the tries and starts the delays over",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Fail(2s, kRefused, kUnreachable, 6s), Ask(6s, kScheduled, true, std::nullopt), Load(7s),
        Ask(100s, kScheduled, false, std::nullopt), Ask(100s, kNetworkBack, false, std::nullopt),
        Fail(200s, kRefused, kUnreachable, 202s)}},
      {"a certificate error is never tried again by itself",
       {Fail(0s, NavigationError::kCertificate, FailurePage::kNotPrivate, std::nullopt),
        Ask(100s, kScheduled, false, std::nullopt), Ask(100s, kNetworkBack, false, std::nullopt),
        Ask(100s, kActive, false, std::nullopt), Start(101s, std::nullopt),
        Fail(101s, NavigationError::kCancelled, FailurePage::kNone, std::nullopt),
        Ask(200s, kActive, false, std::nullopt)}},
      {"a certificate error after network failures stops the tries",
       {Fail(0s, kRefused, kUnreachable, 2s), Ask(2s, kScheduled, true, std::nullopt),
        Fail(2s, NavigationError::kCertificate, FailurePage::kNotPrivate, std::nullopt),
        Ask(100s, kScheduled, false, std::nullopt)}},
      {"failures that are not the network's change nothing",
       {Fail(0s, NavigationError::kCancelled, FailurePage::kNone, std::nullopt),
        Fail(0s, NavigationError::kDownload, FailurePage::kNone, std::nullopt),
        Fail(0s, NavigationError::kOther, FailurePage::kNone, std::nullopt),
        Ask(10s, kNetworkBack, false, std::nullopt), Start(10s, std::nullopt),
        Fail(10s, NavigationError::kCancelled, FailurePage::kNone, std::nullopt)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The clock's epoch stands for the start of the window's life; only differences from it are
    // compared.
    const Clock::time_point start{};
    Clock::time_point now = start;
    // The policy reads `now` by reference whenever it needs the time, so `now` has to be declared
    // before it and outlive it.
    ReconnectPolicy policy([&] { return now; });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& step = c.steps[i];
      // Move the clock first: the policy measures delays from the moment it is called.
      now = start + step.at;
      switch (step.kind) {
        // A cancelled try brings no page but keeps the schedule alive without doubling: failing at
        // 0, trying at 2 and being cancelled at 3 sets the next try to 5, again 2 seconds later.
        // With no earlier network failure, a cancellation schedules nothing, and a certificate
        // error removes the schedule.
        case Step::kFail: EXPECT_EQ(policy.Failed(step.error, kApp), step.page); break;
        // A navigation started from outside counts as the running try. After a failure at 0, a
        // start at 1 cancels the try due at 2, and a failure at 3 doubles the delay to 4, so the
        // next is due at 7.
        case Step::kStart: policy.Started(); break;
        // Forgets the failure: later questions are answered with no, and a failure at 200 is due
        // again at 202, the first delay.
        case Step::kLoad: policy.Loaded(); break;
        // Both outside reasons can try before the schedule is due, but the network coming back
        // also resets the delay. A failure at 4 after it is due at 6, while a failure at 1 after
        // the window became active is due at 5. Such tries need 2 seconds between them, so one at
        // 0 blocks the next at 1 and permits it at 2.
        case Step::kAsk: EXPECT_EQ(policy.ShouldTry(step.reason), step.try_now); break;
      }
      // Load steps carry no expected schedule; the steps after them show its effect.
      if (step.kind == Step::kLoad) continue;
      const auto next = policy.next_try();
      // Must stop on a mismatch, because both optionals are read below.
      ASSERT_EQ(next.has_value(), step.next_try.has_value());
      if (next) {
        EXPECT_EQ(*next - start, *step.next_try);
      }
    }
  }
}

TEST(ReconnectPolicy, SaysHowLongUntilTheNextTryRoundedUpAndNeverBelowZero) {
  using std::chrono::microseconds;
  using std::chrono::milliseconds;
  Clock::time_point now{};
  ReconnectPolicy policy([&] { return now; });
  // Nothing has failed yet, so there is no time to report, which is not the same as zero.
  EXPECT_EQ(policy.time_to_next_try(), std::nullopt);
  policy.Failed(kRefused, kApp);
  EXPECT_EQ(policy.time_to_next_try(), milliseconds{2000});
  now += microseconds{500};  // a timer set to fire early would only be set again
  // 1999.5 ms are left and are rounded up to 2000, so a timer set with this value does not fire
  // before the try is due.
  EXPECT_EQ(policy.time_to_next_try(), milliseconds{2000});
  now += std::chrono::seconds{3};  // overdue: at once
  // The try is now more than a second late; the result stops at zero instead of going negative.
  EXPECT_EQ(policy.time_to_next_try(), milliseconds{0});
  ASSERT_TRUE(policy.ShouldTry(RetryReason::kScheduled));
  EXPECT_EQ(policy.time_to_next_try(), std::nullopt);  // a try is under way
}

TEST(ReconnectPolicy, KeepsTheUrlThatFailedLastAndAnnouncesTheDelay) {
  Clock::time_point now{};
  ReconnectPolicy policy([&] { return now; });
  policy.Failed(kRefused, "https://app.example/a");
  EXPECT_EQ(policy.failed_url(), "https://app.example/a");
  EXPECT_EQ(policy.delay(), 2s);
  // Exactly the first delay: a try is due at that instant, not only after it.
  now += 2s;
  ASSERT_TRUE(policy.ShouldTry(kScheduled));
  policy.Failed(kRefused, "https://app.example/b");
  EXPECT_EQ(policy.failed_url(), "https://app.example/b");
  EXPECT_EQ(policy.delay(), 4s);
  // A failure of another kind keeps the URL to try.
  policy.Failed(NavigationError::kDownload, "https://other.example/file");
  EXPECT_EQ(policy.failed_url(), "https://app.example/b");
}

TEST(LocalPageHtml, TextIsEscapedAndTheScriptStaysData) {
  // Both kinds of quotes are escaped as well, so the result also fits inside an attribute value.
  EXPECT_EQ(HtmlTextOf("a<b>&\"c'"), "a&lt;b&gt;&amp;&quot;c&#39;");
  EXPECT_EQ(ScriptStringOf("</script><!--&"), "\"\\u003c/script\\u003e\\u003c!--\\u0026\"");
}

struct FailurePageHtml {
  const char* name;
  std::string html;
  const char* title;
  const char* heading;
};

TEST(FailurePages, NameTheHostAsTextAndTryTheFailedUrlAgain) {
  // Holds what could break out of its place: a quote would end the script string, "</script>" the
  // script element, and <b> and & are markup.
  const std::string hostile = "https://app.example/a?b=\"</script><b>&c";
  const FailurePageHtml pages[] = {
      {"unreachable", UnreachablePageHtml("Pavo", hostile, 8s), "<title>Cannot connect</title>",
       "<h1>Cannot connect to app.example</h1>"},
      {"not private", NotPrivatePageHtml("Pavo", hostile), "<title>Connection not private</title>",
       "<h1>Your connection to app.example is not private</h1>"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    EXPECT_NE(page.html.find(page.title), std::string::npos);
    EXPECT_NE(page.html.find(page.heading), std::string::npos);
    EXPECT_NE(page.html.find(">Try again</button>"), std::string::npos);
    EXPECT_NE(page.html.find("location.replace(\"https://app.example/a?b=\\\"\\u003c/script"
                             "\\u003e\\u003cb\\u003e\\u0026c\")"),
              std::string::npos);
    // The page's own script element is the only one, and its only button is
    // "Try again": no way past the failure.
    EXPECT_EQ(page.html.find("</script>"), page.html.rfind("</script>"));
    EXPECT_EQ(page.html.find("<button"), page.html.rfind("<button"));
  }
}

TEST(FailurePages, AHostIsNeverMarkup) {
  // %3C stands for "<", so a page that showed the decoded host unescaped would contain "a<b".
  const std::string page = UnreachablePageHtml("Pavo", "https://a%3Cb.example/", 2s);
  EXPECT_EQ(page.find("a<b"), std::string::npos);
  // Without a host to name, the heading falls back to "the server". The application name is
  // escaped too.
  const std::string without_host = UnreachablePageHtml("P<a>vo", "nonsense", 2s);
  EXPECT_NE(without_host.find("Cannot connect to the server"), std::string::npos);
  EXPECT_NE(without_host.find("P&lt;a&gt;vo keeps trying"), std::string::npos);
}

TEST(FailurePages, TheUnreachablePageAnnouncesTheNextTry) {
  // The delay goes into the page's script as whole seconds.
  EXPECT_NE(UnreachablePageHtml("Pavo", kApp, 16s).find("var left=16;"), std::string::npos);
}

TEST(FailurePages, AreThePageThePolicyChose) {
  const std::chrono::seconds next(5);
  // Qualified with pavo:: because the struct of the same name in this unnamed namespace hides the
  // function.
  EXPECT_EQ(pavo::FailurePageHtml(FailurePage::kUnreachable, "Pavo", kApp, next),
            UnreachablePageHtml("Pavo", kApp, next));
  EXPECT_EQ(pavo::FailurePageHtml(FailurePage::kNotPrivate, "Pavo", kApp, next),
            NotPrivatePageHtml("Pavo", kApp));
  // The engine's own handling stands.
  EXPECT_EQ(pavo::FailurePageHtml(FailurePage::kNone, "Pavo", kApp, next), "");
}

}  // namespace
}  // namespace pavo
