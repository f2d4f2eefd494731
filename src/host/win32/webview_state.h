// Everything one Windows web view holds, shared with the runtime's
// callbacks, which may outlive a step of its creation. Private to the web
// view: webview.cpp creates it step by step, webview_recreation.cpp makes it
// again after the browser process went.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/webview_origin.h"
#include "host/webview.h"
#include "host/win32/navigation_failure.h"
#include "host/win32/process_failure.h"
#include "host/win32/scheme_bridge.h"
#include "host/win32/webview.h"
#include "host/win32/webview_container.h"
#include "host/win32/webview_handle.h"

namespace pavo::win32 {

class Win32Webview::State final : public PlatformWebview,
                                  public ScriptSink,
                                  public std::enable_shared_from_this<State> {
 public:
  explicit State(Win32WebviewParams params);
  ~State() override { Teardown(); }

  // The runtime checks (and their notices), then every creation step.
  Result<void> Build();
  void Evaluate(const std::string& script) override;
  HWND container() const { return container_ ? container_->handle() : nullptr; }
  ICoreWebView2Controller* controller() const { return controller_.Get(); }

 private:
  // Every creation step, in the runtime's order: the first time and on
  // re-creation alike.
  Result<void> Create();
  Result<void> CreateEnvironment();
  Result<void> CreateContainer();
  Result<void> CreateController();
  // The page's close request, the policies and the document's events.
  Result<void> Subscribe();
  Result<void> SubscribeWindowEvents();
  void HookParent();

  // The platform half (host/webview.h), in its order.
  Result<void> CreateView() override;
  Result<void> AddScripts() override;
  Result<void> RegisterSchemes() override;
  Result<void> ApplyPolicies() override;
  Result<void> TakeFileDrops() override;
  Result<void> SubscribeProcessFailure() override;
  Result<void> SubscribeNavigationFailure() override;
  Result<void> Navigate() override;
  void ForgetDocument() override;
  void Recreate(std::string url, bool error_page) override;
  void Close() override;

  HRESULT OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  // Whether the navigation to `url` may go on.
  bool OnNavigationStarting(const std::string& url);
  // The shown document's address changed: it becomes the current URL.
  void OnSourceChanged();
  void OnParentMessage(UINT message, WPARAM wparam);
  void ResizeToParent();
  // The runtime's objects go: the controller is closed, and the handle and
  // the drop registrations are let go of.
  void ReleaseRuntime();
  void Teardown();

  template <typename Fn>
  auto Weak(Fn fn) {
    return [weak = weak_from_this(), fn](auto... args) -> HRESULT {
      if (auto self = weak.lock()) return fn(*self, args...);
      return S_OK;
    };
  }

  Win32WebviewParams params_;
  const std::string scheme_;  // the web view's "http" or "https"
  const std::string start_url_;
  std::optional<WebviewOrigin> origin_;  // from the start URL, once it parsed
  std::unique_ptr<WebviewContainer> container_;
  webview2::ComPtr<ICoreWebView2Environment> environment_;
  webview2::ComPtr<ICoreWebView2Controller> controller_;
  webview2::ComPtr<ICoreWebView2> webview_;
  std::shared_ptr<Win32WebviewHandle> handle_;
  // The application's protocols; the runtime's request handler holds it
  // weakly, so requests of a web view being replaced find nothing.
  std::shared_ptr<SchemeRoute> schemes_;
  std::vector<HWND> drop_windows_;
  std::unique_ptr<ParentWindowHook> parent_hook_;
  std::shared_ptr<ProcessFailureHandler> process_failure_;
  std::shared_ptr<NavigationFailureHandler> navigation_failure_;
  // Set once the web view has been created again: what it shows instead of
  // the start URL.
  std::optional<ResumeTarget> resume_;
};

}  // namespace pavo::win32
