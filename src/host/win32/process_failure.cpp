/*
 * Turns the runtime's process failure callbacks into RecoveryEvents, passes them to Handle of the
 * RecoveryHost base, and carries out the overrides through which its decisions come back.
 * Subscribe runs for each newly created web view and needs the handler to be owned by a
 * shared_ptr, since callbacks and posted tasks hold it weakly. Reloads and the error page are
 * started directly, while re-creation and the question are posted to the task queue. AskUser,
 * CloseQuestion and the dialog's callback share asking_ and question_.
 */
#include "host/win32/process_failure.h"

#include <commctrl.h>

#include "host/win32/webview2/callback.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

namespace wv = webview2;
using wv::ComPtr;

// The dialog's button ids, also used by CloseQuestion to press Wait. They differ from IDCANCEL
// (2), which a cancelled dialog returns, so a cancel matches neither.
enum Choice : int { kWait = 100, kReload = 101 };

// COM's identity: the same object whichever interface points to it.
bool SameObject(IUnknown* a, IUnknown* b) {
  ComPtr<IUnknown> first(a), second(b);
  return first.As<IUnknown>().Get() == second.As<IUnknown>().Get();
}

}  // namespace

// Kinds without a case of their own, including any a newer runtime may report, count as a utility
// process.
EngineFailure EngineFailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return EngineFailure::kBrowserExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
      // An empty `reason` compares unequal to any value, so a renderer exit without a known reason
      // counts as a crash.
      return reason == COREWEBVIEW2_PROCESS_FAILED_REASON_OUT_OF_MEMORY
                 ? EngineFailure::kRendererOutOfMemory
                 : EngineFailure::kRendererCrashed;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE:
      return EngineFailure::kRendererUnresponsive;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED:
      return EngineFailure::kFrameRendererExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED:
      return EngineFailure::kGpuProcessExited;
    default: return EngineFailure::kUtilityProcessExited;
  }
}

// The base is initialized before params_, so it reads params.label before the move empties it.
ProcessFailureHandler::ProcessFailureHandler(Params params)
    : RecoveryHost(params.label, /*engine_reports_responsive_again=*/false),
      params_(std::move(params)) {}

Result<void> ProcessFailureHandler::Subscribe(ICoreWebView2& webview,
                                              ICoreWebView2Environment& environment) {
  // Set before anything is registered: OnProcessFailed compares a report's sender with this
  // pointer to drop those of the previous web view.
  webview_ = ComPtr<ICoreWebView2>(&webview);
  // The web view keeps the callback and webview_ keeps the web view, so a strong pointer in the
  // callback would form a cycle and the handler would never be destroyed.
  std::weak_ptr<ProcessFailureHandler> weak = weak_from_this();
  EventRegistrationToken token{};
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_ProcessFailed",
      webview.add_ProcessFailed(
          wv::ProcessFailedCallback::Make([weak](ICoreWebView2* sender,
                                                 ICoreWebView2ProcessFailedEventArgs* args) {
            auto self = weak.lock();
            return self ? self->OnProcessFailed(sender, args) : S_OK;
          }).Get(),
          &token)));
  // Without the event (an older runtime) a browser process that is gone is
  // replaced at once.
  Result<void> subscribed;
  bool environment_reports_exit = false;
  ComPtr<ICoreWebView2Environment> held(&environment);
  if (auto environment5 = held.As<ICoreWebView2Environment5>()) {
    subscribed = CheckHresult("add_BrowserProcessExited",
                              environment5->add_BrowserProcessExited(
                                  wv::BrowserProcessExitedCallback::Make(
                                      [weak](ICoreWebView2Environment*,
                                             ICoreWebView2BrowserProcessExitedEventArgs* args) {
                                        auto self = weak.lock();
                                        return self ? self->OnBrowserProcessExited(args) : S_OK;
                                      })
                                      .Get(),
                                  &token));
    environment_reports_exit = subscribed.ok();
  }
  // Reached even when the second registration failed: the machine then hears false, and the error
  // still goes to the caller. A missing ICoreWebView2Environment5 is no error, whereas a failed
  // add_ProcessFailed returns earlier, before the machine hears of the web view.
  Handle(RecoveryEvent::Created(environment_reports_exit));
  return subscribed;
}

HRESULT ProcessFailureHandler::OnProcessFailed(ICoreWebView2* sender,
                                               ICoreWebView2ProcessFailedEventArgs* args) {
  if (!args) return E_POINTER;
  // A report of a web view already replaced (it may come after the new one
  // was created) is none of this one's.
  if (sender && webview_ && !SameObject(sender, webview_.Get())) return S_OK;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
  // The reason is on a later interface. If that is absent or the read fails, `reason` stays empty
  // and only the kind decides.
  if (auto args2 = ComPtr<ICoreWebView2ProcessFailedEventArgs>(args)
                       .As<ICoreWebView2ProcessFailedEventArgs2>()) {
    COREWEBVIEW2_PROCESS_FAILED_REASON value{};
    if (SUCCEEDED(args2->get_Reason(&value))) reason = value;
  }
  Handle(RecoveryEvent::Failed(EngineFailureOf(kind, reason)));
  return S_OK;
}

HRESULT ProcessFailureHandler::OnBrowserProcessExited(
    ICoreWebView2BrowserProcessExitedEventArgs* args) {
  // Only a kind that was read as FAILED is passed on as a failure. Null `args` or a failed read
  // counts as a normal exit.
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
  if (args && FAILED(args->get_BrowserProcessExitKind(&kind))) {
    kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
  }
  Handle(RecoveryEvent::EnvironmentExited(kind == COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED));
  return S_OK;
}

void ProcessFailureHandler::OnDocumentCommitted() { Handle({RecoveryEvent::kNavigationCommitted}); }

void ProcessFailureHandler::CloseQuestion() {
  // As if Wait were chosen: the machine takes no answer to a question it
  // closed. One posted but not shown yet finds the machine asking no more.
  if (question_) PostMessageW(question_, TDM_CLICK_BUTTON, kWait, 0);
}

void ProcessFailureHandler::StartTimer(std::chrono::milliseconds delay) {
  // Start cancels a timer still running, so one timer at most is pending and a new delay replaces
  // the old.
  timer_.Start(delay, [this] { Handle({RecoveryEvent::kTimerFired}); });
}

void ProcessFailureHandler::CancelTimer() { timer_.Cancel(); }

void ProcessFailureHandler::ResetDocument() { params_.forget_document(); }

void ProcessFailureHandler::Replace(PageReplacement replacement) {
  switch (replacement) {
    case PageReplacement::kNone: break;
    // The runtime cannot end a renderer on request: its reload replaces it.
    case PageReplacement::kReload:
    case PageReplacement::kReloadUnresponsive:
      if (webview_) webview_->Reload();
      break;
    case PageReplacement::kShowErrorPage:
      if (webview_) {
        webview_->NavigateToString(Widen(StoppedPageHtml(params_.current_url())).c_str());
      }
      break;
    case PageReplacement::kRecreate:
    case PageReplacement::kRecreateWithErrorPage:
      // Not inside the runtime's event: creation waits for the runtime.
      params_.tasks->Post(
          [weak = weak_from_this(),
           target = ResumeTarget{params_.current_url(),
                                 replacement == PageReplacement::kRecreateWithErrorPage}] {
            if (auto self = weak.lock()) self->params_.recreate(target);
          });
      break;
  }
}

void ProcessFailureHandler::AskUser() {
  // Stays true from the post until the dialog has closed, so a repeated request in that time opens
  // no second question.
  if (asking_) return;
  asking_ = true;
  // Out of the runtime's event: the question runs a loop of its own.
  params_.tasks->Post([weak = weak_from_this()] {
    // Held through the whole dialog, whose loop may run other code that drops the handler's last
    // outside owner.
    auto self = weak.lock();
    if (!self) return;
    if (self->state() != RecoveryState::kAsking) {
      self->asking_ = false;
      return;
    }
    // `config` keeps bare pointers to these strings, so they must be locals that outlive
    // TaskDialogIndirect.
    const std::wstring title = Widen(self->params_.app_name);
    const std::wstring question = Widen(kUnresponsiveQuestion);
    const std::wstring detail = Widen(kUnresponsiveDetail);
    const TASKDIALOG_BUTTON buttons[] = {{kWait, L"Wait"}, {kReload, L"Reload"}};
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof(config);
    config.hwndParent = self->params_.window;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    config.pszWindowTitle = title.c_str();
    config.pszMainIcon = TD_WARNING_ICON;
    config.pszMainInstruction = question.c_str();
    config.pszContent = detail.c_str();
    config.cButtons = ARRAYSIZE(buttons);
    config.pButtons = buttons;
    config.nDefaultButton = kWait;
    config.pfCallback = OnQuestionNotification;
    config.lpCallbackData = reinterpret_cast<LONG_PTR>(self.get());
    int choice = 0;
    const HRESULT shown = TaskDialogIndirect(&config, &choice, nullptr, nullptr);
    // Both are cleared before Handle, so that the machine can ask again in response to this
    // answer.
    self->question_ = nullptr;
    self->asking_ = false;
    // Reload returns 101 and becomes kUserChoseReload, Wait returns 100 and becomes
    // kUserChoseWait. Escape returns IDCANCEL and becomes kQuestionClosed, as does a dialog that
    // could not be shown.
    self->Handle({SUCCEEDED(shown) && choice == kReload ? RecoveryEvent::kUserChoseReload
                  : SUCCEEDED(shown) && choice == kWait ? RecoveryEvent::kUserChoseWait
                                                        : RecoveryEvent::kQuestionClosed});
  });
}

// Tracks the dialog's window so that CloseQuestion has something to post to only while it exists.
// `self` is the raw pointer from lpCallbackData, kept alive by AskUser's task. Returning S_OK on a
// button click lets the dialog close.
HRESULT CALLBACK ProcessFailureHandler::OnQuestionNotification(HWND question, UINT notification,
                                                               WPARAM, LPARAM, LONG_PTR self) {
  auto* handler = reinterpret_cast<ProcessFailureHandler*>(self);
  if (notification == TDN_CREATED) handler->question_ = question;
  if (notification == TDN_DESTROYED) handler->question_ = nullptr;
  return S_OK;
}

}  // namespace pavo::win32
