// Re-creation: the browser process is gone, and with it the controller and
// the web view; the web view is made again in the same container.
#include <cstdio>

#include "bridge/webview_registry.h"
#include "host/win32/webview_state.h"

namespace pavo::win32 {

void Win32Webview::State::Recreate(std::string url, bool error_page) {
  if (!container_ || !container_->handle()) return;  // the page closed its web view meanwhile
  if (handle_) handle_->Detach();
  ReleaseRuntime();
  environment_.Reset();
  schemes_.reset();
  resume_ = ResumeTarget{std::move(url), error_page};
  // Everything the first creation did, in the same order, in the same
  // container. A failure leaves the window empty but the program running.
  if (auto created = Create(); !created) {
    std::fprintf(stderr, "web engine failure: could not create the web view again: %s\n",
                 created.error().c_str());
    std::fflush(stderr);
  }
}

}  // namespace pavo::win32
