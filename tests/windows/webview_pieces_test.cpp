// The web view host's pure pieces: browser arguments, protocol URLs,
// response headers and the missing-runtime text.
#include <gtest/gtest.h>

#include <array>

#include "bridge/page_scripts.h"
#include "host/win32/scheme_bridge.h"
#include "host/win32/webview.h"
#include "host/win32/webview_browser_arguments.h"
#include "host/win32/webview_missing_runtime.h"
#include "support/os/windows/wide_text.h"

namespace pavo::win32 {
namespace {

// The host's own protocol table, so that the matching tests follow it when it changes.
constexpr auto kProtocols = kWebviewProtocols;

TEST(BrowserArgumentsTest, FollowTheWindowsSettings) {
  struct Case {
    const char* name;
    // An empty optional means that the setting was not given, which differs from one given as an
    // empty text.
    std::optional<std::string> additional;
    std::optional<std::string> proxy;
    std::string expected;
  };
  const std::string fixed =
      "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
      "--autoplay-policy=no-user-gesture-required";
  const Case cases[] = {
      {"defaults", std::nullopt, std::nullopt, fixed},
      {"own text replaces everything", "any text", "http://proxy.test:3128", "any text"},
      {"http proxy", std::nullopt, "http://proxy.test:3128",
       fixed + " --proxy-server=http://proxy.test:3128"},
      {"socks5 proxy", std::nullopt, "socks5://10.0.0.1:1080",
       fixed + " --proxy-server=socks5://10.0.0.1:1080"},
      {"http proxy on its default port", std::nullopt, "http://proxy.test",
       fixed + " --proxy-server=http://proxy.test:80"},
  };
  // 63 characters of the first switch with its separating space, and 42 of the second. A space
  // lost where the two literals meet would join the switches into one.
  EXPECT_EQ(fixed.size(), 105u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowSettings settings;
    settings.additional_browser_args = c.additional;
    settings.proxy_url = c.proxy;
    auto arguments = BrowserArguments(settings);
    // Must stop here on failure, since there is no value to read in a failed result.
    ASSERT_TRUE(arguments.ok()) << arguments.error();
    EXPECT_EQ(arguments.value(), c.expected);
  }
}

// A proxy that cannot be used fails the whole call. Leaving out the switch instead would load
// pages without the proxy that was asked for.
TEST(BrowserArgumentsTest, RefuseOtherProxySchemes) {
  for (const char* proxy : {"https://proxy.test:443", "ftp://proxy.test", "not a url"}) {
    SCOPED_TRACE(proxy);
    WindowSettings settings;
    settings.proxy_url = proxy;
    EXPECT_FALSE(BrowserArguments(settings).ok());
  }
}

// The web view sees a custom protocol as an ordinary URL whose host begins with the protocol's
// name. The star in the filter stands for the rest of the host and the path.
TEST(ProtocolUrlsTest, FiltersAndMatches) {
  EXPECT_EQ(ProtocolFilter("http", "ipc"), "http://ipc.*");
  EXPECT_EQ(ProtocolFilter("https", "shell"), "https://shell.*");
  struct Case {
    const char* url;
    std::string_view scheme;
    std::optional<std::string_view> expected;
  };
  // The rows pin three rules: what follows the name is free, so shell.example matches like
  // shell.localhost; the URL's scheme must be the given one; and the name must end at a dot, so
  // shellx is not shell.
  const Case cases[] = {
      {"http://ipc.localhost/plugin%3Awindow%7Cset_title", "http", kInvokeProtocol},
      {"http://shell.localhost/", "http", kLocalAssetProtocol},
      {"http://shell.example/x", "http", kLocalAssetProtocol},
      {"https://shell.localhost/", "http", std::nullopt},
      {"http://shellx.localhost/", "http", std::nullopt},
      {"https://app.pavo.example/", "https", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(MatchProtocol(c.url, c.scheme, kProtocols), c.expected);
  }
}

TEST(ProtocolUrlsTest, RewritesBothWays) {
  EXPECT_EQ(ToProtocolForm("http://shell.localhost/a/b?x=1", "http", "shell"),
            "shell://localhost/a/b?x=1");
  EXPECT_EQ(ToProtocolForm("http://ipc.localhost/cmd?u=http://ipc.x", "http", "ipc"),
            "ipc://localhost/cmd?u=ipc://x");
  // This direction takes the whole table, because the protocol has to be found from the URL. An
  // address that belongs to none of them comes back unchanged.
  EXPECT_EQ(ToWebviewForm("shell://localhost/page", "http", kProtocols),
            "http://shell.localhost/page");
  EXPECT_EQ(ToWebviewForm("https://app.pavo.example/", "http", kProtocols),
            "https://app.pavo.example/");
}

// Headers keep the order they were appended in and are joined by CRLF with none after the last, so
// no headers give an empty text.
TEST(ResourceBridgeTest, HeaderTextAndReasons) {
  HttpHeaders headers;
  headers.Append("Content-Type", "text/plain");
  headers.Append("Access-Control-Allow-Origin", "*");
  EXPECT_EQ(ResponseHeaderText(headers),
            "Content-Type: text/plain\r\nAccess-Control-Allow-Origin: *");
  EXPECT_EQ(ResponseHeaderText(HttpHeaders{}), "");
  // WebView2 takes the reason phrase as a separate argument when a response is made, so the host
  // has to supply the words for its status codes.
  EXPECT_EQ(ReasonPhrase(200), "OK");
  EXPECT_EQ(ReasonPhrase(400), "Bad Request");
  EXPECT_EQ(ReasonPhrase(405), "Method Not Allowed");
  EXPECT_EQ(ReasonPhrase(500), "Internal Server Error");
}

// The address occurs twice, as the link's target and as its visible text, and the two must change
// together. The closing line break belongs to the text too.
TEST(MissingRuntimeTest, TextIsExact) {
  const std::string text = Narrow(MissingRuntimeText());
  EXPECT_EQ(text,
            "Could not find the WebView2 Runtime.\n\nMake sure it is installed or download it from "
            "<A href=\"https://developer.microsoft.com/en-us/microsoft-edge/webview2/\">"
            "https://developer.microsoft.com/en-us/microsoft-edge/webview2/</A>\n\n"
            "You may have it installed on another user account, but it is not available for this "
            "one.\n");
}

TEST(MessageChannelScriptTest, PostsThroughTheRuntimesChannel) {
  // The same template as on the other host, with this runtime's function.
  const std::string script = MessageChannelScript(kPostFunction);
  EXPECT_NE(script.find("Object.defineProperty(window, 'ipc'"), std::string::npos);
  EXPECT_NE(script.find("window.chrome.webview.postMessage(message)"), std::string::npos);
  // A placeholder left in the template would reach the page as an undefined name and break the
  // script when it runs.
  EXPECT_EQ(script.find("__RAW_"), std::string::npos);
}

}  // namespace
}  // namespace pavo::win32
