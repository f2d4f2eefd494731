#include "bridge/engine_recovery.h"

#include "bridge/answer_scripts.h"
#include "bridge/local_page.h"

namespace pavo {
namespace {

bool IsRendererExit(EngineFailure failure) {
  return failure == EngineFailure::kRendererCrashed ||
         failure == EngineFailure::kRendererOutOfMemory;
}

}  // namespace

std::string_view DescribeFailure(EngineFailure failure) {
  switch (failure) {
    case EngineFailure::kRendererCrashed: return "the web process crashed";
    case EngineFailure::kRendererOutOfMemory: return "the web process exceeded its memory limit";
    case EngineFailure::kRendererUnresponsive: return "the web process is not responding";
    case EngineFailure::kBrowserExited: return "the browser process exited";
    case EngineFailure::kFrameRendererExited: return "a frame's web process exited";
    case EngineFailure::kGpuProcessExited: return "the GPU process exited";
    case EngineFailure::kUtilityProcessExited: return "a utility process exited";
  }
  return "unknown failure";
}

std::string_view DescribeRecovery(Recovery recovery) {
  switch (recovery) {
    case Recovery::kReload: return "reloading";
    case Recovery::kRecreate: return "creating the web view again";
    case Recovery::kShowErrorPage: return "too many failures, showing the error page";
    case Recovery::kRecreateWithErrorPage:
      return "too many failures, creating the web view again with the error page";
    case Recovery::kAskUser: return "asking the user";
    case Recovery::kNone: return "left to the engine";
  }
  return "unknown recovery";
}

RecoveryPolicy::RecoveryPolicy(Clock clock) : clock_(std::move(clock)) {}

Recovery RecoveryPolicy::Decide(EngineFailure failure) {
  const bool renderer = IsRendererExit(failure);
  const bool browser = failure == EngineFailure::kBrowserExited;
  if (failure == EngineFailure::kRendererUnresponsive) return Recovery::kAskUser;
  if (!renderer && !browser) return Recovery::kNone;

  const auto now = clock_();
  while (!recoveries_.empty() && now - recoveries_.front() >= kGuardWindow) {
    recoveries_.pop_front();
  }
  if (recoveries_.size() >= kAutomaticRecoveries) {
    return browser ? Recovery::kRecreateWithErrorPage : Recovery::kShowErrorPage;
  }
  recoveries_.push_back(now);
  return browser ? Recovery::kRecreate : Recovery::kReload;
}

RecoveryMachine::RecoveryMachine(bool reports_responsive_again, RecoveryPolicy::Clock clock)
    : policy_(std::move(clock)), reports_responsive_again_(reports_responsive_again) {}

RecoveryActions RecoveryMachine::Handle(const RecoveryEvent& event) {
  switch (event.kind) {
    case RecoveryEvent::kFailed: return Fail(event.failure);
    case RecoveryEvent::kResponsiveAgain:
    case RecoveryEvent::kNavigationCommitted: return EndEpisode();
    case RecoveryEvent::kUserChoseWait:
    case RecoveryEvent::kQuestionClosed:
      // An answer to a question the machine closed itself is no answer.
      if (state_ != RecoveryState::kAsking) return {};
      state_ = RecoveryState::kWaiting;
      reported_while_waiting_ = false;
      return {.timer = TimerAction::kStart, .delay = kAskAgainAfter};
    case RecoveryEvent::kUserChoseReload:
      if (state_ != RecoveryState::kAsking) return {};
      // Ended by the program, so counted against no guard.
      state_ = RecoveryState::kRunning;
      return {.reset_document = true, .replace = PageReplacement::kReloadUnresponsive};
    case RecoveryEvent::kTimerFired:
      if (state_ == RecoveryState::kWatching) return Ask();
      if (state_ == RecoveryState::kWaiting) {
        if (reports_responsive_again_ || reported_while_waiting_) return Ask();
        state_ = RecoveryState::kRunning;  // no report through the wait: it answers again
      }
      return {};  // a timer of an episode that ended
    case RecoveryEvent::kEnvironmentExited:
      if (state_ == RecoveryState::kAwaitingExit) {
        // The user data folder is free now.
        state_ = RecoveryState::kRecreating;
        return {.replace = decided_exit_ == Recovery::kRecreate
                               ? PageReplacement::kRecreate
                               : PageReplacement::kRecreateWithErrorPage};
      }
      // A normal exit is no failure; one under re-creation is decided.
      if (!event.exit_failed || state_ == RecoveryState::kRecreating) return {};
      // First of the pair: the web view's report, when it comes, finds the
      // machine re-creating.
      return DecideExit(true);
    case RecoveryEvent::kCreated:
      state_ = RecoveryState::kRunning;
      environment_reports_exit_ = event.environment_reports_exit;
      return {};
  }
  return {};
}

RecoveryActions RecoveryMachine::Fail(EngineFailure failure) {
  // With the browser gone every report is of the exit decided already.
  if (state_ == RecoveryState::kAwaitingExit || state_ == RecoveryState::kRecreating) return {};
  switch (failure) {
    case EngineFailure::kRendererUnresponsive:
      if (state_ == RecoveryState::kRunning) {
        state_ = RecoveryState::kWatching;
        return {.timer = TimerAction::kStart, .delay = kAskAfter};
      }
      if (state_ == RecoveryState::kWaiting) reported_while_waiting_ = true;
      return {};
    case EngineFailure::kRendererCrashed:
    case EngineFailure::kRendererOutOfMemory: {
      // A dead process answers nothing: whatever was being asked is over.
      RecoveryActions actions = EndEpisode();
      const Recovery recovery = policy_.Decide(failure);
      actions.log = RecoveryActions::LogLine{failure, recovery};
      actions.reset_document = true;
      actions.replace = recovery == Recovery::kReload ? PageReplacement::kReload
                                                      : PageReplacement::kShowErrorPage;
      return actions;
    }
    case EngineFailure::kBrowserExited:
      // The user data folder stays in use until the environment reports the
      // exit too.
      return DecideExit(!environment_reports_exit_);
    case EngineFailure::kFrameRendererExited:
    case EngineFailure::kGpuProcessExited:
    case EngineFailure::kUtilityProcessExited: break;
  }
  return {.log = RecoveryActions::LogLine{failure, policy_.Decide(failure)}};
}

RecoveryActions RecoveryMachine::DecideExit(bool recreate_now) {
  RecoveryActions actions = EndEpisode();
  const Recovery recovery = policy_.Decide(EngineFailure::kBrowserExited);
  actions.log = RecoveryActions::LogLine{EngineFailure::kBrowserExited, recovery};
  actions.reset_document = true;
  if (recreate_now) {
    state_ = RecoveryState::kRecreating;
    actions.replace = recovery == Recovery::kRecreate ? PageReplacement::kRecreate
                                                      : PageReplacement::kRecreateWithErrorPage;
  } else {
    state_ = RecoveryState::kAwaitingExit;
    decided_exit_ = recovery;
  }
  return actions;
}

RecoveryActions RecoveryMachine::EndEpisode() {
  RecoveryActions actions;
  if (state_ == RecoveryState::kWatching || state_ == RecoveryState::kWaiting) {
    actions.timer = TimerAction::kCancel;
  } else if (state_ == RecoveryState::kAsking) {
    actions.close_question = true;
  } else {
    return actions;
  }
  state_ = RecoveryState::kRunning;
  return actions;
}

RecoveryActions RecoveryMachine::Ask() {
  state_ = RecoveryState::kAsking;
  const Recovery recovery = policy_.Decide(EngineFailure::kRendererUnresponsive);
  return {.log = RecoveryActions::LogLine{EngineFailure::kRendererUnresponsive, recovery},
          .ask = true};
}

RecoveryHost::RecoveryHost(std::string webview_label, bool engine_reports_responsive_again,
                           RecoveryLog& log, RecoveryPolicy::Clock clock)
    : label_(std::move(webview_label)),
      log_(log),
      machine_(engine_reports_responsive_again, std::move(clock)) {}

void RecoveryHost::Handle(const RecoveryEvent& event) {
  const RecoveryActions actions = machine_.Handle(event);
  if (actions.close_question) CloseQuestion();
  if (actions.timer == TimerAction::kStart) StartTimer(actions.delay);
  if (actions.timer == TimerAction::kCancel) CancelTimer();
  if (actions.log) log_.Report(label_, actions.log->failure, actions.log->recovery);
  if (actions.reset_document) ResetDocument();
  if (actions.replace != PageReplacement::kNone) Replace(actions.replace);
  if (actions.ask) AskUser();
}

RecoveryLog::RecoveryLog(BoundedLog::Sink sink, BoundedLog::Clock clock)
    : log_("web engine failure", kLinesPerWindow, kWindow, std::move(sink), std::move(clock)) {}

RecoveryLog& RecoveryLog::Default() {
  static RecoveryLog log(BoundedLog::StandardError(), BoundedLog::SteadyClock());
  return log;
}

void RecoveryLog::Report(std::string_view webview_label, EngineFailure failure, Recovery recovery) {
  std::string text =
      "web view " + JsonTextOf(std::string(webview_label.substr(0, kShownLabelBytes)));
  text.append(": ")
      .append(DescribeFailure(failure))
      .append("; ")
      .append(DescribeRecovery(recovery));
  log_.Write(text);
}

std::string StoppedPageHtml(std::string_view failed_url) {
  return LocalPageHtml("Page stopped working",
                       "<h1>This page stopped working</h1>"
                       "<p>It failed several times in a row, so it was not loaded again.</p>"
                       "<button id=\"reload\" autofocus>Reload</button>",
                       "document.getElementById(\"reload\").onclick=function(){location.replace(" +
                           ScriptStringOf(failed_url) + ")};");
}

}  // namespace pavo
