/*
 * Feeds scripts from any thread to a web view on the UI thread. EvaluateScript queues under the
 * mutex, PostRun posts a single drain, and RunQueued takes the whole queue and evaluates it. While
 * a load is pending scripts only collect, until SetLoadPending(false) posts the drain or Detach
 * clears them.
 */
#include "host/gtk/webview_handle.h"

#include <utility>

#include "host/gtk/ui_thread.h"

namespace pavo::gtk {

GtkWebviewHandle::GtkWebviewHandle(std::string label, std::string window_label, WebKitWebView* view)
    : DocumentHandle(std::move(label), std::move(window_label)), view_(view) {}

void GtkWebviewHandle::EvaluateScript(std::string script) {
  std::lock_guard lock(mutex_);
  if (detached()) return;
  queued_bytes_ += script.size();
  queue_.push_back(std::move(script));
  if (load_pending_) {
    // A lone script above kMaxWaitingBytes is dropped too; the loop then ends with an empty queue
    // and zero bytes.
    while (queue_.size() > kMaxWaitingScripts || queued_bytes_ > kMaxWaitingBytes) {
      queued_bytes_ -= queue_.front().size();
      queue_.pop_front();
    }
    return;
  }
  PostRun();
}

void GtkWebviewHandle::SetLoadPending(bool pending) {
  std::lock_guard lock(mutex_);
  load_pending_ = pending;
  if (!pending && !queue_.empty()) PostRun();
}

bool GtkWebviewHandle::load_pending() const {
  std::lock_guard lock(mutex_);
  return load_pending_;
}

void GtkWebviewHandle::PostRun() {
  // One posted run drains everything queued until it runs, so scripts
  // keep their order whichever threads they come from.
  if (run_posted_) return;
  run_posted_ = true;
  PostToUiThread([self = shared_from_this()] { self->RunQueued(); });
}

void GtkWebviewHandle::RunQueued() {
  std::deque<std::string> scripts;
  {
    std::lock_guard lock(mutex_);
    run_posted_ = false;
    // A load that started after the run was posted holds the scripts.
    if (load_pending_) return;
    // Swapped out so evaluation runs without the mutex, leaving other threads free to queue.
    scripts.swap(queue_);
    queued_bytes_ = 0;
  }
  if (!view_) return;
  for (const std::string& script : scripts) {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
  }
}

void GtkWebviewHandle::Detach() {
  // A run already posted then finds no view and evaluates nothing.
  view_ = nullptr;
  DocumentHandle::Detach();
  std::lock_guard lock(mutex_);
  queue_.clear();
  queued_bytes_ = 0;
}

}  // namespace pavo::gtk
