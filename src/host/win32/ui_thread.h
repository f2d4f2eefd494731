// The event loop's own hidden window. It never shows anything; it receives
// the work that other threads post to the UI thread, which then runs in the
// order it was posted, between the loop's other messages.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "host/win32/unique_handle.h"
#include "support/result.h"

namespace pavo::win32 {

class MessageWindow {
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit MessageWindow(Key) {}
  // On the UI thread.
  static Result<std::unique_ptr<MessageWindow>> Create();
  // Work posted but not yet run is dropped.
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // From any thread. A full message queue stops the process; after the
  // window is gone the task is dropped.
  void Post(std::function<void()> task) const;
  bool OnUiThread() const { return GetCurrentThreadId() == thread_id_; }
  HWND handle() const { return window_.get(); }

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  UniqueWindow window_;
  DWORD thread_id_ = 0;
};

}  // namespace pavo::win32
