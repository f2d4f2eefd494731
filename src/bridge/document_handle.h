// The half of a web view's handle that every host shares: its labels, the
// address of its top-level document and whether it was detached. A host's
// handle adds how scripts reach its engine.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <utility>

#include "bridge/webview_handle.h"

namespace pavo {

class DocumentHandle : public WebviewHandle {
 public:
  DocumentHandle(std::string label, std::string window_label)
      : label_(std::move(label)), window_label_(std::move(window_label)) {}

  const std::string& label() const final { return label_; }
  const std::string& window_label() const final { return window_label_; }
  std::string current_url() const final;
  // UI thread, as the web view reports navigations.
  void SetCurrentUrl(std::string url);

  // UI thread: the web view is gone, or shows another document; scripts for
  // this handle are dropped from now on, queued ones included. A host that
  // queues scripts of its own drops them too.
  virtual void Detach();
  // Any thread.
  bool detached() const { return detached_.load(); }

 private:
  const std::string label_;
  const std::string window_label_;
  std::atomic<bool> detached_{false};
  mutable std::mutex mutex_;
  std::string current_url_;  // guarded by mutex_
};

}  // namespace pavo
