// The bridge's view of one Windows web view: its labels, the address of its
// top-level document and script evaluation, which may be asked from any
// thread and runs on the UI thread in the order asked.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "bridge/webview_handle.h"
#include "host/win32/ui_thread.h"

namespace pavo::win32 {

// Runs scripts in the web view; lives on the UI thread.
class ScriptSink {
 public:
  virtual ~ScriptSink() = default;
  virtual void Evaluate(const std::string& script) = 0;
};

class Win32WebviewHandle final : public WebviewHandle {
 public:
  Win32WebviewHandle(std::string label, std::string window_label,
                     std::shared_ptr<WebviewTaskQueue> tasks, std::weak_ptr<ScriptSink> sink)
      : label_(std::move(label)),
        window_label_(std::move(window_label)),
        tasks_(std::move(tasks)),
        sink_(std::move(sink)) {}

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return window_label_; }
  std::string current_url() const override;
  void EvaluateScript(std::string script) override;

  // UI thread, as the web view reports navigations.
  void SetCurrentUrl(std::string url);
  // The document is gone (its process ended): scripts for it are dropped
  // from now on, queued ones included.
  void Detach();

 private:
  const std::string label_;
  const std::string window_label_;
  const std::shared_ptr<WebviewTaskQueue> tasks_;
  const std::weak_ptr<ScriptSink> sink_;
  const std::shared_ptr<std::atomic<bool>> detached_ = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex mutex_;
  std::string current_url_;  // guarded by mutex_
};

}  // namespace pavo::win32
