#include "host/win32/host.h"

#include <ole2.h>

#include "host/win32/known_folders.h"
#include "host/win32/window_file_drop.h"
#include "host/win32/windows_build.h"
#include "support/fatal.h"
#include "support/os/windows/error_text.h"

namespace pavo::win32 {
namespace {

// Static initialisation runs on the thread that started the process.
const DWORD kFirstThreadId = GetCurrentThreadId();

}  // namespace

Result<std::unique_ptr<Win32Host>> Win32Host::Create(std::unique_ptr<WebviewFactory> webviews) {
  if (GetCurrentThreadId() != kFirstThreadId) {
    Fatal("the event loop must be created on the main thread");
  }
  auto host = std::make_unique<Win32Host>(Key{});
  host->dpi_awareness_ = DeclareDpiAwareness();
  PAVO_ASSIGN_OR_RETURN(host->loop_, MessageWindow::Create());
  host->dark_mode_ = DarkModeOptIn::Apply(WindowsBuildNumber());
  host->webviews_ = std::move(webviews);
  if (host->webviews_) host->webviews_->PrepareProcess();
  return host;
}

Win32Host::~Win32Host() {
  window_control_->Detach();
  // Content before its window (HostedWindow's order), windows before the loop.
  windows_.clear();
  loop_.reset();
  if (ole_initialized_) OleUninitialize();
}

void Win32Host::UseWebviewEnvironment(std::shared_ptr<const WebviewEnvironment> environment) {
  webview_environment_ = std::move(environment);
}

void Win32Host::InitializeOle() {
  if (ole_initialized_) return;
  HRESULT result = OleInitialize(nullptr);
  // Drag and drop needs the single-threaded model; another model already on
  // this thread, or the wrong COM library, cannot be worked around.
  if (result == RPC_E_CHANGED_MODE || result == OLE_E_WRONGCOMPOBJ) {
    Fatal("cannot initialise OLE on the main thread: " +
          SystemErrorText(static_cast<DWORD>(result)));
  }
  ole_initialized_ = SUCCEEDED(result);
}

Result<void> Win32Host::OpenWindow(const WindowSettings& settings, const RgbaImageView& icon) {
  if (!loop_->OnUiThread()) return Fail("windows can only be created on the main thread");
  if (windows_.count(settings.label)) {
    return Fail("a window with label `" + settings.label + "` already exists");
  }
  HWND owner = nullptr;
  if (settings.parent) {
    auto parent = FindWindow(*settings.parent);
    if (!parent || !parent->handle())
      return Fail("parent window `" + *settings.parent + "` not found");
    owner = parent->handle();
  }
  InitializeOle();

  PAVO_ASSIGN_OR_RETURN(std::shared_ptr<Win32ShellWindow> created,
                        Win32ShellWindow::Create(Win32ShellWindow::CreateOptions{
                            settings, icon, owner, *loop_,
                            [this](const WindowEvent& event) { return OnWindowEvent(event); }}));
  windows_[settings.label].window = created;
  if (webviews_ && webview_environment_) {
    auto content = webviews_->CreateContent(*created, settings, webview_environment_);
    // Creating the content pumps messages: the window may have been closed,
    // and its entry forgotten, in the meantime. Then there is nothing left
    // to fill, and that is no failure.
    // A failure that no window could have avoided (no runtime: the notice
    // was up meanwhile) still ends the start.
    auto it = windows_.find(settings.label);
    if (it == windows_.end() || it->second.window != created || !created->handle()) {
      if (!content && !webviews_->runtime_present()) return content.status();
      return {};
    }
    if (!content) {
      // Gone again without a trace: no destroyed event, no exit.
      windows_.erase(it);
      return content.status();
    }
    it->second.content = std::move(content.value());
  }
  // A window that cannot take file drops is a broken start, as OLE's
  // initialisation above would be. Registered once the content is in: done
  // before it, the web view was seen under Wine to miss its window's sizes.
  if (auto registered = RegisterWindowFileDrop(*created); !registered) Fatal(registered.error());
  return {};
}

void Win32Host::DestroyWindow(const std::string& label) {
  if (!loop_->OnUiThread()) {
    loop_->Post([this, label] { DestroyWindow(label); });
    return;
  }
  if (auto window = FindWindow(label)) window->Destroy();
}

KnownFolders Win32Host::known_folders() const { return WindowsKnownFolders(); }

std::shared_ptr<Win32ShellWindow> Win32Host::FindWindow(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.window;
}

WindowContent* Win32Host::FindWebview(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.content.get();
}

std::vector<std::string> Win32Host::WindowLabels() const {
  std::vector<std::string> labels;
  for (const auto& [label, hosted] : windows_) {
    if (hosted.window->handle()) labels.push_back(label);
  }
  return labels;
}

CloseDecision Win32Host::OnWindowEvent(const WindowEvent& event) {
  // The window table is looked up afresh after every call out: the content
  // and the delegate may close, destroy or create windows (and pump
  // messages while they do), so no entry is held across them.
  const std::string label = event.window_label;
  const bool destroyed = event.kind == WindowEvent::Kind::kDestroyed;
  if (WindowContent* content = FindWebview(label)) content->OnWindowEvent(event);
  if (destroyed) {
    if (auto window = FindWindow(label)) RevokeWindowFileDrop(window->handle());
  }
  CloseDecision decision = delegate_ ? delegate_->OnWindowEvent(event) : CloseDecision::kClose;
  if (destroyed) {
    // The content goes while its window still exists; the window object
    // itself is still inside its own window procedure and goes afterwards.
    if (auto it = windows_.find(label); it != windows_.end()) it->second.content.reset();
    loop_->Post([this, label] { Forget(label); });
  }
  return decision;
}

void Win32Host::Forget(const std::string& label) {
  auto it = windows_.find(label);
  if (it == windows_.end() || it->second.window->handle()) return;  // a new window took the label
  windows_.erase(it);
  // Nothing in this application refuses to exit once the last window is gone.
  if (windows_.empty()) PostQuitMessage(0);
}

int Win32Host::Run(HostDelegate& delegate) {
  delegate_ = &delegate;
  loop_->Post([this] { delegate_->OnReady(); });
  MSG message;
  int exit_code = 0;
  while (true) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == -1) Fatal("the event loop failed: " + SystemErrorText(GetLastError()));
    if (got == 0) {
      exit_code = static_cast<int>(message.wParam);
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  delegate_ = nullptr;
  return exit_code;
}

}  // namespace pavo::win32
