#include "host/win32/webview.h"

#include <commctrl.h>
#include <oleauto.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>

#include "bridge/document_reset.h"
#include "bridge/invoke_transport.h"
#include "bridge/page_scripts.h"
#include "bridge/scheme_handlers.h"
#include "bridge/webview_origin.h"
#include "bridge/webview_registry.h"
#include "bridge/webview_start_url.h"
#include "context/app_context.h"
#include "host/win32/file_drop.h"
#include "host/win32/navigation_failure.h"
#include "host/win32/process_failure.h"
#include "host/win32/scheme_bridge.h"
#include "host/win32/user_scripts.h"
#include "host/win32/webview2/callback.h"
#include "host/win32/webview2/environment_options.h"
#include "host/win32/webview2/runtime_loader.h"
#include "host/win32/webview_browser_arguments.h"
#include "host/win32/webview_container.h"
#include "host/win32/webview_handle.h"
#include "host/win32/webview_missing_runtime.h"
#include "host/win32/webview_policies.h"
#include "host/win32/webview_runtime_control.h"
#include "host/win32/webview_user_data_folder.h"
#include "support/os/windows/hresult_check.h"
#include "support/os/windows/wide_text.h"
#include "support/url/url.h"

namespace pavo::win32 {

namespace wv = webview2;
using wv::ComPtr;

namespace {

constexpr UINT_PTR kParentHookId = 0x7057;  // any value unique among the parent's hooks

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

// Everything one web view holds, shared with the callbacks that may outlive
// a step of its creation.
class Win32Webview::State final : public ScriptSink, public std::enable_shared_from_this<State> {
 public:
  explicit State(Win32WebviewParams params)
      : params_(std::move(params)),
        scheme_(params_.settings.use_https_scheme ? "https" : "http"),
        start_url_(StartUrl(params_.settings.url, PlatformFacts::Windows().addressing, scheme_)) {}
  ~State() override { Teardown(); }

  Result<void> Build();
  void Evaluate(const std::string& script) override;
  HWND container() const { return container_ ? container_->handle() : nullptr; }
  ICoreWebView2Controller* controller() const { return controller_.Get(); }

 private:
  Result<void> CreateEnvironment();
  Result<void> CreateContainer();
  Result<void> CreateController();
  Result<void> Configure();
  Result<void> Subscribe();
  void HookParent();
  Result<void> Navigate();
  Result<void> TakeFileDrops();
  Result<void> SubscribeWindowEvents();
  Result<void> SubscribeProcessFailure();
  Result<void> SubscribeNavigationFailure();
  // The document is gone (another one is loading, or its process ended):
  // answers under way to it and what was parked for it are dropped, and
  // the next document gets a new handle.
  void ForgetDocument();
  // The browser process is gone: the controller is closed and the web view
  // created again in the same container, showing `target`.
  void Recreate(ResumeTarget target);

  HRESULT OnWebMessage(ICoreWebView2WebMessageReceivedEventArgs* args);
  // Whether the navigation to `url` may go on.
  bool OnNavigationStarting(const std::string& url);
  // The shown document's address changed: it becomes the current URL.
  void OnSourceChanged();
  void OnParentMessage(UINT message, WPARAM wparam);
  void ResizeToParent();
  void OnContainerDestroyed();
  void Teardown();

  static LRESULT CALLBACK ParentHook(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                     UINT_PTR id, DWORD_PTR data);

  template <typename Fn>
  auto Weak(Fn fn) {
    return [weak = weak_from_this(), fn](auto... args) -> HRESULT {
      if (auto self = weak.lock()) return fn(*self, args...);
      return S_OK;
    };
  }

  Win32WebviewParams params_;
  const std::string scheme_;
  const std::string start_url_;
  std::unique_ptr<WebviewContainer> container_;
  ComPtr<ICoreWebView2Environment> environment_;
  ComPtr<ICoreWebView2Controller> controller_;
  ComPtr<ICoreWebView2> webview_;
  std::shared_ptr<Win32WebviewHandle> handle_;
  // The application's protocols; the runtime's request handler holds it
  // weakly, so requests of a web view being replaced find nothing.
  std::shared_ptr<SchemeRoute> schemes_;
  std::vector<HWND> drop_windows_;
  bool parent_hooked_ = false;
  std::shared_ptr<ProcessFailureHandler> process_failure_;
  std::shared_ptr<NavigationFailureHandler> navigation_failure_;
  // Set once the web view has been created again: what it shows instead of
  // the start URL.
  std::optional<ResumeTarget> resume_;
};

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
  if (auto done = CreateEnvironment(); !done) return done;
  if (auto done = CreateContainer(); !done) return done;
  if (auto done = CreateController(); !done) return done;
  return Configure();
}

Result<void> Win32Webview::State::CreateEnvironment() {
  if (auto apartment =
          CheckHresult("CoInitializeEx", CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
      !apartment) {
    return apartment;
  }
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
                                    if (auto self = weak.lock()) self->OnContainerDestroyed();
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

Result<void> Win32Webview::State::Configure() {
  const WindowSettings& settings = params_.settings;
  const WebviewEnvironment& environment = *params_.environment;

  // 1. The core web view.
  auto configured =
      CheckMade("get_CoreWebView2", controller_->get_CoreWebView2(webview_.Put()), webview_)
          // 2. The profile's colour scheme: the window's theme as resolved now.
          .and_then(
              HresultStep("put_PreferredColorScheme",
                          [&] { return PutPreferredColorScheme(*webview_.Get(), params_.theme); }))
          // 3. Background.
          .and_then(HresultStep("put_DefaultBackgroundColor",
                                [&] {
                                  if (!settings.transparent && !settings.background_color) {
                                    return S_OK;
                                  }
                                  auto controller2 = controller_.As<ICoreWebView2Controller2>();
                                  if (!controller2) return S_OK;
                                  return controller2->put_DefaultBackgroundColor(
                                      BackgroundColor(settings));
                                }))
          // 4. Settings; 5. subscriptions.
          .and_then([&] { return ApplyWebviewSettings(*webview_.Get(), settings); })
          .and_then([&] { return Subscribe(); });
  if (!configured) return configured;
  // 6. The parent's messages.
  HookParent();
  // 7. Downloads keep the runtime's own behaviour: nothing to do.

  handle_ = std::make_shared<Win32WebviewHandle>(settings.label, params_.window_label,
                                                 container_->tasks(), weak_from_this());
  // 8. The message channel script first, then web messages to the transport.
  PAVO_RETURN_IF_ERROR(
      AddDocumentStartScripts(*webview_.Get(), {MessageChannelScript(kPostFunction)}));
  EventRegistrationToken token{};
  if (auto added = CheckHresult("add_WebMessageReceived",
                                webview_->add_WebMessageReceived(
                                    wv::WebMessageReceivedCallback::Make(
                                        Weak([](State& self, ICoreWebView2*,
                                                ICoreWebView2WebMessageReceivedEventArgs* args) {
                                          return self.OnWebMessage(args);
                                        }))
                                        .Get(),
                                    &token));
      !added) {
    return added;
  }
  // 9. The application's protocols.
  PAVO_ASSIGN_OR_RETURN_WITH(ErrorPrefix("invalid start URL: "), const Url start,
                             Url::Parse(start_url_));
  schemes_ = std::make_shared<SchemeRoute>(
      SchemeRoute{scheme_,
                  MakeSchemeHandlers(WebviewOrigin::FromStartUrl(start, scheme_), settings.label,
                                     environment.context, environment.tasks, environment.transport),
                  environment_, container_->tasks()});
  PAVO_RETURN_IF_ERROR(AttachSchemeHandlers(*webview_.Get(), schemes_));
  // 10. The page scripts, unchanged and in order.
  if (auto added = AddDocumentStartScripts(
          *webview_.Get(),
          BuildWebviewScripts(*environment.scripts,
                              WebviewScriptParams{params_.window_label,
                                                  settings.label,
                                                  scheme_,
                                                  environment.context->config.security,
                                                  {}}));
      !added) {
    return added;
  }
  // 11. Clipboard reads stay ungranted. 12. The first navigation.
  if (auto done = Navigate(); !done) return done;
  environment.webviews->Add(handle_);
  // 13. Shown, and focused when asked.
  if (auto shown = CheckHresult("put_IsVisible", controller_->put_IsVisible(TRUE)); !shown) {
    return shown;
  }
  if (settings.focus) controller_->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
  // 14. No extensions are loaded. 15. File drops are the host's.
  if (settings.drag_drop_enabled) {
    if (auto done = TakeFileDrops(); !done) return done;
  }
  // 16. Focus and full screen reach the window. Last, the engine's failures,
  // which a page cannot observe.
  return SubscribeWindowEvents().and_then([&] { return SubscribeProcessFailure(); }).and_then([&] {
    return SubscribeNavigationFailure();
  });
}

Result<void> Win32Webview::State::Subscribe() {
  EventRegistrationToken token{};
  // The page's window.close() takes only the web view away.
  return CheckHresult(
             "add_WindowCloseRequested",
             webview_->add_WindowCloseRequested(
                 wv::WindowCloseRequestedCallback::Make(Weak([](State& self, ICoreWebView2*,
                                                                IUnknown*) {
                   self.container_->tasks()->Post([weak = self.weak_from_this()] {
                     auto alive = weak.lock();
                     if (alive && alive->container_ && alive->container_->handle()) {
                       DestroyWindow(alive->container_->handle());
                     }
                   });
                   return S_OK;
                 })).Get(),
                 &token))
      .and_then([&] {
        return ApplyWebviewPolicies(*webview_.Get(),
                                    [weak = weak_from_this()](const std::string& url) {
                                      auto self = weak.lock();
                                      return !self || self->OnNavigationStarting(url);
                                    });
      })
      .and_then([&] {
        // The address of the shown document changes when a navigation
        // commits (or within the document), not when it starts.
        return CheckHresult(
            "add_SourceChanged",
            webview_->add_SourceChanged(
                wv::SourceChangedCallback::Make(Weak([](State& self, ICoreWebView2*,
                                                        ICoreWebView2SourceChangedEventArgs*) {
                  self.OnSourceChanged();
                  return S_OK;
                })).Get(),
                &token));
      })
      .and_then([&] {
        // Every new document, reloads included (same-document navigations
        // are not): nothing bound to the one before reaches it.
        return CheckHresult(
            "add_ContentLoading",
            webview_->add_ContentLoading(
                wv::ContentLoadingCallback::Make(Weak([](State& self, ICoreWebView2*,
                                                         ICoreWebView2ContentLoadingEventArgs*) {
                  self.ForgetDocument();
                  return S_OK;
                })).Get(),
                &token));
      });
}

void Win32Webview::State::HookParent() {
  parent_hooked_ = SetWindowSubclass(params_.parent, ParentHook, kParentHookId,
                                     reinterpret_cast<DWORD_PTR>(this));
  ResizeToParent();
}

LRESULT CALLBACK Win32Webview::State::ParentHook(HWND window, UINT message, WPARAM wparam,
                                                 LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  reinterpret_cast<State*>(data)->OnParentMessage(message, wparam);
  return DefSubclassProc(window, message, wparam, lparam);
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
      RemoveWindowSubclass(params_.parent, ParentHook, kParentHookId);
      parent_hooked_ = false;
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

Result<void> Win32Webview::State::TakeFileDrops() {
  if (auto controller4 = controller_.As<ICoreWebView2Controller4>()) {
    if (auto allowed =
            CheckHresult("put_AllowExternalDrop", controller4->put_AllowExternalDrop(FALSE));
        !allowed) {
      return allowed;
    }
  }
  auto target = MakeFileDropTarget(
      params_.parent, [weak = weak_from_this()](WindowEvent::Kind kind,
                                                std::vector<std::string> paths, POINT client) {
        auto self = weak.lock();
        if (!self || !self->params_.report) return;
        self->params_.report(WindowEvent::FileDrag(kind, self->params_.window_label,
                                                   std::move(paths), client.x, client.y));
      });
  // OLE registers targets only on this process's windows; a runtime that
  // keeps its browser windows in a process of its own is left to its own
  // drop handling there (switched off above). A window of ours that already
  // carries a drop target (the runtime's own) keeps it: that costs the
  // host's drag events over that window, not the web view, so it is skipped
  // with a line on standard error.
  struct Registration {
    IDropTarget* target;
    std::vector<HWND>* windows;
  } registration{target.Get(), &drop_windows_};
  EnumChildWindows(
      container_->handle(),
      [](HWND child, LPARAM data) -> BOOL {
        auto* pending = reinterpret_cast<Registration*>(data);
        DWORD process = 0;
        GetWindowThreadProcessId(child, &process);
        if (process != GetCurrentProcessId()) return TRUE;
        if (HRESULT result = RegisterDragDrop(child, pending->target); FAILED(result)) {
          const std::string error = CallError("RegisterDragDrop", result);
          std::fprintf(stderr, "web view child window skipped for file drops: %s\n", error.c_str());
          return TRUE;
        }
        pending->windows->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&registration));
  return {};
}

Result<void> Win32Webview::State::SubscribeWindowEvents() {
  EventRegistrationToken token{};
  auto focus = [](bool focused) {
    return [focused](State& self, ICoreWebView2Controller*, IUnknown*) {
      if (self.params_.focus_changed) self.params_.focus_changed(focused);
      return S_OK;
    };
  };
  return CheckHresult("add_GotFocus",
                      controller_->add_GotFocus(
                          wv::FocusChangedCallback::Make(Weak(focus(true))).Get(), &token))
      .and_then(HresultStep("add_LostFocus",
                            [&] {
                              return controller_->add_LostFocus(
                                  wv::FocusChangedCallback::Make(Weak(focus(false))).Get(), &token);
                            }))
      .and_then(HresultStep("add_ContainsFullScreenElementChanged", [&] {
        return webview_->add_ContainsFullScreenElementChanged(
            wv::FullScreenChangedCallback::Make(Weak([](State& self, ICoreWebView2* sender,
                                                        IUnknown*) {
              BOOL full_screen = FALSE;
              if (sender && SUCCEEDED(sender->get_ContainsFullScreenElement(&full_screen)) &&
                  self.params_.full_screen_changed) {
                self.params_.full_screen_changed(full_screen != FALSE);
              }
              return S_OK;
            })).Get(),
            &token);
      }));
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
          if (auto self = weak.lock()) self->Recreate(std::move(target));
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

void Win32Webview::State::ForgetDocument() {
  if (!handle_ || !container_) return;
  auto fresh = std::make_shared<Win32WebviewHandle>(params_.settings.label, params_.window_label,
                                                    container_->tasks(), weak_from_this());
  ReplaceDocument(*handle_, fresh, *params_.environment->transport, *params_.environment->webviews);
  handle_ = std::move(fresh);
}

void Win32Webview::State::Recreate(ResumeTarget target) {
  if (!container_ || !container_->handle()) return;  // the page closed its web view meanwhile
  for (HWND window : drop_windows_) RevokeDragDrop(window);
  drop_windows_.clear();
  if (controller_) controller_->Close();
  controller_.Reset();
  webview_.Reset();
  environment_.Reset();
  schemes_.reset();
  if (handle_) {
    handle_->Detach();
    params_.environment->webviews->Remove(handle_->label());
  }
  handle_.reset();
  resume_ = std::move(target);
  // Everything the first creation did, in the same order, in the same
  // container. A failure leaves the window empty but the program running.
  auto created = CreateEnvironment().and_then([&] { return CreateController(); }).and_then([&] {
    return Configure();
  });
  if (!created) {
    std::fprintf(stderr, "web engine failure: could not create the web view again: %s\n",
                 created.error().c_str());
    std::fflush(stderr);
  }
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

void Win32Webview::State::OnContainerDestroyed() {
  for (HWND window : drop_windows_) RevokeDragDrop(window);
  drop_windows_.clear();
  if (controller_) controller_->Close();
  controller_.Reset();
  webview_.Reset();
  if (handle_) params_.environment->webviews->Remove(handle_->label());
  handle_.reset();
}

void Win32Webview::State::Teardown() {
  if (parent_hooked_) RemoveWindowSubclass(params_.parent, ParentHook, kParentHookId);
  parent_hooked_ = false;
  OnContainerDestroyed();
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
