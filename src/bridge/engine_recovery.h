// What a window does when its web engine fails after start-up: one policy
// for both hosts. The engine runs pages (and itself) in processes of its
// own that crash, run out of memory or hang; the window brings the page
// back by itself while that stays rare, and stops trying (showing a small
// local page with a Reload button instead) once the failures come in a
// loop. The profile belongs to the engine and survives every recovery.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bounded_log.h"

namespace pavo {

// A failure, in the terms both hosts share.
enum class EngineFailure {
  kRendererCrashed,       // the top-level document's process ended unexpectedly
  kRendererOutOfMemory,   // that process was ended for exceeding its memory limit
  kRendererUnresponsive,  // that process is alive but has stopped answering
  kBrowserExited,         // the engine's own process is gone, and the web view with it
  kFrameRendererExited,   // a frame's process; the engine recovers it
  kGpuProcessExited,      // the engine starts another one
  kUtilityProcessExited,  // the engine starts another one
};

// What the host does about it.
enum class Recovery {
  kReload,                 // load what the web view was showing again
  kRecreate,               // create the web view again in the window, then load
  kShowErrorPage,          // the guard tripped: the error page, no automatic reload
  kRecreateWithErrorPage,  // the guard tripped after the web view itself went
  kAskUser,                // "not responding": Wait or Reload
  kNone,                   // the engine recovers by itself; only a log line
};

std::string_view DescribeFailure(EngineFailure failure);
std::string_view DescribeRecovery(Recovery recovery);

// Decides for one web view from its recent history. UI thread only.
class RecoveryPolicy {
 public:
  using Clock = BoundedLog::Clock;

  // At most this many automatic recoveries (reloads and re-creations) in
  // any window of kGuardWindow; the next failure in the window trips the
  // guard.
  static constexpr std::size_t kAutomaticRecoveries = 3;
  static constexpr std::chrono::seconds kGuardWindow{60};

  explicit RecoveryPolicy(Clock clock = BoundedLog::SteadyClock());

  // Decides, and counts an automatic recovery when it is one.
  Recovery Decide(EngineFailure failure);

 private:
  Clock clock_;
  std::deque<std::chrono::steady_clock::time_point> recoveries_;  // within the guard window
};

// One standard-error line per failure, naming the web view, the failure and
// what was done; bounded like the wrong-key lines (a hanging or crashing
// page must not flood the log).
class RecoveryLog {
 public:
  static constexpr std::size_t kLinesPerWindow = 10;
  static constexpr std::chrono::seconds kWindow{60};
  // Longer labels are cut in the line.
  static constexpr std::size_t kShownLabelBytes = 64;

  RecoveryLog(BoundedLog::Sink sink, BoundedLog::Clock clock);
  // The process's log on the standard error stream.
  static RecoveryLog& Default();

  void Report(std::string_view webview_label, EngineFailure failure, Recovery recovery);

 private:
  BoundedLog log_;
};

// The course of one web view's recovery: what the host saw, in the core's
// terms, and what it is to do about it. Both hosts translate their engine's
// events into these and carry the actions out; the states, timings and
// rules are the machine's. UI thread only.
struct RecoveryEvent {
  enum Kind {
    kFailed,               // the web view reports `failure`
    kResponsiveAgain,      // its renderer answers again
    kUserChoseWait,        // in the question
    kUserChoseReload,      // in the question
    kQuestionClosed,       // closed without a choice (its close button, Escape)
    kEnvironmentExited,    // the environment reports that its browser process exited
    kCreated,              // the web view was created (again)
    kNavigationCommitted,  // a document committed: its renderer answers
    kTimerFired,
  };
  Kind kind;
  EngineFailure failure = EngineFailure::kRendererCrashed;  // kFailed
  bool exit_failed = false;                                 // kEnvironmentExited: not a normal exit
  bool environment_reports_exit = false;  // kCreated: kEnvironmentExited will come

  static RecoveryEvent Failed(EngineFailure failure) { return {kFailed, failure}; }
  static RecoveryEvent EnvironmentExited(bool failed) { return {kEnvironmentExited, {}, failed}; }
  static RecoveryEvent Created(bool environment_reports_exit) {
    return {kCreated, {}, false, environment_reports_exit};
  }
};

// How the page is replaced.
enum class PageReplacement {
  kNone,
  kReload,                 // load the current URL again
  kReloadUnresponsive,     // the same, ending the renderer first where the engine can
  kShowErrorPage,          // the stopped page, under the current URL
  kRecreate,               // create the web view again, showing the current URL
  kRecreateWithErrorPage,  // the same, showing the stopped page
};

enum class TimerAction { kKeep, kStart, kCancel };

// In the order a host carries them out.
struct RecoveryActions {
  bool close_question = false;
  TimerAction timer = TimerAction::kKeep;
  std::chrono::milliseconds delay{0};  // kStart: fires once after this
  struct LogLine {
    EngineFailure failure;
    Recovery recovery;
    bool operator==(const LogLine&) const = default;
  };
  std::optional<LogLine> log;   // RecoveryLog::Report's
  bool reset_document = false;  // with every replacement: the next document is a new one
  PageReplacement replace = PageReplacement::kNone;
  bool ask = false;  // show the "not responding" question

  bool operator==(const RecoveryActions&) const = default;
};

enum class RecoveryState {
  kRunning,
  kWatching,      // the renderer stopped answering; the question waits for the timer
  kAsking,        // the question is open
  kWaiting,       // the user chose to wait; asking again waits for the timer
  kAwaitingExit,  // the browser's exit is decided; re-creating waits for the environment's report
  kRecreating,    // until the web view is created again
};

class RecoveryMachine {
 public:
  // How long the renderer must stay unresponsive before the user is asked,
  // and again after they chose to wait.
  static constexpr std::chrono::milliseconds kAskAfter{3000};
  static constexpr std::chrono::milliseconds kAskAgainAfter{10000};

  // `reports_responsive_again`: the engine says when an unresponsive
  // renderer answers again. One that does not repeats its unresponsive
  // report every few seconds while that lasts: a wait without a report ends
  // the episode.
  explicit RecoveryMachine(bool reports_responsive_again,
                           RecoveryPolicy::Clock clock = BoundedLog::SteadyClock());

  RecoveryActions Handle(const RecoveryEvent& event);
  RecoveryState state() const { return state_; }

 private:
  RecoveryActions Fail(EngineFailure failure);
  RecoveryActions DecideExit(bool recreate_now);
  RecoveryActions EndEpisode();
  RecoveryActions Ask();

  RecoveryPolicy policy_;
  const bool reports_responsive_again_;
  RecoveryState state_ = RecoveryState::kRunning;
  Recovery decided_exit_ = Recovery::kRecreate;  // kAwaitingExit
  bool environment_reports_exit_ = false;
  bool reported_while_waiting_ = false;
};

// The half of recovery that each host implements: it hands its engine's
// events to Handle, and carries out what the machine decides through the
// functions below, called in the order they are declared. UI thread only.
class RecoveryHost {
 public:
  RecoveryHost(std::string webview_label, bool engine_reports_responsive_again,
               RecoveryLog& log = RecoveryLog::Default(),
               RecoveryPolicy::Clock clock = BoundedLog::SteadyClock());
  RecoveryHost(const RecoveryHost&) = delete;
  RecoveryHost& operator=(const RecoveryHost&) = delete;

  void Handle(const RecoveryEvent& event);
  RecoveryState state() const { return machine_.state(); }

 protected:
  ~RecoveryHost() = default;

  virtual void CloseQuestion() = 0;
  virtual void StartTimer(std::chrono::milliseconds delay) = 0;  // replaces one running
  virtual void CancelTimer() = 0;
  virtual void ResetDocument() = 0;
  virtual void Replace(PageReplacement replacement) = 0;  // never kNone
  virtual void AskUser() = 0;

 private:
  const std::string label_;
  RecoveryLog& log_;
  RecoveryMachine machine_;
};

// What the "not responding" question of both hosts says: the question
// itself, the detail under it, and the two choices.
inline constexpr std::string_view kUnresponsiveQuestion = "The page is not responding.";
inline constexpr std::string_view kUnresponsiveDetail =
    "You can wait for it to respond, or reload it. Reloading loses what the page has not saved.";

// The local page shown once the guard has tripped: it says that the page
// stopped working, and its Reload button navigates to `failed_url`. The
// URL is written into the page as data only.
std::string StoppedPageHtml(std::string_view failed_url);

}  // namespace pavo
