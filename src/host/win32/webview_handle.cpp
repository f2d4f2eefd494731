#include "host/win32/webview_handle.h"

#include <functional>

namespace pavo::win32 {

void Win32WebviewHandle::EvaluateScript(std::string script) {
  // Once the web view is gone the queue refuses the task and the script is
  // dropped, like an answer for a closed page. A handle let go of stands for
  // no document any more.
  tasks_->Post([weak = weak_from_this(), script = std::move(script)] {
    auto self = weak.lock();
    if (!self || self->detached()) return;
    if (auto alive = self->sink_.lock()) alive->Evaluate(script);
  });
}

}  // namespace pavo::win32
