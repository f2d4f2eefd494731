#include "bridge/webview_start_url.h"

#include <gtest/gtest.h>

namespace pavo {
namespace {

TEST(WebviewStartUrl, InTheFormOfEachAddressing) {
  constexpr auto kScheme = ProtocolAddressing::kSchemeWithLocalhost;
  constexpr auto kSubdomain = ProtocolAddressing::kSubdomainOfLocalhost;
  using Kind = WindowUrl::Kind;
  struct Case {
    WindowUrl url;
    ProtocolAddressing addressing;
    const char* scheme;
    const char* expected;
  };
  const Case cases[] = {
      // The origin's root stands for index.html, with or without a slash.
      {{Kind::kApplicationPath, "index.html"}, kScheme, "http", "shell://localhost/"},
      {{Kind::kApplicationPath, "/index.html"}, kSubdomain, "https", "https://shell.localhost/"},
      {{Kind::kApplicationPath, "/a/b.html?x=1"},
       kScheme,
       "https",
       "shell://localhost/a/b.html?x=1"},
      {{Kind::kApplicationPath, "a/b.html"}, kSubdomain, "http", "http://shell.localhost/a/b.html"},
      {{Kind::kApplicationPath, ""}, kScheme, "http", "shell://localhost/"},
      // External URLs stay, except one of the application's protocols where
      // the web view reaches it as a host.
      {{Kind::kExternal, "https://app.pavo.example/"},
       kScheme,
       "http",
       "https://app.pavo.example/"},
      {{Kind::kExternal, "https://app.pavo.example/"},
       kSubdomain,
       "http",
       "https://app.pavo.example/"},
      {{Kind::kExternal, "shell://localhost/x"}, kSubdomain, "https", "https://shell.localhost/x"},
      {{Kind::kExternal, "shell://localhost/x"}, kScheme, "https", "shell://localhost/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartUrl(c.url, c.addressing, c.scheme), c.expected) << c.url.value;
  }
}

}  // namespace
}  // namespace pavo
