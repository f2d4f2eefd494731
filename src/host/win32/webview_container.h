// The child window a web view lives in: it covers the parent's client area,
// passes the keyboard focus on to the browser's window inside it, and runs
// the web view's queued tasks on the UI thread; and the web view's hook on
// that parent window, through which it follows the parent's size, moves,
// focus and end.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "host/win32/ui_thread.h"
#include "support/result.h"

namespace pavo::win32 {

inline constexpr wchar_t kWebviewContainerClass[] = L"Pavo Webview Container";

class WebviewContainer {
  struct Key {
    explicit Key() = default;
  };

 public:
  // Creates the container at 0, 0 of `parent`'s client area and as large as
  // it, above its siblings, without activating anything. `on_destroyed` runs
  // when the window goes, whoever destroys it.
  static Result<std::unique_ptr<WebviewContainer>> Create(HWND parent, bool visible,
                                                          std::function<void()> on_destroyed);

  explicit WebviewContainer(Key, std::function<void()> on_destroyed)
      : on_destroyed_(std::move(on_destroyed)) {}
  // Destroys the window if it still exists.
  ~WebviewContainer();
  WebviewContainer(const WebviewContainer&) = delete;
  WebviewContainer& operator=(const WebviewContainer&) = delete;

  // Null once the window is destroyed.
  HWND handle() const { return window_; }
  const std::shared_ptr<WebviewTaskQueue>& tasks() const { return tasks_; }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  std::function<void()> on_destroyed_;
  HWND window_ = nullptr;
  std::shared_ptr<WebviewTaskQueue> tasks_;
};

// While it lives (or until Unhook), `on_message` sees every message of
// `parent` before the parent's own procedure does (a subclass of the
// parent window). UI thread only.
class ParentWindowHook {
 public:
  using OnMessage = std::function<void(UINT message, WPARAM wparam)>;

  ParentWindowHook(HWND parent, OnMessage on_message);
  ~ParentWindowHook() { Unhook(); }
  ParentWindowHook(const ParentWindowHook&) = delete;
  ParentWindowHook& operator=(const ParentWindowHook&) = delete;

  void Unhook();

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                    UINT_PTR id, DWORD_PTR data);

  const HWND parent_;
  const OnMessage on_message_;
  bool hooked_ = false;
};

}  // namespace pavo::win32
