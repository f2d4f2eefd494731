/*
 * Checks the recovery logic at three levels under a hand-set clock: a policy picks a recovery from
 * a failure and its recent history, a machine turns events into actions and a state, and a host
 * carries those actions out. The first two run tables of timed steps; the steps of a case share
 * one object, so an expectation depends on the rows before it. No real timer runs: one expires
 * when a step sends that event. The host test puts calls and log lines in one list to compare
 * their order. The last tests cover the log's wording and limit, and the escaping of a URL put
 * into a page.
 */
#include "bridge/engine_recovery.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pavo {

// Readable failures.
void PrintTo(const RecoveryActions& a, std::ostream* out) {
  *out << "{close_question=" << a.close_question << " timer=" << static_cast<int>(a.timer)
       << " delay=" << a.delay.count() << "ms log=";
  // The log line is optional, so it is tested before it is read; its enums are printed through the
  // same describing functions that supply readable words.
  if (a.log) {
    *out << DescribeFailure(a.log->failure) << "; " << DescribeRecovery(a.log->recovery);
  } else {
    *out << "none";
  }
  *out << " reset_document=" << a.reset_document << " replace=" << static_cast<int>(a.replace)
       << " ask=" << a.ask << "}";
}
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to stay in pavo,
// the namespace of their types. Inside the unnamed namespace below the lookup would miss them.
void PrintTo(RecoveryState state, std::ostream* out) { *out << static_cast<int>(state); }

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Times are offsets from the start of the case, not gaps between steps, so several failures can
// share one instant. The tables keep them in non-decreasing order, as a steady clock would.
struct Step {
  std::chrono::seconds at;  // since the first failure
  EngineFailure failure;
  Recovery expected;
};

// The steps of a case go to one policy in turn. Adding or removing a failure that counts can
// therefore change what later rows must expect.
struct Case {
  const char* name;
  std::vector<Step> steps;
};

constexpr auto kCrash = EngineFailure::kRendererCrashed;
constexpr auto kMemory = EngineFailure::kRendererOutOfMemory;
constexpr auto kBrowser = EngineFailure::kBrowserExited;

// The guard allows three counted recoveries in a 60 second window and answers the next failure
// with the error page. Reloads and re-creations share that count; a hang, or a failure left to the
// engine, adds nothing to it.
TEST(RecoveryPolicy, DecidesFromTheKindAndTheRecentHistory) {
  // The spread-out case fixes the window's edges. At 60s the failure of 0s is exactly a minute old
  // and has dropped out, so 30s and 59s leave room for a reload. At 89s the three of 30s, 59s and
  // 60s are still inside, so the guard trips. At 90s the one of 30s is gone and a reload is due
  // again, which also shows that the error page decided at 89s was not counted: with it there
  // would be three.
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
    // Time starts at the clock's epoch, and the first failures fall exactly on it. A policy that
    // took a zero time to mean "no failure yet" would miscount here.
    const Clock::time_point start{};
    Clock::time_point now = start;
    // The policy reads the time through this reference to now, so assigning to now moves its
    // clock. A new policy for each case keeps histories apart.
    RecoveryPolicy policy([&] { return now; });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      // The clock has to be set before Decide, which judges the failure by the time it reads
      // during the call.
      now = start + c.steps[i].at;
      EXPECT_EQ(policy.Decide(c.steps[i].failure), c.steps[i].expected);
    }
  }
}

// The history belongs to the policy object. If it were shared, the failures of the first would
// make the second show the error page on its very first crash.
TEST(RecoveryPolicy, EachWebViewHasAHistoryOfItsOwn) {
  Clock::time_point now{};
  RecoveryPolicy first([&] { return now; });
  RecoveryPolicy second([&] { return now; });
  // These calls matter for the history they leave, not for their results. All three happen at the
  // same instant, and equal times still count as three failures.
  for (int i = 0; i < 3; ++i) first.Decide(kCrash);
  EXPECT_EQ(first.Decide(kCrash), Recovery::kShowErrorPage);
  EXPECT_EQ(second.Decide(kCrash), Recovery::kReload);
}

// The machine, one web view's course through failures on either host.

using State = RecoveryState;
using Replace = PageReplacement;
using Line = RecoveryActions::LogLine;
// A hang is the one renderer failure in these tables that leads to a question instead of a
// decision at once.
constexpr auto kUnresponsive = EngineFailure::kRendererUnresponsive;

// The events are constants shared by the tables below. A failure carries its kind, while events
// such as the timer or the user's choice need nothing beyond their own.
const RecoveryEvent kCrashed = RecoveryEvent::Failed(kCrash);
const RecoveryEvent kOutOfMemory = RecoveryEvent::Failed(kMemory);
const RecoveryEvent kHangs = RecoveryEvent::Failed(kUnresponsive);
const RecoveryEvent kBrowserGone = RecoveryEvent::Failed(kBrowser);
const RecoveryEvent kAnswers{RecoveryEvent::kResponsiveAgain};
const RecoveryEvent kWait{RecoveryEvent::kUserChoseWait};
const RecoveryEvent kReloadChosen{RecoveryEvent::kUserChoseReload};
const RecoveryEvent kClosed{RecoveryEvent::kQuestionClosed};
// The flag tells a failed exit of the environment from a normal one. True leads to a re-creation,
// false asks for nothing and leaves the state alone.
const RecoveryEvent kEnvironmentFailed = RecoveryEvent::EnvironmentExited(true);
const RecoveryEvent kEnvironmentEnded = RecoveryEvent::EnvironmentExited(false);
// The flag says whether this environment will report the exit of its browser process. With true,
// the machine holds the replacement back until that report; with false it re-creates at once,
// since no report would come to release it.
const RecoveryEvent kCreatedWithExitReports = RecoveryEvent::Created(true);
const RecoveryEvent kCreatedWithoutExitReports = RecoveryEvent::Created(false);
const RecoveryEvent kCommitted{RecoveryEvent::kNavigationCommitted};
const RecoveryEvent kTimer{RecoveryEvent::kTimerFired};

// Steps compare the whole action set, so a field left out of these constants still asserts its
// default. This one demands that the machine asks for nothing at all.
const RecoveryActions kNothing{};
const RecoveryActions kWatch{.timer = TimerAction::kStart, .delay = RecoveryMachine::kAskAfter};
// The second delay applies once the user chose to wait or closed the question; the first one runs
// from the report of a hang.
const RecoveryActions kWaitToAskAgain{.timer = TimerAction::kStart,
                                      .delay = RecoveryMachine::kAskAgainAfter};
const RecoveryActions kCancelTimer{.timer = TimerAction::kCancel};
const RecoveryActions kCloseQuestion{.close_question = true};
// The hang is logged when the question is put, not when it is first reported. A renderer that
// answers before then leaves no line.
const RecoveryActions kAsk{.log = Line{kUnresponsive, Recovery::kAskUser}, .ask = true};
// No log line is expected here, because the hang got its line together with the question.
const RecoveryActions kReloadUnresponsive{.reset_document = true,
                                          .replace = Replace::kReloadUnresponsive};

// The failure decided and logged, the document reset, the page replaced.
RecoveryActions Replaced(EngineFailure failure, Recovery recovery, Replace replace) {
  // The timer and question fields keep their defaults. Cases that interrupt a question or a
  // running timer add those through the two helpers below.
  return {.log = Line{failure, recovery}, .reset_document = true, .replace = replace};
}
const RecoveryActions kCrashReloads = Replaced(kCrash, Recovery::kReload, Replace::kReload);
const RecoveryActions kExitRecreates = Replaced(kBrowser, Recovery::kRecreate, Replace::kRecreate);
// Decided, re-creating waits for the environment.
const RecoveryActions kExitDecided = Replaced(kBrowser, Recovery::kRecreate, Replace::kNone);
// Holds the replacement alone: the log line and the document reset went out with kExitDecided.
// Together the two make up exactly kExitRecreates.
const RecoveryActions kRecreate{.replace = Replace::kRecreate};

// Takes its argument by value, so the shared constant passed in stays as it was and the changed
// copy is returned.
RecoveryActions ClosingTheQuestion(RecoveryActions actions) {
  actions.close_question = true;
  return actions;
}
// Used where a failure arrives while the machine is watching or waiting, the states in which a
// timer is running.
RecoveryActions CancellingTheTimer(RecoveryActions actions) {
  actions.timer = TimerAction::kCancel;
  return actions;
}

// A step gives the event, the exact actions it must produce and the state after it. Setting a
// later time does not fire a timer by itself; a kTimer step has to do that.
struct MachineStep {
  std::chrono::milliseconds at;  // since the start
  RecoveryEvent event;
  RecoveryActions expected;
  State state;
};

// The flag goes to the machine's constructor and decides what silence during a wait means, so a
// case that ends in such a silence holds for one host only.
struct MachineCase {
  const char* name;
  bool reports_responsive_again;  // the Linux engine does, the Windows runtime does not
  std::vector<MachineStep> steps;
};

// Names for the constructor's flag, so that a table row tells which host's behaviour it describes.
constexpr bool kLinux = true;
constexpr bool kWindows = false;

// Runs each case on a machine and clock of its own. Per step the time is set first, then the event
// is handled, and the state is read last, because the expected state is the one after the event.
// The two traces name the case and step in a failure message.
void RunMachineCases(const std::vector<MachineCase>& cases) {
  for (const MachineCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clock::time_point now{};
    RecoveryMachine machine(c.reports_responsive_again, [&] { return now; });
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      // Computed from the epoch and not added to the previous time, since a step's time counts
      // from the start.
      now = Clock::time_point{} + c.steps[i].at;
      EXPECT_EQ(machine.Handle(c.steps[i].event), c.steps[i].expected);
      EXPECT_EQ(machine.state(), c.steps[i].state);
    }
  }
}

// A dead renderer is dealt with in one step and the machine stays in kRunning, with no state for
// the reload itself. When the browser process trips the guard, the work splits: three crashes up
// to 2000ms fill the count, the exit at 3000ms is logged and resets the document, and the
// replacement with the error page waits for the environment's report. The machine has to remember
// in kAwaitingExit which replacement it decided on.
TEST(RecoveryMachine, ReplacesTheDocumentOfAProcessThatDied) {
  RunMachineCases({
      {"a crash reloads", kLinux, {{0ms, kCrashed, kCrashReloads, State::kRunning}}},
      {"running out of memory reloads",
       kWindows,
       {{0ms, kOutOfMemory, Replaced(kMemory, Recovery::kReload, Replace::kReload),
         State::kRunning}}},
      {"the engine's own processes get a line only",
       kWindows,
       {{0ms,
         RecoveryEvent::Failed(EngineFailure::kFrameRendererExited),
         {.log = Line{EngineFailure::kFrameRendererExited, Recovery::kNone}},
         State::kRunning},
        {0ms,
         RecoveryEvent::Failed(EngineFailure::kGpuProcessExited),
         {.log = Line{EngineFailure::kGpuProcessExited, Recovery::kNone}},
         State::kRunning}}},
      {"the fourth crash in a minute trips the guard: the error page, the document reset",
       kLinux,
       {{0ms, kCrashed, kCrashReloads, State::kRunning},
        {1000ms, kOutOfMemory, Replaced(kMemory, Recovery::kReload, Replace::kReload),
         State::kRunning},
        {2000ms, kCrashed, kCrashReloads, State::kRunning},
        {3000ms, kCrashed, Replaced(kCrash, Recovery::kShowErrorPage, Replace::kShowErrorPage),
         State::kRunning}}},
      {"the guard tripped by a browser exit re-creates with the error page",
       kWindows,
       {{0ms, kCreatedWithExitReports, kNothing, State::kRunning},
        {0ms, kCrashed, kCrashReloads, State::kRunning},
        {1000ms, kCrashed, kCrashReloads, State::kRunning},
        {2000ms, kCrashed, kCrashReloads, State::kRunning},
        {3000ms, kBrowserGone, Replaced(kBrowser, Recovery::kRecreateWithErrorPage, Replace::kNone),
         State::kAwaitingExit},
        {3000ms,
         kEnvironmentFailed,
         {.replace = Replace::kRecreateWithErrorPage},
         State::kRecreating}}},
  });
}

// A hang moves the machine from kRunning to kWatching, to kAsking when the timer fires, and to
// kWaiting when the user waits. An answer from the renderer leads back to kRunning from each of
// them, cancelling the timer or closing the question, whichever is pending. Events that arrive too
// late, such as a cancelled timer or a choice made after the question closed, must change nothing.
TEST(RecoveryMachine, AsksAboutAnUnresponsiveRendererOnItsOwnTimer) {
  // In the first case the user's reload at 16000ms is followed by three crashes that all reload.
  // Had it been counted, the third crash would be the fourth recovery within a minute and bring
  // the error page. The last case shows the other meaning of silence: without responsive reports,
  // the hang reported at 9000ms makes the timer at 14000ms ask again, while the quiet wait from
  // 15000ms ends at 25000ms in kRunning. On Linux the first case asks again with no new report,
  // since the engine would have said that the renderer answers.
  RunMachineCases({
      {"asked after a while, waits, asked again, reloads",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {5000ms, kWait, kWaitToAskAgain, State::kWaiting},
        {15000ms, kTimer, kAsk, State::kAsking},
        {16000ms, kReloadChosen, kReloadUnresponsive, State::kRunning},
        // Chosen by the user: counted against no guard.
        {17000ms, kCrashed, kCrashReloads, State::kRunning},
        {17000ms, kCrashed, kCrashReloads, State::kRunning},
        {17000ms, kCrashed, kCrashReloads, State::kRunning}}},
      {"closing the question waits like Wait",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kClosed, kWaitToAskAgain, State::kWaiting}}},
      {"answering again before the question cancels its timer",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {1000ms, kAnswers, kCancelTimer, State::kRunning},
        {3000ms, kTimer, kNothing, State::kRunning}}},
      {"answering again closes the question, and its late answer is none",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kAnswers, kCloseQuestion, State::kRunning},
        {4000ms, kReloadChosen, kNothing, State::kRunning}}},
      {"answering again during the wait cancels asking again",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kWait, kWaitToAskAgain, State::kWaiting},
        {5000ms, kAnswers, kCancelTimer, State::kRunning},
        {14000ms, kTimer, kNothing, State::kRunning},
        {20000ms, kHangs, kWatch, State::kWatching}}},
      {"a committed document answers",
       kWindows,
       {{0ms, kHangs, kWatch, State::kWatching},
        {1000ms, kCommitted, kCancelTimer, State::kRunning}}},
      {"the runtime's repeated reports start nothing more",
       kWindows,
       {{0ms, kHangs, kWatch, State::kWatching},
        {2000ms, kHangs, kNothing, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {5000ms, kHangs, kNothing, State::kAsking}}},
      {"without a responsive report, asked again only when reported during the wait",
       kWindows,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kWait, kWaitToAskAgain, State::kWaiting},
        {9000ms, kHangs, kNothing, State::kWaiting},
        {14000ms, kTimer, kAsk, State::kAsking},
        {15000ms, kWait, kWaitToAskAgain, State::kWaiting},
        // Quiet through the wait: it answers again.
        {25000ms, kTimer, kNothing, State::kRunning},
        {30000ms, kHangs, kWatch, State::kWatching}}},
  });
}

// What has to be undone depends on the state. While asking, a question is open and no timer runs,
// so the question is closed; while watching or waiting it is the reverse, so the timer is
// cancelled. Either comes in the same action set as the reload.
TEST(RecoveryMachine, AProcessThatDiesEndsTheQuestion) {
  // In the browser case closing the question belongs to the first report, with the decision. The
  // reload chosen at that same moment is ignored in kAwaitingExit, and the environment's report
  // then brings the replacement alone.
  RunMachineCases({
      {"a crash while asking closes the question, and its late answer is none",
       kWindows,
       {{0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kCrashed, ClosingTheQuestion(kCrashReloads), State::kRunning},
        {4000ms, kWait, kNothing, State::kRunning},
        {14000ms, kTimer, kNothing, State::kRunning}}},
      {"a crash while watching or waiting cancels the timer",
       kLinux,
       {{0ms, kHangs, kWatch, State::kWatching},
        {1000ms, kCrashed, CancellingTheTimer(kCrashReloads), State::kRunning},
        {2000ms, kHangs, kWatch, State::kWatching},
        {5000ms, kTimer, kAsk, State::kAsking},
        {6000ms, kWait, kWaitToAskAgain, State::kWaiting},
        {7000ms, kOutOfMemory,
         CancellingTheTimer(Replaced(kMemory, Recovery::kReload, Replace::kReload)),
         State::kRunning}}},
      {"the browser's exit while asking closes the question",
       kWindows,
       {{0ms, kCreatedWithExitReports, kNothing, State::kRunning},
        {0ms, kHangs, kWatch, State::kWatching},
        {3000ms, kTimer, kAsk, State::kAsking},
        {4000ms, kBrowserGone, ClosingTheQuestion(kExitDecided), State::kAwaitingExit},
        {4000ms, kReloadChosen, kNothing, State::kAwaitingExit},
        {4000ms, kEnvironmentFailed, kRecreate, State::kRecreating}}},
  });
}

// One exit of the browser process, both reports at `at`, and the web view
// created again a second later.
std::vector<MachineStep> EnvironmentReportsFirst(std::chrono::milliseconds at) {
  // The environment's report is enough to decide, log, reset and replace in one step. The web
  // view's report then finds the machine in kRecreating and must do nothing, or the exit would
  // count twice.
  return {{at, kEnvironmentFailed, kExitRecreates, State::kRecreating},
          // The same exit.
          {at, kBrowserGone, kNothing, State::kRecreating},
          {at + 1000ms, kCreatedWithExitReports, kNothing, State::kRunning}};
}
std::vector<MachineStep> WebViewReportsFirst(std::chrono::milliseconds at) {
  // Here the decision comes with the first report and the replacement with the second. The machine
  // passes through kAwaitingExit, which the other order skips.
  return {{at, kBrowserGone, kExitDecided, State::kAwaitingExit},
          {at, kEnvironmentFailed, kRecreate, State::kRecreating},
          {at + 1000ms, kCreatedWithExitReports, kNothing, State::kRunning}};
}

// Two exits and a crash make three counted failures within four seconds, one short of tripping the
// guard. A single exit counted twice would turn the final reload into the error page.
TEST(RecoveryMachine, DecidesEachBrowserExitOnceWhicheverReportComesFirst) {
  // Two exits in each pair of orders, then a crash: each exit is decided and
  // logged once, and counted once, so the crash still reloads.
  using Exit = std::vector<MachineStep> (*)(std::chrono::milliseconds);
  // Function pointers, so that each order can be built for either of the two times.
  const std::pair<std::string, Exit> orders[] = {
      {"the environment's report first", EnvironmentReportsFirst},
      {"the web view's report first", WebViewReportsFirst}};
  // Pairing the orders with each other gives four runs. They show that the order of the first
  // exit's reports leaves nothing behind that upsets the second.
  for (const auto& [first_name, first] : orders) {
    for (const auto& [second_name, second] : orders) {
      SCOPED_TRACE(first_name + ", then " + second_name);
      // The web view has to be created with exit reports first; that is what makes a browser exit
      // wait for the environment in the web-view-first order.
      std::vector<MachineStep> steps = {{0ms, kCreatedWithExitReports, kNothing, State::kRunning}};
      // Each exit ends with a creation one second after it, at 2000ms and 4000ms, so the joined
      // steps stay in time order up to the crash at 5000ms.
      for (const auto& exit : {first(1000ms), second(3000ms)}) {
        steps.insert(steps.end(), exit.begin(), exit.end());
      }
      steps.push_back({5000ms, kCrashed, kCrashReloads, State::kRunning});
      RunMachineCases({{"two exits and a crash", kWindows, steps}});
    }
  }
  // From the browser's exit until the new web view exists, reports of crashes and hangs get no
  // action and no log line. The second case has no report to wait for and goes straight to
  // kRecreating. In the last, a normal exit leaves the machine in kRunning, and the crash after it
  // reloads as usual.
  RunMachineCases({
      {"the processes of the gone browser report nothing of their own",
       kWindows,
       {{0ms, kCreatedWithExitReports, kNothing, State::kRunning},
        {1000ms, kBrowserGone, kExitDecided, State::kAwaitingExit},
        {1000ms, kCrashed, kNothing, State::kAwaitingExit},
        {1000ms, kHangs, kNothing, State::kAwaitingExit},
        {1000ms, kBrowserGone, kNothing, State::kAwaitingExit},
        {1000ms, kEnvironmentFailed, kRecreate, State::kRecreating},
        {1000ms, kCrashed, kNothing, State::kRecreating},
        {2000ms, kCreatedWithExitReports, kNothing, State::kRunning}}},
      {"an environment that does not report exits: re-created at once",
       kWindows,
       {{0ms, kCreatedWithoutExitReports, kNothing, State::kRunning},
        {1000ms, kBrowserGone, kExitRecreates, State::kRecreating},
        {2000ms, kCreatedWithoutExitReports, kNothing, State::kRunning},
        {3000ms, kCrashed, kCrashReloads, State::kRunning}}},
      {"a normal exit of the browser is no failure",
       kWindows,
       {{0ms, kCreatedWithExitReports, kNothing, State::kRunning},
        {1000ms, kEnvironmentEnded, kNothing, State::kRunning},
        {2000ms, kCrashed, kCrashReloads, State::kRunning}}},
  });
}

// Shared by the host and the log, which both append to lines and read now. It has to be declared
// before them, because they keep references to it.
struct Recorded {
  std::vector<std::string> lines;
  Clock::time_point now{};
};

// A host that records what it is asked to do, and the log's lines, in one
// sequence.
class RecordingHost final : public RecoveryHost {
 public:
  // The clock passed to the base captures the parameter and not recorded_, because the base is
  // constructed before that member is bound.
  RecordingHost(bool reports_responsive_again, RecoveryLog& log, Recorded& recorded)
      : RecoveryHost("main", reports_responsive_again, log, [&] { return recorded.now; }),
        recorded_(recorded) {}

 private:
  void CloseQuestion() override { recorded_.lines.emplace_back("close question"); }
  // The delay is written as a count of milliseconds, so the expected lines show the value the
  // machine asked for.
  void StartTimer(std::chrono::milliseconds delay) override {
    recorded_.lines.push_back("start timer " + std::to_string(delay.count()));
  }
  void CancelTimer() override { recorded_.lines.emplace_back("cancel timer"); }
  void ResetDocument() override { recorded_.lines.emplace_back("reset document"); }
  // The replacement is recorded as its number; the test builds the expected line with the same
  // cast, so renumbering the enum does not break it.
  void Replace(PageReplacement replacement) override {
    recorded_.lines.push_back("replace " + std::to_string(static_cast<int>(replacement)));
  }
  void AskUser() override { recorded_.lines.emplace_back("ask"); }

  // Refers to the test's record and does not own it.
  Recorded& recorded_;
};

// The creation leaves no entry. The hang starts the timer; its expiry logs and then asks. The
// browser's exit closes the question before its own line is logged and the document reset, and the
// replacement comes last, with the environment's report. The clock stands still throughout, as the
// events alone drive the host.
TEST(RecoveryHost, CarriesOutTheMachinesActionsInOrderAndLogsTheDecision) {
  Recorded recorded;
  // The sink receives a view, and emplace_back copies it into a string of the list's own.
  RecoveryLog log([&](std::string_view line) { recorded.lines.emplace_back(line); },
                  [&] { return recorded.now; });
  RecordingHost host(kWindows, log, recorded);
  host.Handle(kCreatedWithExitReports);
  host.Handle(kHangs);
  host.Handle(kTimer);
  host.Handle(kBrowserGone);
  host.Handle(kEnvironmentFailed);
  EXPECT_EQ(host.state(), State::kRecreating);
  const std::string recreate = std::to_string(static_cast<int>(Replace::kRecreate));
  EXPECT_EQ(recorded.lines, (std::vector<std::string>{
                                "start timer 3000",
                                "web engine failure: web view \"main\": the web process is not "
                                "responding; asking the user\n",
                                "ask",
                                "close question",
                                "web engine failure: web view \"main\": the browser process "
                                "exited; creating the web view again\n",
                                "reset document",
                                "replace " + recreate,
                            }));
}

// A failure left to the engine is logged like the others, and each line ends with its own newline.
// The wording is compared in full, so a change to the describing functions shows up here.
TEST(RecoveryLog, WritesOneLineNamingTheWebViewTheFailureAndTheRecovery) {
  Recorded recorded;
  RecoveryLog log([&](std::string_view line) { recorded.lines.emplace_back(line); },
                  [&] { return recorded.now; });
  log.Report("main", kCrash, Recovery::kReload);
  log.Report("main", kBrowser, Recovery::kRecreateWithErrorPage);
  log.Report("main", EngineFailure::kGpuProcessExited, Recovery::kNone);
  // A label of 1000 characters tests the limit on its length: the line is expected to keep the
  // first 64.
  log.Report(std::string(1000, 'l'), EngineFailure::kRendererUnresponsive, Recovery::kAskUser);
  // An assertion that ends the test, since the lines below are read by index.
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

// The clock does not move, so all 100 reports fall into one window. Ten are written and the rest
// are counted.
TEST(RecoveryLog, IsBoundedAndSumsUpTheRest) {
  Recorded recorded;
  // Held by pointer so that the log can be destroyed in the middle of the test while the recorded
  // lines live on.
  auto log = std::make_unique<RecoveryLog>(
      [&](std::string_view line) { recorded.lines.emplace_back(line); },
      [&] { return recorded.now; });
  for (int i = 0; i < 100; ++i)
    log->Report("main", EngineFailure::kGpuProcessExited, Recovery::kNone);
  // Checked before the log goes away: the summary must not have been written yet.
  EXPECT_EQ(recorded.lines.size(), RecoveryLog::kLinesPerWindow);
  // Destroying the log makes it write the pending summary, 100 reports less the 10 shown, which
  // gives the 90 expected below.
  log.reset();
  EXPECT_EQ(recorded.lines.back(),
            "web engine failure: 90 more not shown (at most 10 lines in 60 seconds)\n");
}

TEST(StoppedPageHtml, ReloadsTheFailedUrlWhichStaysData) {
  // The URL holds a quote, which could end the script's string, and a closing script tag, which
  // the HTML parser would obey even inside a string.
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
