#include "host/win32/webview_container.h"

#include <commctrl.h>

#include <string>
#include <utility>

#include "support/os/windows/error_text.h"

namespace pavo::win32 {
Result<std::unique_ptr<WebviewContainer>> WebviewContainer::Create(
    HWND parent, bool visible, std::function<void()> on_destroyed) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWebviewContainerClass;
  // A second registration fails harmlessly: the class is the same.
  RegisterClassExW(&window_class);

  auto container = std::make_unique<WebviewContainer>(Key(), std::move(on_destroyed));
  RECT client{};
  GetClientRect(parent, &client);
  DWORD style = WS_CHILD | WS_CLIPCHILDREN | (visible ? WS_VISIBLE : 0);
  HWND window =
      CreateWindowExW(0, kWebviewContainerClass, L"", style, 0, 0, client.right - client.left,
                      client.bottom - client.top, parent, nullptr, instance, container.get());
  if (!window) {
    return Fail("the web view's container window cannot be created: " +
                SystemErrorText(GetLastError()));
  }
  SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return container;
}

WebviewContainer::~WebviewContainer() {
  if (window_) {
    on_destroyed_ = nullptr;
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK WebviewContainer::Procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<WebviewContainer*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->window_ = window;
    self->tasks_ = std::make_shared<WebviewTaskQueue>(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WebviewContainer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, wparam, lparam);
  return self->Handle(message, wparam, lparam);
}

LRESULT WebviewContainer::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND window = window_;
  if (message == WebviewTaskQueue::WakeMessage()) {
    tasks_->RunPending();
    RedrawWindow(window, nullptr, nullptr, RDW_INTERNALPAINT);
    return 0;
  }
  switch (message) {
    case WM_SETFOCUS:
      // The browser's own window is the container's first child.
      if (HWND browser = GetWindow(window, GW_CHILD)) SetFocus(browser);
      return 0;
    case WM_DESTROY: {
      tasks_->Close();
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      window_ = nullptr;
      if (auto on_destroyed = std::move(on_destroyed_)) on_destroyed();
      return 0;
    }
    default: return DefWindowProcW(window, message, wparam, lparam);
  }
}

namespace {

constexpr UINT_PTR kParentHookId = 0x7057;  // any value unique among the parent's hooks

}  // namespace

ParentWindowHook::ParentWindowHook(HWND parent, OnMessage on_message)
    : parent_(parent), on_message_(std::move(on_message)) {
  hooked_ = SetWindowSubclass(parent_, Procedure, kParentHookId, reinterpret_cast<DWORD_PTR>(this));
}

void ParentWindowHook::Unhook() {
  if (hooked_) RemoveWindowSubclass(parent_, Procedure, kParentHookId);
  hooked_ = false;
}

LRESULT CALLBACK ParentWindowHook::Procedure(HWND window, UINT message, WPARAM wparam,
                                             LPARAM lparam, UINT_PTR, DWORD_PTR data) {
  reinterpret_cast<ParentWindowHook*>(data)->on_message_(message, wparam);
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace pavo::win32
