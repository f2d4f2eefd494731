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
