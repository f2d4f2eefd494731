#include "host/win32/webview_browser_arguments.h"

#include "support/url/url.h"

namespace pavo::win32 {
namespace {

Result<std::string> ProxyArgument(const std::string& proxy_url) {
  PAVO_ASSIGN_OR_RETURN_WITH(ErrorPrefix("invalid proxy URL `" + proxy_url + "`: "), const Url url,
                             Url::Parse(proxy_url));
  const std::string scheme(url.scheme());
  if (scheme != "http" && scheme != "socks5") {
    return Fail("the proxy URL `" + proxy_url + "` is neither an http nor a socks5 URL");
  }
  const std::string host(url.host());
  if (host.empty()) return Fail("the proxy URL `" + proxy_url + "` has no host");
  // The URL parser drops a scheme's default port, so it is put back here.
  const std::uint16_t port = url.port().value_or(scheme == "http" ? 80 : 1080);
  return " --proxy-server=" + scheme + "://" + host + ":" + std::to_string(port);
}

}  // namespace

Result<std::string> BrowserArguments(const WindowSettings& settings) {
  if (settings.additional_browser_args) return *settings.additional_browser_args;
  std::string arguments = kDisabledFeaturesArgument;
  // Media may always play without a user gesture in this host.
  arguments += kAutoplayArgument;
  if (settings.proxy_url) {
    PAVO_ASSIGN_OR_RETURN(const std::string proxy, ProxyArgument(*settings.proxy_url));
    arguments += proxy;
  }
  return arguments;
}

}  // namespace pavo::win32
