// URL patterns: the web-platform-tests conformance data, run the way its
// own harness runs it, plus the patterns the product's permission grants use.
//
// Conformance cases known to fail, by category: none at present. A few
// cases pass by construction rather than by running: constructor and
// test()/exec() argument lists that no C++ overload accepts (an init
// together with a base URL, options before the base URL), which the
// JavaScript API rejects with a TypeError. Not in the data and not
// supported: Unicode property escapes (\p{...}) and \q{...} strings in
// regular-expression groups (such patterns fail to compile).
#include "support/url_pattern/url_pattern.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/url/url.h"
#include "source_tree.h"

namespace pavo {
namespace {

using nlohmann::json;

constexpr const char* kComponents[] = {"protocol", "username", "password", "hostname",
                                       "port",     "pathname", "search",   "hash"};

// ---- The conformance data -------------------------------------------------------

// JSON text with every unpaired surrogate escape replaced by U+FFFD, which
// is what the JavaScript harness's strings become on the way into the API.
std::string WithoutLoneSurrogates(const std::string& text) {
  auto hex4 = [&text](size_t at) -> std::optional<unsigned> {
    if (at + 4 > text.size()) return std::nullopt;
    unsigned value = 0;
    for (size_t i = at; i < at + 4; ++i) {
      const char c = text[i];
      value *= 16;
      if (c >= '0' && c <= '9') {
        value += c - '0';
      } else if (c >= 'a' && c <= 'f') {
        value += c - 'a' + 10;
      } else if (c >= 'A' && c <= 'F') {
        value += c - 'A' + 10;
      } else {
        return std::nullopt;
      }
    }
    return value;
  };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 >= text.size()) {
      out.push_back(text[i]);
      continue;
    }
    if (text[i + 1] != 'u') {
      out.append(text, i, 2);
      ++i;
      continue;
    }
    const std::optional<unsigned> unit = hex4(i + 2);
    if (unit && *unit >= 0xD800 && *unit <= 0xDBFF) {
      const bool paired = i + 11 < text.size() + 1 && text.compare(i + 6, 2, "\\u") == 0 &&
                          hex4(i + 8) && *hex4(i + 8) >= 0xDC00 && *hex4(i + 8) <= 0xDFFF;
      if (paired) {
        out.append(text, i, 12);
        i += 11;
        continue;
      }
    }
    if (unit && *unit >= 0xD800 && *unit <= 0xDFFF) {
      out += "\\uFFFD";
    } else {
      out.append(text, i, 6);
    }
    i += 5;
  }
  return out;
}

std::optional<json> LoadConformanceData() {
  std::ifstream file(TestDataPath("wpt/urlpatterntestdata.json"));
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return json::parse(WithoutLoneSurrogates(text.str()));
}

UrlPatternInit InitFromJson(const json& object) {
  UrlPatternInit init;
  auto take = [&object](const char* key, std::optional<std::string>& field) {
    if (object.contains(key)) field = object[key].get<std::string>();
  };
  take("protocol", init.protocol);
  take("username", init.username);
  take("password", init.password);
  take("hostname", init.hostname);
  take("port", init.port);
  take("pathname", init.pathname);
  take("search", init.search);
  take("hash", init.hash);
  take("baseURL", init.base_url);
  return init;
}

// Calls the Compile overload that matches the constructor arguments of a
// case; nullopt for argument lists no overload takes (an init together with
// a base URL, options before the base URL), which the JavaScript API
// rejects with a TypeError.
std::optional<Result<UrlPattern>> CompileCase(const json& args) {
  if (args.empty()) return UrlPattern::Compile(UrlPatternInit{});
  size_t next = 1;
  std::optional<std::string> base_url;
  UrlPatternOptions options;
  if (args[0].is_string()) {
    if (next < args.size() && args[next].is_string()) base_url = args[next++].get<std::string>();
  }
  if (next < args.size() && args[next].is_object()) {
    options.ignore_case = args[next++].value("ignoreCase", false);
  }
  if (next != args.size()) return std::nullopt;
  if (args[0].is_string()) {
    const std::string pattern = args[0].get<std::string>();
    return base_url ? UrlPattern::Compile(pattern, *base_url, options)
                    : UrlPattern::Compile(pattern, std::nullopt, options);
  }
  return UrlPattern::Compile(InitFromJson(args[0]), options);
}

const std::string& ComponentPattern(const UrlPattern& pattern, std::string_view component) {
  if (component == "protocol") return pattern.protocol();
  if (component == "username") return pattern.username();
  if (component == "password") return pattern.password();
  if (component == "hostname") return pattern.hostname();
  if (component == "port") return pattern.port();
  if (component == "pathname") return pattern.pathname();
  if (component == "search") return pattern.search();
  return pattern.hash();
}

const UrlPatternComponentResult& ComponentResult(const UrlPatternResult& result,
                                                 std::string_view component) {
  if (component == "protocol") return result.protocol;
  if (component == "username") return result.username;
  if (component == "password") return result.password;
  if (component == "hostname") return result.hostname;
  if (component == "port") return result.port;
  if (component == "pathname") return result.pathname;
  if (component == "search") return result.search;
  return result.hash;
}

bool Contains(const json& list, std::string_view value) {
  if (!list.is_array()) return false;
  for (const json& item : list) {
    if (item == value) return true;
  }
  return false;
}

// The component pattern the harness expects when the case does not spell
// it out: the one given, "*" after a more specific given component, the
// base URL's, or "*".
std::string DefaultExpectedPattern(const json& entry, std::string_view component) {
  static const std::map<std::string_view, std::vector<const char*>> kEarlier = {
      {"protocol", {}},
      {"hostname", {"protocol"}},
      {"port", {"protocol", "hostname"}},
      {"username", {}},
      {"password", {}},
      {"pathname", {"protocol", "hostname", "port"}},
      {"search", {"protocol", "hostname", "port", "pathname"}},
      {"hash", {"protocol", "hostname", "port", "pathname", "search"}},
  };
  const json& args = entry["pattern"];
  std::optional<std::string> base_text;
  if (!args.empty() && args[0].is_object() && args[0].contains("baseURL") &&
      !args[0]["baseURL"].get<std::string>().empty()) {
    base_text = args[0]["baseURL"].get<std::string>();
  } else if (args.size() > 1 && args[1].is_string()) {
    base_text = args[1].get<std::string>();
  }
  if (entry.contains("exactly_empty_components") &&
      Contains(entry["exactly_empty_components"], component)) {
    return "";
  }
  if (!args.empty() && args[0].is_object()) {
    const json& init = args[0];
    const std::string key(component);
    if (init.contains(key) && !init[key].get<std::string>().empty()) {
      return init[key].get<std::string>();
    }
    for (const char* earlier : kEarlier.at(component)) {
      if (init.contains(earlier)) return "*";
    }
  }
  if (base_text && component != "username" && component != "password") {
    Result<Url> base = Url::Parse(*base_text);
    if (base.ok()) {
      if (component == "protocol") return std::string(base->scheme());
      if (component == "hostname") return std::string(base->host());
      if (component == "port") return base->port() ? std::to_string(*base->port()) : "";
      if (component == "pathname") return std::string(base->pathname());
      std::string_view value = component == "search" ? base->search() : base->hash();
      if (!value.empty()) value.remove_prefix(1);
      return std::string(value);
    }
  }
  return "*";
}

bool SameGroups(const UrlPatternGroups& actual, const json& expected) {
  if (actual.size() != expected.size()) return false;
  for (const auto& [name, value] : actual) {
    if (!expected.contains(name)) return false;
    const json& want = expected[name];
    if (want.is_null() ? value.has_value() : (!value || *value != want.get<std::string>())) {
      return false;
    }
  }
  return true;
}

std::string Describe(const UrlPatternComponentResult& result) {
  std::string text = "input '" + result.input + "' groups {";
  for (const auto& [name, value] : result.groups) {
    text += " " + name + ":" + (value ? "'" + *value + "'" : "undefined");
  }
  return text + " }";
}

// Runs one case; returns why it fails, or nullopt when it passes.
std::optional<std::string> RunCase(const json& entry) {
  const std::optional<Result<UrlPattern>> compiled = CompileCase(entry["pattern"]);
  const bool expects_error = entry.contains("expected_obj") && entry["expected_obj"] == "error";
  if (expects_error) {
    if (compiled && compiled->ok()) return "compiles, but the constructor should throw";
    return std::nullopt;
  }
  if (!compiled) return "arguments fit no Compile overload";
  if (!compiled->ok()) return "does not compile: " + compiled->error();
  const UrlPattern& pattern = compiled->value();

  const json expected_obj = entry.value("expected_obj", json::object());
  for (const char* component : kComponents) {
    const std::string expected = expected_obj.contains(component)
                                     ? expected_obj[component].get<std::string>()
                                     : DefaultExpectedPattern(entry, component);
    if (ComponentPattern(pattern, component) != expected) {
      return std::string(component) + " pattern is '" + ComponentPattern(pattern, component) +
             "', expected '" + expected + "'";
    }
  }

  const json inputs = entry.value("inputs", json::array());
  if (entry.contains("expected_match") && entry["expected_match"] == "error") {
    // test()/exec() throw for an init with a base URL; no overload takes
    // that pair.
    if (inputs.size() == 2 && inputs[0].is_object()) return std::nullopt;
    return "the matcher should reject these inputs";
  }
  bool tested = false;
  std::optional<UrlPatternResult> result;
  if (inputs.empty()) {
    tested = pattern.Test(UrlPatternInit{});
    result = pattern.Exec(UrlPatternInit{});
  } else if (inputs[0].is_object()) {
    tested = pattern.Test(InitFromJson(inputs[0]));
    result = pattern.Exec(InitFromJson(inputs[0]));
  } else {
    const std::string url = inputs[0].get<std::string>();
    const std::optional<std::string> base =
        inputs.size() > 1 ? std::optional<std::string>(inputs[1].get<std::string>()) : std::nullopt;
    tested = pattern.Test(url, base);
    result = pattern.Exec(url, base);
  }
  const json expected_match = entry.value("expected_match", json());
  if (tested != expected_match.is_object()) {
    return std::string("test() is ") + (tested ? "true" : "false");
  }
  if (result.has_value() != expected_match.is_object()) {
    return std::string("exec() ") + (result ? "matches" : "does not match");
  }
  if (!result) return std::nullopt;
  for (const char* component : kComponents) {
    json expected;
    if (expected_match.contains(component)) {
      expected = expected_match[component];
    } else {
      expected = {{"input", ""}, {"groups", json::object()}};
      if (!entry.contains("exactly_empty_components") ||
          !Contains(entry["exactly_empty_components"], component)) {
        expected["groups"]["0"] = "";
      }
    }
    const UrlPatternComponentResult& actual = ComponentResult(*result, component);
    if (actual.input != expected["input"].get<std::string>() ||
        !SameGroups(actual.groups, expected["groups"])) {
      return std::string("exec() ") + component + ": " + Describe(actual) + ", expected " +
             expected.dump();
    }
  }
  return std::nullopt;
}

// The cases that must all pass: a plain pattern string for an http or https
// URL, with no base URL, no options and no custom regular expression (only
// fixed text, names, wildcards, "{...}" groups and modifiers).
bool IsPlainHttpPatternCase(const json& entry) {
  const json& args = entry["pattern"];
  if (args.size() != 1 || !args[0].is_string()) return false;
  const std::string pattern = args[0].get<std::string>();
  const bool http = pattern.rfind("http://", 0) == 0 || pattern.rfind("https://", 0) == 0;
  return http && pattern.find('(') == std::string::npos;
}

TEST(UrlPatternConformance, WebPlatformTestData) {
  const std::optional<json> data = LoadConformanceData();
  ASSERT_TRUE(data) << "no conformance data in " << TestDataPath("wpt");
  size_t total = 0;
  size_t passed = 0;
  for (const json& entry : *data) {
    if (!entry.is_object()) continue;
    ++total;
    const std::optional<std::string> failure = RunCase(entry);
    if (!failure) {
      ++passed;
      continue;
    }
    std::cout << "  failed: " << entry["pattern"].dump() << " "
              << entry.value("inputs", json::array()).dump() << ": " << *failure << "\n";
    if (IsPlainHttpPatternCase(entry)) {
      ADD_FAILURE() << "plain http(s) pattern case fails: " << entry.dump() << ": " << *failure;
    }
  }
  std::cout << "URL Pattern conformance: " << passed << "/" << total << " passed\n";
  EXPECT_GE(passed * 10, total * 9) << "pass rate below 90%";
}

// ---- The product's patterns ----------------------------------------------------

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

const MatchCase kGrantPatterns[] = {
    {"https://*.pavo.example/*", "https://app.pavo.example/a", true},
    {"https://*.pavo.example/*", "https://a.b.pavo.example/", true},
    {"https://*.pavo.example/*", "https://APP.Pavo.Example/a", true},
    {"https://*.pavo.example/*", "https://app.pavo.example:443/a", true},
    {"https://*.pavo.example/*", "https://user:secret@app.pavo.example/", true},
    {"https://*.pavo.example/*", "https://app.pavo.example/?q=1#top", true},
    {"https://*.pavo.example/*", "https://pavo.example.evil/", false},
    {"https://*.pavo.example/*", "https://pavo.example/", false},
    {"https://*.pavo.example/*", "https://evilpavo.example/", false},
    {"https://*.pavo.example/*", "https://app.pavo.example.evil/a", false},
    {"https://*.pavo.example/*", "http://app.pavo.example/a", false},
    {"https://*.pavo.example/*", "https://app.pavo.example:8443/a", false},
    {"https://*.pavo.example/*", "not a URL", false},
    {"http://localhost:*", "http://localhost:1420/index.html", true},
    {"http://localhost:*", "http://localhost/", true},
    {"http://localhost:*", "https://localhost:1420/", false},
    {"http://localhost:*", "http://localhost.evil.example:1420/", false},
    {"http{s}?://localhost:*/api/:name", "https://localhost:8080/api/items", true},
    {"http{s}?://localhost:*/api/:name", "http://localhost/api/items", true},
    {"http{s}?://localhost:*/api/:name", "http://localhost/api/items/1", false},
    {"http{s}?://localhost:*/api/:name", "ftp://localhost/api/items", false},
    {"https://pavo.example/app/*", "https://pavo.example/app/settings/x", true},
    {"https://pavo.example/app/*", "https://pavo.example/app/../admin", false},
    {"https://pavo.example/app/*", "https://pavo.example/app", false},
    {"https://pavo.example/app/:page?", "https://pavo.example/app", true},
    {"https://[\\:\\:1]:*/*", "https://[0:0::1]:8080/x", true},
    {"https://127.0.0.1/*", "https://127.1/x", true},
};

TEST(UrlPatternMatching, GrantPatterns) {
  for (const MatchCase& c : kGrantPatterns) {
    SCOPED_TRACE(std::string(c.pattern) + " vs " + c.url);
    const Result<UrlPattern> pattern = UrlPattern::Compile(c.pattern);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    EXPECT_EQ(pattern->Test(c.url), c.matches);
  }
}

TEST(UrlPatternMatching, ExecReportsGroupValues) {
  const Result<UrlPattern> pattern =
      UrlPattern::Compile("https://:tenant.pavo.example/users/:id(\\d+)/*?");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_TRUE(pattern->has_regexp_groups());

  const std::optional<UrlPatternResult> deep =
      pattern->Exec("https://acme.pavo.example/users/42/settings/mail");
  ASSERT_TRUE(deep.has_value());
  EXPECT_EQ(deep->hostname.Group("tenant"), "acme");
  EXPECT_EQ(deep->pathname.input, "/users/42/settings/mail");
  EXPECT_EQ(deep->pathname.Group("id"), "42");
  EXPECT_EQ(deep->pathname.Group("0"), "settings/mail");

  const std::optional<UrlPatternResult> shallow =
      pattern->Exec("https://acme.pavo.example/users/42");
  ASSERT_TRUE(shallow.has_value());
  ASSERT_EQ(shallow->pathname.groups.size(), 2u);
  EXPECT_EQ(shallow->pathname.groups[1].first, "0");
  EXPECT_FALSE(shallow->pathname.groups[1].second.has_value());

  EXPECT_FALSE(pattern->Exec("https://acme.pavo.example/users/me").has_value());
}

TEST(UrlPatternMatching, RelativePatternTakesTheRestFromTheBase) {
  const Result<UrlPattern> pattern = UrlPattern::Compile("/api/*", "https://pavo.example/app/");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->hostname(), "pavo.example");
  EXPECT_TRUE(pattern->Test("https://pavo.example/api/x"));
  EXPECT_FALSE(pattern->Test("https://other.example/api/x"));
  EXPECT_TRUE(pattern->Test("x", "https://pavo.example/api/"));
}

TEST(UrlPatternMatching, IgnoreCaseAppliesToThePath) {
  UrlPatternOptions options;
  options.ignore_case = true;
  const Result<UrlPattern> pattern =
      UrlPattern::Compile("https://pavo.example/Docs/*", std::nullopt, options);
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_TRUE(pattern->Test("https://pavo.example/DOCS/a"));
  EXPECT_FALSE(
      UrlPattern::Compile("https://pavo.example/Docs/*")->Test("https://pavo.example/docs/a"));
}

TEST(UrlPatternMatching, InitInputIsCanonicalized) {
  const Result<UrlPattern> pattern = UrlPattern::Compile("https://xn--caf-dma.example/a%20b");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  UrlPatternInit url;
  url.protocol = "HTTPS:";
  url.hostname = "CAFÉ.example";
  url.pathname = "/a b";
  EXPECT_TRUE(pattern->Test(url));
  url.port = "8443";
  EXPECT_FALSE(pattern->Test(url));
}

// Custom regular-expression groups follow ECMAScript semantics and the "v"
// flag's syntax.
struct RegexpGroupCase {
  const char* pathname;  // pattern
  bool ignore_case;
  const char* input;
  std::vector<std::string> groups;  // values of groups "0", "1", ...; empty: no match
};

const RegexpGroupCase kRegexpGroups[] = {
    {"/(a|ab)(c|bcd)", false, "/abcd", {"a", "bcd"}},
    {"/((?:a|b)+?)(b*)", false, "/abb", {"a", "bb"}},
    {"/(a{2,3})(a*)", false, "/aaaa", {"aaa", "a"}},
    {"/(\\d+(?=px))px", false, "/12px", {"12"}},
    {"/(\\d+(?=px))px", false, "/12em", {}},
    {"/(.(?<=b)c)", false, "/bc", {"bc"}},
    {"/(.(?<=b)c)", false, "/ac", {}},
    {"/((?<c>[a-z])\\k<c>)", false, "/aa", {"aa"}},
    {"/((?<c>[a-z])\\k<c>)", false, "/ab", {}},
    {"/([[a-z]--[aeiou]]+)", true, "/XYZ", {"XYZ"}},
    {"/([[a-z]--[aeiou]]+)", true, "/XAZ", {}},
};

TEST(UrlPatternMatching, RegexpGroupsFollowEcmascript) {
  for (const RegexpGroupCase& c : kRegexpGroups) {
    SCOPED_TRACE(std::string(c.pathname) + " vs " + c.input);
    UrlPatternInit init;
    init.pathname = c.pathname;
    UrlPatternOptions options;
    options.ignore_case = c.ignore_case;
    const Result<UrlPattern> pattern = UrlPattern::Compile(init, options);
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    UrlPatternInit url;
    url.pathname = c.input;
    const std::optional<UrlPatternResult> result = pattern->Exec(url);
    ASSERT_EQ(result.has_value(), !c.groups.empty());
    if (!result) continue;
    ASSERT_EQ(result->pathname.groups.size(), c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) {
      EXPECT_EQ(result->pathname.groups[i].first, std::to_string(i));
      EXPECT_EQ(result->pathname.groups[i].second, c.groups[i]);
    }
  }
}

struct CompileErrorCase {
  const char* pattern;
  const char* why;
};

const CompileErrorCase kCompileErrors[] = {
    {"/relative/*", "a relative pattern without a base URL"},
    {"https://exa mple.com/", "a space in the hostname"},
    {"https://example.com:99999/", "a port out of range"},
    {"https://example.com/(", "an unclosed regular expression group"},
    {"https://example.com/{a", "an unclosed '{' group"},
    {"https://example.com/:a/:a", "a duplicate group name"},
    {"https://example.com/:id(\\m)", "an invalid escape in a regular expression"},
    {"https://example.com/:id([a-)", "an invalid class in a regular expression"},
    {"https://example.com/:id(\\p{L})", "a Unicode property escape (unsupported)"},
    {"https://example.com/:", "a ':' without a name"},
};

TEST(UrlPatternCompile, RejectsMalformedPatterns) {
  for (const CompileErrorCase& c : kCompileErrors) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(UrlPattern::Compile(c.pattern).ok()) << c.pattern;
  }
}

// Group names are identifiers by the build machine's Unicode data.
TEST(UrlPatternCompile, GroupNamesAreUnicodeIdentifiers) {
  struct Case {
    const char* pattern;
    bool ok;
  };
  const Case kCases[] = {
      {"/:caf\u00e9", true},   // a Latin letter
      {"/:a\u00b7b", true},    // MIDDLE DOT continues a name
      {"/:\u00b7", false},     // but cannot start one
      {"/:\U0001E030", true},  // a letter added in Unicode 15
      {"/:a\u200d", true},     // ZWJ continues a name
      {"/:\u20ac", false},     // nor can a currency sign
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pattern);
    UrlPatternInit init;
    init.pathname = c.pattern;
    EXPECT_EQ(UrlPattern::Compile(init, {}).ok(), c.ok);
  }
}

TEST(UrlPatternMatching, HostileInputsCostBoundedWork) {
  // Nested repetition backtracks exponentially without a step budget.
  const Result<UrlPattern> nested = UrlPattern::Compile("https://example.com/:a((?:a+)+)b");
  ASSERT_TRUE(nested.ok()) << nested.error();
  EXPECT_FALSE(nested->Test("https://example.com/" + std::string(64, 'a') + "!"));

  // A long path must not recurse once per character.
  const Result<UrlPattern> wildcard = UrlPattern::Compile("https://example.com/*");
  ASSERT_TRUE(wildcard.ok()) << wildcard.error();
  EXPECT_TRUE(wildcard->Test("https://example.com/" + std::string(200000, 'a')));
}

TEST(UrlPatternMatcher, CompilesEachPatternOnceAndFailsClosed) {
  const UrlPatternMatcher matcher = MakeUrlPatternMatcher();
  EXPECT_TRUE(matcher("https://*.pavo.example/*", "https://app.pavo.example/a"));
  EXPECT_FALSE(matcher("https://*.pavo.example/*", "https://pavo.example.evil/"));
  EXPECT_FALSE(matcher("https://example.com/(", "https://example.com/("));
  EXPECT_FALSE(matcher("https://example.com/(", "https://example.com/("));

  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&matcher, &wrong, t] {
      for (int i = 0; i < 50; ++i) {
        const std::string host = "h" + std::to_string((t + i) % 20);
        const std::string pattern = "https://" + host + ".pavo.example/*";
        if (!matcher(pattern, "https://" + host + ".pavo.example/x")) ++wrong;
        if (matcher(pattern, "https://other.pavo.example/x")) ++wrong;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace pavo
