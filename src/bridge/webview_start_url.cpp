#include "bridge/webview_start_url.h"

#include "bridge/webview_protocols.h"

namespace pavo {

std::string StartUrl(const WindowUrl& url, ProtocolAddressing addressing, std::string_view scheme) {
  const bool subdomain = addressing == ProtocolAddressing::kSubdomainOfLocalhost;
  if (url.kind == WindowUrl::Kind::kExternal) {
    return subdomain ? ToWebviewForm(url.value, scheme, kWebviewProtocols) : url.value;
  }
  std::string local =
      subdomain ? std::string(scheme) + "://" + std::string(kLocalAssetProtocol) + ".localhost/"
                : std::string(kLocalAssetProtocol) + "://localhost/";
  std::string_view path = url.value;
  if (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path != "index.html") local += path;
  return local;
}

Result<WebviewOrigin> StartOrigin(const std::string& start_url, std::string_view scheme) {
  PAVO_ASSIGN_OR_RETURN_WITH(
      [&](const std::string& reason) { return "invalid start URL `" + start_url + "`: " + reason; },
      const Url start, Url::Parse(start_url));
  return WebviewOrigin::FromStartUrl(start, scheme);
}

}  // namespace pavo
