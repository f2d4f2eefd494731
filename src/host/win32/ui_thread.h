// Hands work to the UI thread, the only one that touches windows and web
// views: the event loop's message window for the host, and a queue per web
// view that its container window runs.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "host/win32/unique_handle.h"
#include "support/result.h"

namespace pavo::win32 {

// The event loop's own hidden window. It never shows anything; it receives
// the work that other threads post to the UI thread, which then runs in the
// order it was posted, between the loop's other messages.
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

// Work for a web view from any thread, run on the UI thread by its container
// window: tasks are queued under a lock and the window is woken with a
// registered private message.
class WebviewTaskQueue {
 public:
  // The message the container handles by calling RunPending.
  static UINT WakeMessage();

  explicit WebviewTaskQueue(HWND window) : window_(window) {}

  // Queues `task` unless the queue is closed; returns false (leaving `task`
  // untouched) when it is.
  bool Post(std::function<void()>& task);
  bool Post(std::function<void()>&& task) { return Post(task); }

  // UI thread: runs the tasks queued so far, in order.
  void RunPending();
  // UI thread: later posts are refused and queued tasks are dropped.
  void Close();

  DWORD ui_thread() const { return ui_thread_; }

 private:
  const HWND window_;
  const DWORD ui_thread_ = GetCurrentThreadId();
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;  // guarded by mutex_
  bool closed_ = false;                      // guarded by mutex_
};

}  // namespace pavo::win32
