#include "host/win32/webview.h"

#include <oleauto.h>

#include <cstdio>
#include <string_view>

#include "bridge/document_reset.h"
#include "bridge/invoke_transport.h"
#include "bridge/page_scripts.h"
#include "bridge/scheme_handlers.h"
#include "bridge/webview_registry.h"
#include "bridge/webview_start_url.h"
#include "context/app_context.h"
#include "host/win32/file_drop.h"
#include "host/win32/user_scripts.h"
#include "host/win32/webview2/callback.h"
#include "host/win32/webview2/environment_options.h"
#include "host/win32/webview2/runtime_loader.h"
#include "host/win32/webview_browser_arguments.h"
#include "host/win32/webview_missing_runtime.h"
#include "host/win32/webview_policies.h"
#include "host/win32/webview_runtime_control.h"
#include "host/win32/webview_state.h"
#include "host/win32/webview_user_data_folder.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {

namespace wv = webview2;
using wv::ComPtr;

namespace {

// Pumps the thread's messages until `done`; fails on WM_QUIT (which is put
// back for the loop) or a failing GetMessage.
Result<void> PumpUntil(const bool& done) {
  MSG message{};
  while (!done) {
    BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return Fail("the message loop was asked to quit while the web view was being created");
    }
    if (got == -1) return Fail("GetMessage failed while the web view was being created");
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

// What one asynchronous creation hands back, owned by its completion
// handler and by the step that waits for it alike: the runtime may call the
// handler after the wait gave up (WM_QUIT, a failing GetMessage), when that
// step's frame and the web view's state may be gone.
template <typename Made>
struct Completion {
  bool done = false;
  HRESULT result = E_FAIL;
  ComPtr<Made> made;
};

template <typename Made>
auto CompleteInto(std::shared_ptr<Completion<Made>> completion) {
  return [completion = std::move(completion)](HRESULT result, Made* made) {
    completion->result = result;
    completion->made = ComPtr<Made>(made);
    completion->done = true;
    return S_OK;
  };
}

std::wstring UserLanguage() {
  wchar_t name[32] = {};
  const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  if (LCIDToLocaleName(locale, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES) == 0) return {};
  return name;
}

COREWEBVIEW2_COLOR BackgroundColor(const WindowSettings& settings) {
  if (settings.transparent || !settings.background_color) return COREWEBVIEW2_COLOR{};
  return ToWebviewColor(*settings.background_color);
}

}  // namespace

Win32Webview::State::State(Win32WebviewParams params)
    : params_(std::move(params)),
      scheme_(params_.settings.use_https_scheme ? "https" : "http"),
      start_url_(StartUrl(params_.settings.url, PlatformFacts::Windows().addressing, scheme_)) {}

Result<void> Win32Webview::State::Build() {
  if (!params_.loader_present) {
    ShowIncompleteInstallationDialog();
    return Fail("the installation is incomplete: " + Narrow(wv::kLoaderLibrary) +
                " cannot be loaded");
  }
  if (!params_.runtime_present) {
    ShowMissingRuntimeDialog();
    return Fail("could not find the WebView2 runtime");
  }
  PAVO_ASSIGN_OR_RETURN(origin_, StartOrigin(start_url_, scheme_));
  return Create();
}

Result<void> Win32Webview::State::Create() {
  const WindowSettings& settings = params_.settings;
  // 1.-4. The core web view, its colour scheme, background and settings.
  PAVO_RETURN_IF_ERROR(CreateView());
  // 5. Subscriptions.
  PAVO_RETURN_IF_ERROR(Subscribe());
  // 6. The parent's messages.
  HookParent();
  // 7. Downloads keep the runtime's own behaviour: nothing to do.
  // 8. The message channel script first, web messages to the transport, then
  // the page scripts, unchanged and in order.
  PAVO_RETURN_IF_ERROR(AddScripts());
  // 9. The application's protocols.
  PAVO_RETURN_IF_ERROR(RegisterSchemes());
  // 10. Clipboard reads stay ungranted. 11. The first navigation.
  PAVO_RETURN_IF_ERROR(Navigate());
  params_.environment->webviews->Add(handle_);
  // 12. Shown, and focused when asked.
  PAVO_RETURN_IF_ERROR(CheckHresult("put_IsVisible", controller_->put_IsVisible(TRUE)));
  if (settings.focus) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  // 13. No extensions are loaded. 14. File drops are the host's.
  PAVO_RETURN_IF_ERROR(TakeFileDrops());
  // 15. Focus and full screen reach the window. Last, the engine's failures,
  // which a page cannot observe.
  PAVO_RETURN_IF_ERROR(SubscribeWindowEvents());
  PAVO_RETURN_IF_ERROR(SubscribeProcessFailure());
  return SubscribeNavigationFailure();
}

Result<void> Win32Webview::State::CreateEnvironment() {
  PAVO_RETURN_IF_ERROR(
      CheckHresult("CoInitializeEx", CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  const WindowSettings& settings = params_.settings;
  PAVO_ASSIGN_OR_RETURN(auto arguments, BrowserArguments(settings));
  PAVO_ASSIGN_OR_RETURN(auto folder,
                        UserDataFolder(settings, params_.environment->context->config.identifier));

  wv::EnvironmentOptionValues values;
  values.additional_browser_arguments = Widen(arguments);
  values.language = UserLanguage();
  values.target_compatible_browser_version = kTargetCompatibleBrowserVersion;
  values.tracking_prevention = true;
  values.browser_extensions = settings.browser_extensions_enabled;
  values.scroll_bar_style = settings.scroll_bar_style == ScrollBarStyle::kFluentOverlay
                                ? COREWEBVIEW2_SCROLLBAR_STYLE_FLUENT_OVERLAY
                                : COREWEBVIEW2_SCROLLBAR_STYLE_DEFAULT;
  values.channel_search_kind = COREWEBVIEW2_CHANNEL_SEARCH_KIND_MOST_STABLE;
  values.release_channels = wv::kAllReleaseChannels;
  ComPtr<ICoreWebView2EnvironmentOptions> options = wv::MakeEnvironmentOptions(values);

  auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = wv::EnvironmentCompletedCallback::Make(CompleteInto(completion));
  return CheckHresult("CreateCoreWebView2EnvironmentWithOptions",
                      wv::CreateEnvironment(folder.c_str(), options.Get(), handler.Get()))
      .and_then([&] { return PumpUntil(completion->done); })
      .and_then([&] {
        environment_ = completion->made;
        return CheckMade("creating the web view environment", completion->result, environment_);
      });
}

Result<void> Win32Webview::State::CreateContainer() {
  return WebviewContainer::Create(params_.parent, params_.settings.visible,
                                  [weak = weak_from_this()] {
                                    if (auto self = weak.lock()) self->ReleaseRuntime();
                                  })
      .transform([&](auto container) { container_ = std::move(container); });
}

Result<void> Win32Webview::State::CreateController() {
  const WindowSettings& settings = params_.settings;
  auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = wv::ControllerCompletedCallback::Make(CompleteInto(completion));
  Result<void> started;
  if (auto environment10 = environment_.As<ICoreWebView2Environment10>()) {
    ComPtr<ICoreWebView2ControllerOptions> options;
    started = CheckMade("CreateCoreWebView2ControllerOptions",
                        environment10->CreateCoreWebView2ControllerOptions(options.Put()), options)
                  .and_then(HresultStep(
                      "put_IsInPrivateModeEnabled",
                      [&] { return options->put_IsInPrivateModeEnabled(settings.incognito); }))
                  .and_then(HresultStep(
                      "put_DefaultBackgroundColor",
                      [&] {
                        if (!settings.transparent && !settings.background_color) {
                          return S_OK;
                        }
                        auto options3 = options.As<ICoreWebView2ControllerOptions3>();
                        if (!options3) return S_OK;
                        return options3->put_DefaultBackgroundColor(BackgroundColor(settings));
                      }))
                  .and_then(HresultStep("CreateCoreWebView2ControllerWithOptions", [&] {
                    return environment10->CreateCoreWebView2ControllerWithOptions(
                        container_->handle(), options.Get(), handler.Get());
                  }));
  } else {
    started = CheckHresult(
        "CreateCoreWebView2Controller",
        environment_->CreateCoreWebView2Controller(container_->handle(), handler.Get()));
  }
  return started.and_then([&] { return PumpUntil(completion->done); }).and_then([&] {
    controller_ = completion->made;
    return CheckMade("creating the web view controller", completion->result, controller_);
  });
}

Result<void> Win32Webview::State::Subscribe() {
  EventRegistrationToken token{};
  // The page's window.close() takes only the web view away.
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_WindowCloseRequested",
      webview_->add_WindowCloseRequested(
          wv::WindowCloseRequestedCallback::Make(Weak([](State& self, ICoreWebView2*, IUnknown*) {
            self.Close();
            return S_OK;
          })).Get(),
          &token)));
  PAVO_RETURN_IF_ERROR(ApplyPolicies());
  // The address of the shown document changes when a navigation commits (or
  // within the document), not when it starts.
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_SourceChanged",
      webview_->add_SourceChanged(
          wv::SourceChangedCallback::Make(Weak([](State& self, ICoreWebView2*,
                                                  ICoreWebView2SourceChangedEventArgs*) {
            self.OnSourceChanged();
            return S_OK;
          })).Get(),
          &token)));
  // Every new document, reloads included (same-document navigations are
  // not): nothing bound to the one before reaches it.
  return CheckHresult(
      "add_ContentLoading",
      webview_->add_ContentLoading(
          wv::ContentLoadingCallback::Make(Weak([](State& self, ICoreWebView2*,
                                                   ICoreWebView2ContentLoadingEventArgs*) {
            self.ForgetDocument();
            if (self.process_failure_) self.process_failure_->OnDocumentCommitted();
            return S_OK;
          })).Get(),
          &token));
}

Result<void> Win32Webview::State::SubscribeWindowEvents() {
  EventRegistrationToken token{};
  auto focus = [](bool focused) {
    return [focused](State& self, ICoreWebView2Controller*, IUnknown*) {
      if (self.params_.focus_changed) self.params_.focus_changed(focused);
      return S_OK;
    };
  };
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_GotFocus",
      controller_->add_GotFocus(wv::FocusChangedCallback::Make(Weak(focus(true))).Get(), &token)));
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_LostFocus", controller_->add_LostFocus(
                           wv::FocusChangedCallback::Make(Weak(focus(false))).Get(), &token)));
  return CheckHresult(
      "add_ContainsFullScreenElementChanged",
      webview_->add_ContainsFullScreenElementChanged(
          wv::FullScreenChangedCallback::Make(Weak([](State& self, ICoreWebView2* sender,
                                                      IUnknown*) {
            BOOL full_screen = FALSE;
            if (sender && SUCCEEDED(sender->get_ContainsFullScreenElement(&full_screen)) &&
                self.params_.full_screen_changed) {
              self.params_.full_screen_changed(full_screen != FALSE);
            }
            return S_OK;
          })).Get(),
          &token));
}

void Win32Webview::State::HookParent() {
  // Once: a web view made again keeps the hook of the first.
  if (!parent_hook_) {
    parent_hook_ = std::make_unique<ParentWindowHook>(
        params_.parent, [this](UINT message, WPARAM wparam) { OnParentMessage(message, wparam); });
  }
  ResizeToParent();
}

Result<void> Win32Webview::State::CreateView() {
  const WindowSettings& settings = params_.settings;
  PAVO_RETURN_IF_ERROR(CreateEnvironment());
  if (!container_) {
    PAVO_RETURN_IF_ERROR(CreateContainer());
  }
  PAVO_RETURN_IF_ERROR(CreateController());
  // 1. The core web view.
  PAVO_RETURN_IF_ERROR(
      CheckMade("get_CoreWebView2", controller_->get_CoreWebView2(webview_.Put()), webview_));
  // 2. The profile's colour scheme: the window's theme as resolved now.
  PAVO_RETURN_IF_ERROR(CheckHresult("put_PreferredColorScheme",
                                    PutPreferredColorScheme(*webview_.Get(), params_.theme)));
  // 3. Background.
  if (settings.transparent || settings.background_color) {
    if (auto controller2 = controller_.As<ICoreWebView2Controller2>()) {
      PAVO_RETURN_IF_ERROR(
          CheckHresult("put_DefaultBackgroundColor",
                       controller2->put_DefaultBackgroundColor(BackgroundColor(settings))));
    }
  }
  // 4. Settings.
  PAVO_RETURN_IF_ERROR(ApplyWebviewSettings(*webview_.Get(), settings));
  handle_ = std::make_shared<Win32WebviewHandle>(settings.label, params_.window_label,
                                                 container_->tasks(), weak_from_this());
  return {};
}

Result<void> Win32Webview::State::AddScripts() {
  const WebviewEnvironment& environment = *params_.environment;
  PAVO_RETURN_IF_ERROR(
      AddDocumentStartScripts(*webview_.Get(), {MessageChannelScript(kPostFunction)}));
  EventRegistrationToken token{};
  PAVO_RETURN_IF_ERROR(CheckHresult(
      "add_WebMessageReceived",
      webview_->add_WebMessageReceived(
          wv::WebMessageReceivedCallback::Make(
              Weak([](State& self, ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
                return self.OnWebMessage(args);
              }))
              .Get(),
          &token)));
  return AddDocumentStartScripts(
      *webview_.Get(), BuildWebviewScripts(*environment.scripts,
                                           WebviewScriptParams{params_.window_label,
                                                               params_.settings.label,
                                                               scheme_,
                                                               environment.context->config.security,
                                                               {}}));
}

Result<void> Win32Webview::State::RegisterSchemes() {
  const WebviewEnvironment& environment = *params_.environment;
  schemes_ = std::make_shared<SchemeRoute>(
      SchemeRoute{scheme_,
                  MakeSchemeHandlers(*origin_, params_.settings.label, environment.context,
                                     environment.tasks, environment.transport),
                  environment_, container_->tasks()});
  return AttachSchemeHandlers(*webview_.Get(), schemes_);
}

Result<void> Win32Webview::State::ApplyPolicies() {
  return ApplyWebviewPolicies(*webview_.Get(), [weak = weak_from_this()](const std::string& url) {
    auto self = weak.lock();
    return !self || self->OnNavigationStarting(url);
  });
}

Result<void> Win32Webview::State::TakeFileDrops() {
  if (!params_.settings.drag_drop_enabled) return {};
  if (auto controller4 = controller_.As<ICoreWebView2Controller4>()) {
    PAVO_RETURN_IF_ERROR(
        CheckHresult("put_AllowExternalDrop", controller4->put_AllowExternalDrop(FALSE)));
  }
  auto target = MakeFileDropTarget(
      params_.parent, [weak = weak_from_this()](WindowEvent::Kind kind,
                                                std::vector<std::string> paths, POINT client) {
        auto self = weak.lock();
        if (!self || !self->params_.report) return;
        self->params_.report(WindowEvent::FileDrag(kind, self->params_.window_label,
                                                   std::move(paths), client.x, client.y));
      });
  // The runtime's windows of this process; its own drop handling is
  // switched off above for those of another process.
  drop_windows_ = RegisterChildDropTargets(container_->handle(), target.Get());
  return {};
}

Result<void> Win32Webview::State::SubscribeProcessFailure() {
  if (!process_failure_) {
    std::weak_ptr<State> weak = weak_from_this();
    process_failure_ = std::make_shared<ProcessFailureHandler>(ProcessFailureHandler::Params{
        params_.parent, params_.settings.label, params_.environment->context->config.name,
        container_->tasks(),
        [weak] {
          auto self = weak.lock();
          std::string url = self && self->handle_ ? self->handle_->current_url() : std::string();
          return url.empty() && self ? self->start_url_ : url;
        },
        [weak] {
          if (auto self = weak.lock()) self->ForgetDocument();
        },
        [weak](ResumeTarget target) {
          if (auto self = weak.lock()) self->Recreate(std::move(target.url), target.error_page);
        }});
  }
  return process_failure_->Subscribe(*webview_.Get(), *environment_.Get());
}

Result<void> Win32Webview::State::SubscribeNavigationFailure() {
  if (!navigation_failure_) {
    navigation_failure_ =
        std::make_shared<NavigationFailureHandler>(NavigationFailureHandler::Params{
            params_.environment->context->config.name, container_->tasks()});
  }
  return navigation_failure_->Subscribe(*webview_.Get());
}

Result<void> Win32Webview::State::Navigate() {
  const std::string url = resume_ ? resume_->url : start_url_;
  // Until a document commits, the web view stands for where it was sent.
  handle_->SetCurrentUrl(url);
  if (resume_ && resume_->error_page) {
    return CheckHresult("NavigateToString",
                        webview_->NavigateToString(Widen(StoppedPageHtml(url)).c_str()));
  }
  return CheckHresult("Navigate", webview_->Navigate(Widen(url).c_str()));
}

void Win32Webview::State::ForgetDocument() {
  if (!handle_ || !container_) return;
  auto fresh = std::make_shared<Win32WebviewHandle>(params_.settings.label, params_.window_label,
                                                    container_->tasks(), weak_from_this());
  ReplaceDocument(*handle_, fresh, *params_.environment->transport, *params_.environment->webviews);
  handle_ = std::move(fresh);
}

// Recreate: webview_recreation.cpp.

void Win32Webview::State::Close() {
  if (!container_) return;
  container_->tasks()->Post([weak = weak_from_this()] {
    auto alive = weak.lock();
    if (alive && alive->container_ && alive->container_->handle()) {
      DestroyWindow(alive->container_->handle());
    }
  });
}

HRESULT Win32Webview::State::OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args) {
  if (!args) return E_POINTER;
  LPWSTR text = nullptr;
  // Only text messages belong to the bridge.
  if (FAILED(args->TryGetWebMessageAsString(&text)) || !text) return S_OK;
  const std::string message = TakeCoTaskString(text);
  LPWSTR source = nullptr;
  std::string sender;
  if (SUCCEEDED(args->get_Source(&source))) sender = TakeCoTaskString(source);
  params_.environment->transport->HandlePostedMessage(message, params_.settings.label, sender);
  return S_OK;
}

bool Win32Webview::State::OnNavigationStarting(const std::string& url) {
  const auto& allow = params_.environment->allow_navigation;
  return !allow || allow(url);
}

void Win32Webview::State::OnSourceChanged() {
  if (!handle_ || !webview_) return;
  LPWSTR source = nullptr;
  if (FAILED(webview_->get_Source(&source)) || !source) return;
  std::string url = TakeCoTaskString(source);
  // A document made from a string (the error page) reports about:blank; it
  // stands for the URL it was shown in place of, which stays current.
  if (url == "about:blank") return;
  handle_->SetCurrentUrl(std::move(url));
}

void Win32Webview::State::Evaluate(const std::string& script) {
  if (!webview_) return;
  webview_->ExecuteScript(Widen(script).c_str(),
                          wv::ExecuteScriptCompletedCallback::Make(nullptr).Get());
}

void Win32Webview::State::OnParentMessage(UINT message, WPARAM wparam) {
  switch (message) {
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) ResizeToParent();
      break;
    case WM_MOVE:
    case WM_MOVING:
      if (controller_) controller_->NotifyParentWindowPositionChanged();
      break;
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
      if (controller_) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      break;
    case WM_ACTIVATE:
      if (LOWORD(wparam) != WA_INACTIVE && navigation_failure_)
        navigation_failure_->OnWindowActive();
      break;
    case WM_SHOWWINDOW:
      if (wparam && navigation_failure_) navigation_failure_->OnWindowActive();
      break;
    case WM_DESTROY:
      if (controller_) controller_->Close();
      controller_.Reset();
      if (parent_hook_) parent_hook_->Unhook();
      break;
    default: break;
  }
}

void Win32Webview::State::ResizeToParent() {
  RECT client{};
  GetClientRect(params_.parent, &client);
  if (controller_) controller_->put_Bounds(client);
  if (HWND container = this->container()) {
    SetWindowPos(container, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
}

void Win32Webview::State::ReleaseRuntime() {
  RevokeDropTargets(drop_windows_);
  if (controller_) controller_->Close();
  controller_.Reset();
  webview_.Reset();
  if (handle_) params_.environment->webviews->Remove(handle_->label());
  handle_.reset();
}

void Win32Webview::State::Teardown() {
  parent_hook_.reset();
  ReleaseRuntime();
  container_.reset();
}

Result<std::unique_ptr<Win32Webview>> Win32Webview::Create(Win32WebviewParams params) {
  auto host = std::make_unique<Win32Webview>(Key(), std::move(params));
  PAVO_RETURN_IF_ERROR(host->state_->Build());
  return host;
}

Win32Webview::Win32Webview(Key, Win32WebviewParams params)
    : state_(std::make_shared<State>(std::move(params))) {}

Win32Webview::~Win32Webview() = default;

void Win32Webview::OnWindowEvent(const WindowEvent&) {
  // The parent's own messages (hooked above) already carry what the web
  // view needs: sizes, moves and focus. The pages' preferred colour scheme
  // stays the one resolved when the web view was made.
}

HWND Win32Webview::container() const { return state_->container(); }

ICoreWebView2Controller* Win32Webview::webview_controller() const { return state_->controller(); }

}  // namespace pavo::win32
