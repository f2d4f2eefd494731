#include "support/url/url.h"
#include "source_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace pavo {
namespace {

// The scheme written at the start of `text`, lowercased; empty when there is
// none. Kept independent of the parser so that a parser fault cannot move a
// case out of the set that must pass.
std::string LeadingScheme(std::string_view text) {
  std::string scheme;
  size_t i = 0;
  while (i < text.size() && static_cast<unsigned char>(text[i]) <= 0x20) ++i;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\t' || c == '\n' || c == '\r') continue;
    const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (alpha || (!scheme.empty() && other)) {
      scheme.push_back(static_cast<char>(alpha && c <= 'Z' ? c + 32 : c));
    } else {
      return c == ':' && !scheme.empty() ? scheme : std::string();
    }
  }
  return {};
}

bool MustPass(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "file" || scheme == "shell" ||
         scheme == "ipc" || scheme == "asset";
}

std::string HostWithPort(const Url& url) {
  std::string host(url.host());
  if (url.port()) host += ":" + std::to_string(*url.port());
  return host;
}

// Compares one case; returns an empty string when it passes, else why not.
std::string CheckCase(const nlohmann::json& c) {
  const std::string input = c.at("input").get<std::string>();
  const bool expect_failure = c.value("failure", false);
  std::optional<Result<Url>> base;
  if (!c.at("base").is_null()) base.emplace(Url::Parse(c.at("base").get<std::string>()));
  if (base && !base->ok()) return expect_failure ? "" : "base failed: " + base->error();
  const Result<Url> url = Url::Parse(input, base ? &base->value() : nullptr);
  if (expect_failure) return url.ok() ? "parsed as " + url->href() : "";
  if (!url.ok()) return "failed: " + url.error();

  std::string why;
  auto expect = [&](const char* field, std::string_view actual) {
    const std::string expected = c.at(field).get<std::string>();
    if (expected != actual) {
      why += std::string(field) + " \"" + std::string(actual) + "\" != \"" + expected + "\"; ";
    }
  };
  expect("href", url->href());
  expect("protocol", std::string(url->scheme()) + ":");
  expect("username", url->username());
  expect("password", url->password());
  expect("host", HostWithPort(*url));
  expect("hostname", url->host());
  expect("port", url->port() ? std::to_string(*url->port()) : "");
  expect("pathname", url->pathname());
  expect("search", url->search());
  expect("hash", url->hash());
  if (c.contains("origin")) expect("origin", url->origin());
  return why;
}

TEST(UrlConformance, WebPlatformTestCases) {
  const std::string path = TestDataPath("wpt/urltestdata.json");
  std::ifstream file(path);
  ASSERT_TRUE(file) << "conformance data not found at " << path;
  const nlohmann::json cases = nlohmann::json::parse(file);

  int total = 0;
  int passed = 0;
  int required_total = 0;
  int required_passed = 0;
  for (const nlohmann::json& c : cases) {
    if (c.is_string()) continue;  // a comment
    ++total;
    std::string scheme = LeadingScheme(c.at("input").get<std::string>());
    if (scheme.empty() && !c.at("base").is_null()) {
      scheme = LeadingScheme(c.at("base").get<std::string>());
    }
    const bool required = MustPass(scheme);
    required_total += required;
    const std::string why = CheckCase(c);
    if (why.empty()) {
      ++passed;
      required_passed += required;
    } else if (required) {
      ADD_FAILURE() << "input " << c.at("input").dump() << " base " << c.at("base").dump() << ": "
                    << why;
    }
  }
  std::cout << "URL conformance: " << passed << "/" << total << " passed (" << required_passed
            << "/" << required_total << " of http, https, file, shell, ipc, asset)\n";
  EXPECT_GT(total, 0);
}

struct ProductUrlCase {
  const char* input;
  bool ok;
  const char* scheme;
  const char* host;
  HostKind host_kind;
  std::optional<uint16_t> port;
  const char* pathname;
};

const ProductUrlCase kProductUrls[] = {
    {"http://shell.localhost/a/b?x=1#top", true, "http", "shell.localhost", HostKind::kDomain,
     std::nullopt, "/a/b"},
    {"https://shell.localhost:8443/", true, "https", "shell.localhost", HostKind::kDomain, 8443,
     "/"},
    {"https://shell.localhost:443/", true, "https", "shell.localhost", HostKind::kDomain,
     std::nullopt, "/"},
    {"shell://localhost/index.html", true, "shell", "localhost", HostKind::kOpaque, std::nullopt,
     "/index.html"},
    {"ipc://localhost/plugin%3Awindow%7Cset_title", true, "ipc", "localhost", HostKind::kOpaque,
     std::nullopt, "/plugin%3Awindow%7Cset_title"},
    {"null", false, "", "", HostKind::kNone, std::nullopt, ""},
    {"https://sub.shell.localhost", true, "https", "sub.shell.localhost", HostKind::kDomain,
     std::nullopt, "/"},
    {"HTTP://Shell.LOCALHOST./", true, "http", "shell.localhost.", HostKind::kDomain, std::nullopt,
     "/"},
    {"http://127.0.0.1:8123/", true, "http", "127.0.0.1", HostKind::kIpv4, 8123, "/"},
    {"http://0x7f.1/", true, "http", "127.0.0.1", HostKind::kIpv4, std::nullopt, "/"},
    {"http://[::1]/", true, "http", "[::1]", HostKind::kIpv6, std::nullopt, "/"},
    {"file:///C:/a/../../b", true, "file", "", HostKind::kEmpty, std::nullopt, "/C:/b"},
    {"mailto:someone@example.com", true, "mailto", "", HostKind::kNone, std::nullopt,
     "someone@example.com"},
    {"http://shell.localhost:65536/", false, "", "", HostKind::kNone, std::nullopt, ""},
    {"http://shell localhost/", false, "", "", HostKind::kNone, std::nullopt, ""},
};

TEST(UrlParse, ProductUrls) {
  for (const ProductUrlCase& c : kProductUrls) {
    SCOPED_TRACE(c.input);
    const Result<Url> url = Url::Parse(c.input);
    ASSERT_EQ(url.ok(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->host_kind(), c.host_kind);
    EXPECT_EQ(url->port(), c.port);
    EXPECT_EQ(url->pathname(), c.pathname);
  }
}

TEST(UrlParse, ComponentsAreViewsOfTheSerialisation) {
  const Result<Url> url = Url::Parse("  https://u:p@Shell.localhost:8443/a/./b/../c?q=1#f\n");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->href(), "https://u:p@shell.localhost:8443/a/c?q=1#f");
  EXPECT_EQ(url->username(), "u");
  EXPECT_EQ(url->password(), "p");
  EXPECT_EQ(url->search(), "?q=1");
  EXPECT_EQ(url->hash(), "#f");
  EXPECT_EQ(url->origin(), "https://shell.localhost:8443");
  EXPECT_TRUE(url->is_special());
  EXPECT_FALSE(url->has_opaque_path());

  // A copy must not keep pointing into the original's text.
  std::optional<Url> copy;
  {
    const Url original = *url;
    copy.emplace(original);
  }
  EXPECT_EQ(copy->pathname(), "/a/c");
}

TEST(UrlParse, RelativeReferencesResolveAgainstTheBase) {
  const Result<Url> base = Url::Parse("http://shell.localhost/dir/page.html?x#y");
  ASSERT_TRUE(base.ok());
  struct Case {
    const char* input;
    const char* href;
  };
  const Case kCases[] = {
      {"other.html", "http://shell.localhost/dir/other.html"},
      {"../up", "http://shell.localhost/up"},
      {"?q", "http://shell.localhost/dir/page.html?q"},
      {"#h", "http://shell.localhost/dir/page.html?x#h"},
      {"", "http://shell.localhost/dir/page.html?x"},
      {"//elsewhere/p", "http://elsewhere/p"},
      {"\\\\elsewhere\\p", "http://elsewhere/p"},
      {"https:x", "https://x/"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.input);
    const Result<Url> url = Url::Parse(c.input, &base.value());
    ASSERT_TRUE(url.ok()) << url.error();
    EXPECT_EQ(url->href(), c.href);
  }
}

TEST(UrlParse, OpaquePathsAcceptOnlyFragmentsAsRelativeReferences) {
  const Result<Url> base = Url::Parse("about:blank");
  ASSERT_TRUE(base.ok());
  EXPECT_TRUE(base->has_opaque_path());
  EXPECT_EQ(base->origin(), "null");
  EXPECT_FALSE(Url::Parse("x", &base.value()).ok());
  const Result<Url> with_fragment = Url::Parse("#top", &base.value());
  ASSERT_TRUE(with_fragment.ok());
  EXPECT_EQ(with_fragment->href(), "about:blank#top");
}

}  // namespace
}  // namespace pavo
