// A WebView2 web view in a native window, with the page bridge wired in: the
// runtime check (and its notice), the environment with its arguments,
// options and user data folder, the container window and controller, the
// settings and events, the page scripts, the application's protocols and the
// first navigation: the platform half of host/webview.h (its state,
// webview_state.h, implements the declared steps). Everything runs on the UI
// thread; while it waits for the runtime it keeps pumping the thread's
// messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "context/window_settings.h"
#include "host/host.h"
#include "host/win32/webview2/com_ptr.h"
#include "host/win32/webview2/sdk.h"
#include "host/win32/webview_factory.h"
#include "support/result.h"

namespace pavo::win32 {

// The page function that posts a message to the host: the message channel
// script (MessageChannelScript, bridge/page_scripts.h) calls it, and runs
// before every other script.
inline constexpr char kPostFunction[] = "window.chrome.webview.postMessage";

// The runtime version the environment asks for at least.
inline constexpr wchar_t kTargetCompatibleBrowserVersion[] = L"143.0.3650.58";

struct Win32WebviewParams {
  HWND parent = nullptr;
  std::string window_label;
  WindowSettings settings;
  // The window's resolved theme when the web view is created.
  Theme theme = Theme::kLight;
  // Whether the loader library beside the program loaded at start-up, and
  // whether the runtime probe then found a runtime.
  bool loader_present = false;
  bool runtime_present = false;
  std::shared_ptr<const WebviewEnvironment> environment;
  // What the window learns from its web view, on the UI thread.
  std::function<void(bool focused)> focus_changed;
  std::function<void(bool full_screen)> full_screen_changed;
  // File drags, with positions in the window's client coordinates.
  std::function<void(const WindowEvent& event)> report;
};

class Win32Webview final : public WindowContent {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Without the loader: shows the incomplete-installation notice, then
  // fails; without a runtime: the missing-runtime notice, then fails. Any
  // failing runtime call fails creation with its HRESULT.
  static Result<std::unique_ptr<Win32Webview>> Create(Win32WebviewParams params);

  Win32Webview(Key, Win32WebviewParams params);
  ~Win32Webview() override;
  Win32Webview(const Win32Webview&) = delete;
  Win32Webview& operator=(const Win32Webview&) = delete;

  void OnWindowEvent(const WindowEvent& event) override;
  ICoreWebView2Controller* webview_controller() const override;

  // Null once the page closed its web view (or before it exists).
  HWND container() const;

 private:
  class State;
  std::shared_ptr<State> state_;
};

}  // namespace pavo::win32
