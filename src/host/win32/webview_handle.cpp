#include "host/win32/webview_handle.h"

#include <functional>

namespace pavo::win32 {

std::string Win32WebviewHandle::current_url() const {
  std::lock_guard lock(mutex_);
  return current_url_;
}

void Win32WebviewHandle::SetCurrentUrl(std::string url) {
  std::lock_guard lock(mutex_);
  current_url_ = std::move(url);
}

void Win32WebviewHandle::EvaluateScript(std::string script) {
  // Once the web view is gone the queue refuses the task and the script is
  // dropped, like an answer for a closed page.
  tasks_->Post([sink = sink_, detached = detached_, script = std::move(script)] {
    if (detached->load()) return;
    if (auto alive = sink.lock()) alive->Evaluate(script);
  });
}

void Win32WebviewHandle::Detach() { detached_->store(true); }

}  // namespace pavo::win32
