// The Windows composition of the host: the window host, whose windows the
// WebView2 web view host fills.
#include "host/win32/host.h"
#include "host/win32/webview_host_factory.h"

namespace pavo {

Result<std::unique_ptr<Host>> CreatePlatformHost() {
  return win32::Win32Host::Create(std::make_unique<win32::WebviewHostFactory>())
      .transform([](auto host) { return std::unique_ptr<Host>(std::move(host)); });
}

}  // namespace pavo
