#include "host/win32/webview_host_factory.h"

#include "host/win32/webview.h"
#include "host/win32/webview2/runtime_loader.h"
#include "host/win32/window.h"

namespace pavo::win32 {

void WebviewHostFactory::PrepareProcess() {
  loader_present_ = webview2::LoadLoader().ok();
  runtime_present_ = loader_present_ && webview2::AvailableBrowserVersion().ok();
}

Result<std::unique_ptr<WindowContent>> WebviewHostFactory::CreateContent(
    Win32ShellWindow& window, const WindowSettings& settings,
    std::shared_ptr<const WebviewEnvironment> environment) {
  std::weak_ptr<Win32ShellWindow> weak = window.weak_from_this();
  Win32WebviewParams params;
  params.parent = window.handle();
  params.window_label = window.label();
  params.settings = settings;
  params.theme = window.theme();
  params.loader_present = loader_present_;
  params.runtime_present = runtime_present_;
  params.environment = std::move(environment);
  params.focus_changed = [weak](bool focused) {
    if (auto alive = weak.lock()) alive->ReportFocus(focused);
  };
  params.full_screen_changed = [weak](bool full_screen) {
    if (auto alive = weak.lock()) alive->SetFullscreen(full_screen);
  };
  params.report = [weak](const WindowEvent& event) {
    if (auto alive = weak.lock()) alive->Report(event);
  };
  return Win32Webview::Create(std::move(params)).transform([](auto host) {
    return std::unique_ptr<WindowContent>(std::move(host));
  });
}

}  // namespace pavo::win32
