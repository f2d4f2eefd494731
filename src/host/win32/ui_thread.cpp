#include "host/win32/ui_thread.h"

#include "support/fatal.h"
#include "support/os/windows/error_text.h"

namespace pavo::win32 {
namespace {

constexpr wchar_t kClassName[] = L"Pavo Message Window";
// Private to this class: LPARAM owns a std::function<void()>.
constexpr UINT kRunTask = WM_APP + 1;

using Task = std::function<void()>;

}  // namespace

Result<std::unique_ptr<MessageWindow>> MessageWindow::Create() {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = Procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = kClassName;
  if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Fail("cannot register the event loop's window class: " +
                SystemErrorText(GetLastError()));
  }
  auto self = std::make_unique<MessageWindow>(Key{});
  self->thread_id_ = GetCurrentThreadId();
  self->window_.reset(
      CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                      kClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr));
  if (!self->window_) {
    return Fail("cannot create the event loop's window: " + SystemErrorText(GetLastError()));
  }
  // Layered and without attributes, it stays invisible although "visible".
  SetWindowLongPtrW(self->window_.get(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
  return self;
}

MessageWindow::~MessageWindow() {
  MSG message;
  while (PeekMessageW(&message, window_.get(), kRunTask, kRunTask, PM_REMOVE)) {
    std::unique_ptr<Task>(reinterpret_cast<Task*>(message.lParam));
  }
}

void MessageWindow::Post(std::function<void()> task) const {
  auto owned = std::make_unique<Task>(std::move(task));
  if (PostMessageW(window_.get(), kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) {
    owned.release();  // the message owns it now
    return;
  }
  DWORD error = GetLastError();
  if (error == ERROR_NOT_ENOUGH_QUOTA) {
    Fatal("failed to post a message to the event loop: " + SystemErrorText(error));
  }
}

LRESULT CALLBACK MessageWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kRunTask) {
    std::unique_ptr<Task> task(reinterpret_cast<Task*>(lparam));
    (*task)();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}
UINT WebviewTaskQueue::WakeMessage() {
  static const UINT message = RegisterWindowMessageW(L"PavoWebviewTask");
  return message;
}

bool WebviewTaskQueue::Post(std::function<void()>& task) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    tasks_.push_back(std::move(task));
  }
  if (!PostMessageW(window_, WakeMessage(), 0, 0)) {
    Fatal("cannot post to the web view's window: its message queue is full");
  }
  return true;
}

void WebviewTaskQueue::RunPending() {
  std::deque<std::function<void()>> ready;
  {
    std::lock_guard lock(mutex_);
    ready.swap(tasks_);
  }
  for (auto& task : ready) task();
}

void WebviewTaskQueue::Close() {
  std::deque<std::function<void()>> dropped;
  std::lock_guard lock(mutex_);
  closed_ = true;
  dropped.swap(tasks_);
}

}  // namespace pavo::win32
