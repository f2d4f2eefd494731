#include "host/win32/process_failure.h"

#include <commctrl.h>

#include "host/win32/webview2/callback.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

namespace wv = webview2;
using wv::ComPtr;

enum DialogChoice : int { kWait = 100, kReload = 101 };

}  // namespace

EngineFailure EngineFailureOf(COREWEBVIEW2_PROCESS_FAILED_KIND kind,
                              std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason) {
  switch (kind) {
    case COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED:
      return EngineFailure::kBrowserExited;
    case COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED:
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

ProcessFailureHandler::ProcessFailureHandler(Params params) : params_(std::move(params)) {}

Result<void> ProcessFailureHandler::Subscribe(ICoreWebView2& webview,
                                              ICoreWebView2Environment& environment) {
  webview_ = ComPtr<ICoreWebView2>(&webview);
  std::weak_ptr<ProcessFailureHandler> weak = weak_from_this();
  EventRegistrationToken token{};
  auto subscribed = CheckHresult(
      "add_ProcessFailed",
      webview.add_ProcessFailed(
          wv::ProcessFailedCallback::Make([weak](ICoreWebView2* sender,
                                                 ICoreWebView2ProcessFailedEventArgs* args) {
            auto self = weak.lock();
            return self ? self->OnProcessFailed(sender, args) : S_OK;
          }).Get(),
          &token));
  if (!subscribed) return subscribed;
  // Without the event (an older runtime) a browser process that is gone is
  // replaced at once.
  environment_reports_exit_ = false;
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
    environment_reports_exit_ = subscribed.ok();
  }
  return subscribed;
}

HRESULT ProcessFailureHandler::OnProcessFailed(ICoreWebView2* sender,
                                               ICoreWebView2ProcessFailedEventArgs* args) {
  if (!args) return E_POINTER;
  COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
  if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
  std::optional<COREWEBVIEW2_PROCESS_FAILED_REASON> reason;
  if (auto args2 = ComPtr<ICoreWebView2ProcessFailedEventArgs>(args)
                       .As<ICoreWebView2ProcessFailedEventArgs2>()) {
    COREWEBVIEW2_PROCESS_FAILED_REASON value{};
    if (SUCCEEDED(args2->get_Reason(&value))) reason = value;
  }
  const EngineFailure failure = EngineFailureOf(kind, reason);
  if (failure == EngineFailure::kBrowserExited) {
    if (pending_recreation_) return S_OK;
    if (exit_decided_for_ && sender == exit_decided_for_.Get()) {
      exit_decided_for_.Reset();  // the other half of an exit already decided
      return S_OK;
    }
  }
  const Recovery recovery = policy_.Decide(failure);
  RecoveryLog::Default().Report(params_.label, failure, recovery);
  ComPtr<ICoreWebView2> webview(sender ? sender : webview_.Get());
  switch (recovery) {
    case Recovery::kReload:
      params_.forget_document();
      if (webview) webview->Reload();
      break;
    case Recovery::kShowErrorPage:
      params_.forget_document();
      if (webview) {
        webview->NavigateToString(Widen(StoppedPageHtml(params_.current_url())).c_str());
      }
      break;
    case Recovery::kRecreate:
    case Recovery::kRecreateWithErrorPage:
      params_.forget_document();
      pending_recreation_ = recovery;
      if (!environment_reports_exit_) Recreate(recovery);
      break;
    case Recovery::kAskUser:
      // Out of the runtime's event: the dialog runs a loop of its own.
      if (!asking_) {
        asking_ = true;
        params_.tasks->Post([weak = weak_from_this()] {
          if (auto self = weak.lock()) self->AskUser();
        });
      }
      break;
    case Recovery::kNone: break;
  }
  return S_OK;
}

HRESULT ProcessFailureHandler::OnBrowserProcessExited(
    ICoreWebView2BrowserProcessExitedEventArgs* args) {
  if (pending_recreation_) {
    Recreate(*pending_recreation_);
    return S_OK;
  }
  // Gone without a ProcessFailed first (it may follow, or no web view was
  // told): a failure only when it did not exit normally.
  COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND kind = COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_NORMAL;
  if (!args || FAILED(args->get_BrowserProcessExitKind(&kind)) ||
      kind != COREWEBVIEW2_BROWSER_PROCESS_EXIT_KIND_FAILED) {
    return S_OK;
  }
  const Recovery recovery = policy_.Decide(EngineFailure::kBrowserExited);
  RecoveryLog::Default().Report(params_.label, EngineFailure::kBrowserExited, recovery);
  exit_decided_for_ = webview_;
  params_.forget_document();
  Recreate(recovery);
  return S_OK;
}

void ProcessFailureHandler::Recreate(Recovery recovery) {
  pending_recreation_.reset();
  ResumeTarget target{params_.current_url(), recovery == Recovery::kRecreateWithErrorPage};
  // Not inside the runtime's event: creation waits for the runtime.
  params_.tasks->Post([weak = weak_from_this(), target = std::move(target)]() mutable {
    if (auto self = weak.lock()) self->params_.recreate(std::move(target));
  });
}

void ProcessFailureHandler::AskUser() {
  const std::wstring title = Widen(params_.app_name);
  const std::wstring question = Widen(kUnresponsiveQuestion);
  const std::wstring detail = Widen(kUnresponsiveDetail);
  const TASKDIALOG_BUTTON buttons[] = {{kWait, L"Wait"}, {kReload, L"Reload"}};
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof(config);
  config.hwndParent = params_.window;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszMainInstruction = question.c_str();
  config.pszContent = detail.c_str();
  config.cButtons = ARRAYSIZE(buttons);
  config.pButtons = buttons;
  config.nDefaultButton = kWait;
  int choice = kWait;
  const HRESULT shown = TaskDialogIndirect(&config, &choice, nullptr, nullptr);
  asking_ = false;
  // Waiting needs nothing: the runtime raises the event again while the
  // renderer stays unresponsive.
  if (FAILED(shown) || choice != kReload || !webview_) return;
  params_.forget_document();
  webview_->Reload();
}

}  // namespace pavo::win32
