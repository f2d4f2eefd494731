// The Windows composition of the host: the window host, whose windows the
// WebView2 web view host fills.
#include "host/win32/host.h"
#include "host/win32/webview_host_factory.h"

namespace pavo {

Result<std::unique_ptr<Host>> CreatePlatformHost() {
  auto host = win32::Win32Host::Create(std::make_unique<win32::WebviewHostFactory>());
  if (!host) return Fail(host.error());
  return std::unique_ptr<Host>(std::move(host.value()));
}

}  // namespace pavo
