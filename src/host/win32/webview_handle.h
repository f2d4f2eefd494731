// The bridge's view of one Windows web view: the shared half (labels, the
// address of its top-level document, detachment) and script evaluation,
// which may be asked from any thread and runs on the UI thread in the order
// asked.
#pragma once

#include <memory>
#include <string>

#include "bridge/document_handle.h"
#include "host/win32/ui_thread.h"

namespace pavo::win32 {

// Runs scripts in the web view; lives on the UI thread.
class ScriptSink {
 public:
  virtual ~ScriptSink() = default;
  virtual void Evaluate(const std::string& script) = 0;
};

class Win32WebviewHandle final : public DocumentHandle,
                                 public std::enable_shared_from_this<Win32WebviewHandle> {
 public:
  Win32WebviewHandle(std::string label, std::string window_label,
                     std::shared_ptr<WebviewTaskQueue> tasks, std::weak_ptr<ScriptSink> sink)
      : DocumentHandle(std::move(label), std::move(window_label)),
        tasks_(std::move(tasks)),
        sink_(std::move(sink)) {}

  void EvaluateScript(std::string script) override;

 private:
  const std::shared_ptr<WebviewTaskQueue> tasks_;
  const std::weak_ptr<ScriptSink> sink_;
};

}  // namespace pavo::win32
