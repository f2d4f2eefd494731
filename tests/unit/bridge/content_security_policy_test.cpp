/*
 * Checks how a content security policy is parsed, written back and extended for one HTML page. A
 * policy arrives as header text or as a map of directives, and both forms parse to the same
 * structure. Building replaces the nonce placeholders in the page, adds matching nonces and hashes
 * to script-src and style-src, and returns the header. A keep setting can exclude all directives
 * or some of them from these changes. The tables fix the order of the output, because headers are
 * compared as whole strings.
 */
#include "bridge/content_security_policy.h"

#include <gtest/gtest.h>

#include <vector>

namespace pavo {
namespace {

// Nonces 1, 2, 3, ... so that headers can be compared whole.
NonceSource Counter() {
  // The count lives in the returned closure, so each call to Counter starts again at 1 and no case
  // depends on the ones before it.
  return [n = std::uint64_t{0}]() mutable { return ++n; };
}

struct ParseCase {
  const char* name;
  ContentSecurityPolicy policy;
  CspDirectives directives;
};

// Whitespace is trimmed around each piece between semicolons, but inside a piece every space
// separates, so a double space yields an empty source. A repeated directive replaces the earlier
// one whole; the sources are not merged.
const ParseCase kParses[] = {
    {"text",
     std::string("default-src 'self'; img-src https: data:"),
     {{"default-src", {"'self'"}}, {"img-src", {"https:", "data:"}}}},
    {"pieces trimmed, empty pieces skipped",
     std::string("  script-src a ;; \n style-src b;"),
     {{"script-src", {"a"}}, {"style-src", {"b"}}}},
    {"later directive replaces earlier",
     std::string("script-src a; script-src b c"),
     {{"script-src", {"b", "c"}}}},
    {"every single space separates",
     std::string("default-src  'self'"),
     {{"default-src", {"", "'self'"}}}},
    {"directive without sources",
     std::string("upgrade-insecure-requests"),
     {{"upgrade-insecure-requests", {}}}},
    {"map entries split at spaces",
     CspDirectives{{"default-src", {"'self' https:"}}, {"img-src", {"data:", "blob:"}}},
     {{"default-src", {"'self'", "https:"}}, {"img-src", {"data:", "blob:"}}}},
};

TEST(ContentSecurityPolicy, Parse) {
  for (const ParseCase& c : kParses) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseContentSecurityPolicy(c.policy), c.directives);
  }
}

TEST(ContentSecurityPolicy, Serialize) {
  EXPECT_EQ(SerializeCspDirectives({{"default-src", {"'self'"}}, {"img-src", {"a", "b"}}}),
            "default-src 'self'; img-src a b");
  // The name and the joined sources are always separated by one space, so a directive without
  // sources ends in a space.
  EXPECT_EQ(SerializeCspDirectives({{"upgrade-insecure-requests", {}}}),
            "upgrade-insecure-requests ");
  EXPECT_EQ(SerializeCspDirectives({}), "");
}

// The kinds are interleaved so that the cases show each hash going to its own directive, with the
// order within a kind preserved.
const std::vector<CspHash> kHashes = {
    {CspHash::Kind::kScript, "'sha256-s1'"},
    {CspHash::Kind::kStyle, "'sha256-t1'"},
    {CspHash::Kind::kScript, "'sha256-s2'"},
};

struct BuildCase {
  const char* name;
  ContentSecurityPolicy policy;
  KeepCspUnmodified keep;
  std::vector<CspHash> hashes;
  std::string html;
  std::string header;
  std::string rewritten_html;
};

// All script placeholders are numbered before the style ones, wherever they stand: in the first
// case the scripts get 1 and 2, and the style between them gets 3. A directive that has to be
// created starts from 'self' and does not copy default-src, as the case with 'none' shows. A kept
// directive uses up no nonce and its placeholder stays in the page, so in the case with the kept
// list the style gets 1.
const BuildCase kBuilds[] = {
    {"nonces for every occurrence, in order, then hashes", std::string("default-src 'self'"), false,
     kHashes,
     "<script nonce=\"__SHELL_SCRIPT_NONCE__\"></script><style nonce=\"__SHELL_STYLE_NONCE__\">"
     "</style><script nonce=\"__SHELL_SCRIPT_NONCE__\"></script>",
     "default-src 'self'; script-src 'self' 'nonce-1' 'nonce-2' 'sha256-s1' 'sha256-s2'; "
     "style-src 'self' 'nonce-3' 'sha256-t1'",
     "<script nonce=\"1\"></script><style nonce=\"3\"></style><script nonce=\"2\"></script>"},
    {"'self' is not added twice",
     std::string("script-src https: 'self'"),
     false,
     {},
     "__SHELL_SCRIPT_NONCE__",
     "script-src https: 'self' 'nonce-1'",
     "1"},
    {"'self' is appended to existing sources",
     std::string("script-src https:"),
     false,
     {},
     "__SHELL_SCRIPT_NONCE__",
     "script-src https: 'self' 'nonce-1'",
     "1"},
    {"hashes alone add 'self'",
     std::string("default-src 'none'"),
     false,
     {{CspHash::Kind::kStyle, "'sha256-t1'"}},
     "<p>",
     "default-src 'none'; style-src 'self' 'sha256-t1'",
     "<p>"},
    {"nothing to add leaves the policy as it is",
     std::string("default-src 'none'"),
     false,
     {},
     "<p>",
     "default-src 'none'",
     "<p>"},
    {"adjacent placeholders",
     std::string("script-src"),
     false,
     {},
     "__SHELL_SCRIPT_NONCE____SHELL_SCRIPT_NONCE__",
     "script-src 'self' 'nonce-1' 'nonce-2'",
     "12"},
    {"keep flag: nothing changes", std::string("default-src 'self'"), true, kHashes,
     "__SHELL_SCRIPT_NONCE__ __SHELL_STYLE_NONCE__", "default-src 'self'",
     "__SHELL_SCRIPT_NONCE__ __SHELL_STYLE_NONCE__"},
    {"kept directive list", std::string("default-src 'self'"),
     std::vector<std::string>{"script-src"}, kHashes,
     "__SHELL_SCRIPT_NONCE__ __SHELL_STYLE_NONCE__",
     "default-src 'self'; style-src 'self' 'nonce-1' 'sha256-t1'", "__SHELL_SCRIPT_NONCE__ 1"},
    {"map policy",
     CspDirectives{{"script-src", {"'self' 'unsafe-eval'"}}},
     false,
     {},
     "__SHELL_SCRIPT_NONCE__",
     "script-src 'self' 'unsafe-eval' 'nonce-1'",
     "1"},
};

TEST(ContentSecurityPolicy, Build) {
  for (const BuildCase& c : kBuilds) {
    SCOPED_TRACE(c.name);
    // A copy, because the build rewrites the page in place and the table is const.
    std::string html = c.html;
    EXPECT_EQ(BuildContentSecurityPolicy(c.policy, c.keep, c.hashes, html, Counter()), c.header);
    EXPECT_EQ(html, c.rewritten_html);
  }
}

// The setting says what to keep, so the answer is its inverse: true blocks every directive, false
// none, and a list just the ones it names.
TEST(ContentSecurityPolicy, MayModifyDirective) {
  EXPECT_TRUE(MayModifyDirective(false, "script-src"));
  EXPECT_FALSE(MayModifyDirective(true, "style-src"));
  const KeepCspUnmodified list = std::vector<std::string>{"style-src"};
  EXPECT_TRUE(MayModifyDirective(list, "script-src"));
  EXPECT_FALSE(MayModifyDirective(list, "style-src"));
}

TEST(ContentSecurityPolicy, RandomNoncesDiffer) {
  std::string html = "__SHELL_SCRIPT_NONCE__ __SHELL_SCRIPT_NONCE__";
  // No nonce source is passed, so the default one is used. Since its values are unknown, the test
  // reads them back from the page and builds the expected header from them.
  const std::string header = BuildContentSecurityPolicy(std::string("script-src"), false, {}, html);
  const std::size_t space = html.find(' ');
  const std::string first = html.substr(0, space);
  const std::string second = html.substr(space + 1);
  EXPECT_NE(first, second);
  EXPECT_EQ(header, "script-src 'self' 'nonce-" + first + "' 'nonce-" + second + "'");
  // The round trip through a number shows that the nonce is plain decimal, without sign or leading
  // zeros, and fits an unsigned long long.
  EXPECT_EQ(first, std::to_string(std::stoull(first)));
}

}  // namespace
}  // namespace pavo
