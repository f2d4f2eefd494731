#include "bridge/engine_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pavo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Step {
  std::chrono::seconds at;  // since the first failure
  EngineFailure failure;
  Recovery expected;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

constexpr auto kCrash = EngineFailure::kRendererCrashed;
constexpr auto kMemory = EngineFailure::kRendererOutOfMemory;
constexpr auto kBrowser = EngineFailure::kBrowserExited;

TEST(RecoveryPolicy, DecidesFromTheKindAndTheRecentHistory) {
  const std::vector<Case> cases = {
      {"a crash reloads", {{0s, kCrash, Recovery::kReload}}},
      {"running out of memory reloads", {{0s, kMemory, Recovery::kReload}}},
      {"the browser process going recreates", {{0s, kBrowser, Recovery::kRecreate}}},
      {"unresponsive asks",
       {{0s, EngineFailure::kRendererUnresponsive, Recovery::kAskUser},
        {1s, EngineFailure::kRendererUnresponsive, Recovery::kAskUser}}},
      {"the engine's own processes are left to it",
       {{0s, EngineFailure::kFrameRendererExited, Recovery::kNone},
        {0s, EngineFailure::kGpuProcessExited, Recovery::kNone},
        {0s, EngineFailure::kUtilityProcessExited, Recovery::kNone}}},
      {"the fourth crash in a minute trips the guard",
       {{0s, kCrash, Recovery::kReload},
        {1s, kMemory, Recovery::kReload},
        {2s, kCrash, Recovery::kReload},
        {3s, kCrash, Recovery::kShowErrorPage},
        {4s, kCrash, Recovery::kShowErrorPage}}},
      {"the guard counts re-creations and reloads together",
       {{0s, kBrowser, Recovery::kRecreate},
        {1s, kCrash, Recovery::kReload},
        {2s, kBrowser, Recovery::kRecreate},
        {3s, kBrowser, Recovery::kRecreateWithErrorPage},
        {4s, kCrash, Recovery::kShowErrorPage}}},
      {"failures the engine recovers and hangs do not count",
       {{0s, EngineFailure::kGpuProcessExited, Recovery::kNone},
        {0s, EngineFailure::kRendererUnresponsive, Recovery::kAskUser},
        {1s, kCrash, Recovery::kReload},
        {1s, EngineFailure::kFrameRendererExited, Recovery::kNone},
        {2s, kCrash, Recovery::kReload},
        {3s, kCrash, Recovery::kReload},
        {4s, kCrash, Recovery::kShowErrorPage}}},
      {"failures spread over more than a minute keep reloading",
       {{0s, kCrash, Recovery::kReload},
        {30s, kCrash, Recovery::kReload},
        {59s, kCrash, Recovery::kReload},
        {60s, kCrash, Recovery::kReload},
        {89s, kCrash, Recovery::kShowErrorPage},
        {90s, kCrash, Recovery::kReload}}},
      {"a tripped guard lets the next failure through once the window has passed",
       {{0s, kCrash, Recovery::kReload},
        {0s, kCrash, Recovery::kReload},
        {0s, kCrash, Recovery::kReload},
        {10s, kCrash, Recovery::kShowErrorPage},
        {60s, kBrowser, Recovery::kRecreate}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Clock::time_point start{};
    Clock::time_point now = start;
    RecoveryPolicy policy([&] { return now; });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      now = start + c.steps[i].at;
      EXPECT_EQ(policy.Decide(c.steps[i].failure), c.steps[i].expected);
    }
  }
}

TEST(RecoveryPolicy, EachWebViewHasAHistoryOfItsOwn) {
  Clock::time_point now{};
  RecoveryPolicy first([&] { return now; });
  RecoveryPolicy second([&] { return now; });
  for (int i = 0; i < 3; ++i) first.Decide(kCrash);
  EXPECT_EQ(first.Decide(kCrash), Recovery::kShowErrorPage);
  EXPECT_EQ(second.Decide(kCrash), Recovery::kReload);
}

struct Recorded {
  std::vector<std::string> lines;
  Clock::time_point now{};
};

TEST(RecoveryLog, WritesOneLineNamingTheWebViewTheFailureAndTheRecovery) {
  Recorded recorded;
  RecoveryLog log([&](std::string_view line) { recorded.lines.emplace_back(line); },
                  [&] { return recorded.now; });
  log.Report("main", kCrash, Recovery::kReload);
  log.Report("main", kBrowser, Recovery::kRecreateWithErrorPage);
  log.Report("main", EngineFailure::kGpuProcessExited, Recovery::kNone);
  log.Report(std::string(1000, 'l'), EngineFailure::kRendererUnresponsive, Recovery::kAskUser);
  ASSERT_EQ(recorded.lines.size(), 4u);
  EXPECT_EQ(recorded.lines[0],
            "web engine failure: web view \"main\": the web process crashed; reloading\n");
  EXPECT_EQ(recorded.lines[1],
            "web engine failure: web view \"main\": the browser process exited; too many "
            "failures, creating the web view again with the error page\n");
  EXPECT_EQ(recorded.lines[2],
            "web engine failure: web view \"main\": the GPU process exited; left to the engine\n");
  EXPECT_EQ(recorded.lines[3], "web engine failure: web view \"" + std::string(64, 'l') +
                                   "\": the web process is not responding; asking the user\n");
}

TEST(RecoveryLog, IsBoundedAndSumsUpTheRest) {
  Recorded recorded;
  auto log = std::make_unique<RecoveryLog>(
      [&](std::string_view line) { recorded.lines.emplace_back(line); },
      [&] { return recorded.now; });
  for (int i = 0; i < 100; ++i)
    log->Report("main", EngineFailure::kGpuProcessExited, Recovery::kNone);
  EXPECT_EQ(recorded.lines.size(), RecoveryLog::kLinesPerWindow);
  log.reset();
  EXPECT_EQ(recorded.lines.back(),
            "web engine failure: 90 more not shown (at most 10 lines in 60 seconds)\n");
}

TEST(StoppedPageHtml, ReloadsTheFailedUrlWhichStaysData) {
  const std::string page = StoppedPageHtml("https://app.example/a?b=\"</script><b>&c");
  EXPECT_NE(page.find("This page stopped working"), std::string::npos);
  EXPECT_NE(page.find("<button id=\"reload\" autofocus>Reload</button>"), std::string::npos);
  EXPECT_NE(page.find("location.replace(\"https://app.example/a?b=\\\"\\u003c/script\\u003e"
                      "\\u003cb\\u003e\\u0026c\")"),
            std::string::npos);
  // The page's own script element is the only one.
  EXPECT_EQ(page.find("</script>"), page.rfind("</script>"));
}

}  // namespace
}  // namespace pavo
