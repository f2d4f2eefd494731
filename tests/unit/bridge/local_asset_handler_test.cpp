#include "bridge/local_asset_handler.h"

#include <gtest/gtest.h>

#include <future>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "support/fatal.h"

namespace pavo {
namespace {

using HeaderList = std::vector<HttpHeaders::Entry>;

// A Brotli stream holding `data` in one uncompressed meta-block, so fixtures
// need no encoder: 16-bit window, MLEN-1 in four nibbles, ISUNCOMPRESSED,
// the bytes, then an empty last meta-block.
std::vector<std::uint8_t> StoredBrotli(std::string_view data) {
  // Empty data has no MLEN-1, as the subtraction below would wrap around, so it becomes a lone
  // empty last meta-block. 0x06 is binary 110: WBITS=0, then ISLAST=1 and ISLASTEMPTY=1.
  if (data.empty()) return {0x06};
  // Four nibbles hold at most 65535, so `data` may have at most 65536 bytes. A longer fixture
  // would spill into bit 20 and above and spoil the header.
  const std::uint32_t length = static_cast<std::uint32_t>(data.size()) - 1;
  // Bits from the lowest: WBITS=0, ISLAST=0, MNIBBLES=0 (4), MLEN-1 (16 bits), ISUNCOMPRESSED=1.
  const std::uint32_t header = (length << 4) | (1u << 20);
  // The header fills 21 bits and goes out lowest byte first. The three bits left over stay zero as
  // padding, because the stored bytes must start on a byte boundary. For "abc", length is 2,
  // header is 0x100020 and the whole stream is 20 00 10 61 62 63 03.
  std::vector<std::uint8_t> out = {static_cast<std::uint8_t>(header),
                                   static_cast<std::uint8_t>(header >> 8),
                                   static_cast<std::uint8_t>(header >> 16)};
  out.insert(out.end(), data.begin(), data.end());
  out.push_back(0x03);  // ISLAST, ISLASTEMPTY
  return out;
}

// Copies by range, not as a C string, so NUL bytes and invalid UTF-8 reach the comparison
// unchanged.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The placeholders come in the order script, style, script. The policy test reads the nonces by
// that position, and the repeated script placeholder shows whether two places share a nonce.
constexpr const char* kPage =
    "<!doctype html><html><head>"
    "<script nonce=\"__SHELL_SCRIPT_NONCE__\"></script>"
    "<style nonce=\"__SHELL_STYLE_NONCE__\"></style>"
    "<script nonce=\"__SHELL_SCRIPT_NONCE__\"></script></head></html>";

// A small front-end: fixture bytes outlive every table that points at them.
struct Fixture {
  // Owns the keys and compressed bytes that `files` refers to, so it must stay unchanged while a
  // table built from `files` is in use.
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> stored;
  std::vector<EmbeddedFile> files;

  Fixture(std::initializer_list<std::pair<std::string_view, std::string_view>> assets) {
    // Fill `stored` completely before taking references into it. Growing the vector can move its
    // elements, and an entry made in the same pass could then point at freed memory.
    for (const auto& [key, data] : assets) stored.emplace_back(key, StoredBrotli(data));
    for (const auto& [key, bytes] : stored) files.push_back({key, bytes});
  }
};

// The keys set lookup rules against each other: /guide.html and /guide/index.html compete for one
// URL, /docs exists only as a folder page, /app.js has a placeholder outside HTML, and
// /broken.html holds a byte that is not valid UTF-8. The function-local static lives until the
// program ends, so tables may keep pointing into it.
const Fixture& Site() {
  static const Fixture site{
      {"/index.html", kPage},
      {"/about.html", "<!doctype html><p>about __SHELL_SCRIPT_NONCE__</p>"},
      {"/docs/index.html", "<!doctype html><p>docs</p>"},
      {"/guide.html", "<!doctype html><p>guide page</p>"},
      {"/guide/index.html", "<!doctype html><p>guide folder</p>"},
      {"/app.js", "console.log('__SHELL_SCRIPT_NONCE__')"},
      {"/broken.html", "<p>\xFF</p>"},
  };
  return site;
}

// A missing path normally ends at /index.html and still answers 200. Leaving that key out is what
// lets a lookup fail.
const Fixture& SiteWithoutIndex() {
  static const Fixture site{{"/about.html", "<p>about</p>"}};
  return site;
}

std::shared_ptr<const AppContext> CompiledContext() {
  // Built on the first call and then shared by later tests in the same process.
  static const std::shared_ptr<const AppContext> context =
      BuildAppContext("https://app.example/").value();
  return context;
}

// The compiled context with another table and security settings.
std::shared_ptr<const AppContext> ContextWith(AssetTable assets, SecuritySettings security = {}) {
  // Edit a copy: the shared context stays as compiled, so one test's table and settings cannot
  // reach another test.
  AppContext context = *CompiledContext();
  context.assets = std::move(assets);
  context.config.security = std::move(security);
  return std::make_shared<const AppContext>(std::move(context));
}

WebviewOrigin RemoteOrigin() {
  return WebviewOrigin::FromStartUrl(Url::Parse("https://app.example/").value(), "http");
}

HttpRequest Get(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

class LocalAssetHandlerTest : public ::testing::Test {
 protected:
  // Builds a new handler for one request. Answer returns the finished response, so the temporary
  // handler may go at the end of the statement and nothing has to be awaited.
  HttpResponse Answer(std::shared_ptr<const AppContext> context, std::string url) {
    return LocalAssetHandler(RemoteOrigin(), std::move(context), tasks_).Answer(Get(url));
  }

  TaskRunner tasks_{2};
};

// The body is the same for all rows, so a row gives just the URL and the type expected for it.
struct PlaceholderCase {
  const char* url;
  const char* content_type;
};

// A path that names /index.html and one that falls back to it get the same page. These rows
// therefore show that odd URLs are answered at all, among them bad escapes, backslashes and an
// empty URL, and not which lookup rule matched.
const PlaceholderCase kPlaceholderCases[] = {
    {"shell://localhost", "text/html"},
    {"shell://localhost/", "text/html"},
    {"shell://localhost/index.html", "text/html"},
    {"shell://localhost/no/such/page", "text/html"},
    {"shell://localhost/index.html/", "text/html"},
    {"shell://localhost/index%2Ehtml", "text/html"},
    {"shell://localhost/index.html?x=1#top", "text/html"},
    {"shell://localhost/?a#b", "text/html"},
    {"shell://localhost/#/route?x", "text/html"},
    {"shell://localhost/a%5Cb/..%5C.", "text/html"},
    {"shell://localhost/%FF%FE", "text/html"},
    {"shell://localhost//server/share", "text/html"},
    // The ".svg" rule bypasses sniffing; otherwise sniffed HTML wins.
    {"shell://localhost/logo.svg", "image/svg+xml"},
    {"shell://localhost/app.js", "text/html"},
    {"shell://localhost/data.json", "text/html"},
    // http://shell.example/a as the host hands it over: no local path.
    {"shell://example/a", "text/html"},
    // Only the text prefix is compared: the path here is ".example/a".
    {"shell://localhost.example/a", "text/html"},
    {"", "text/html"},
};

TEST_F(LocalAssetHandlerTest, CompiledTableAnswersThePlaceholderPage) {
  // Read through the table, so these are decoded bytes, and the test follows whatever page is
  // compiled in.
  const std::vector<std::uint8_t> placeholder = AssetTable::Compiled().Get("/index.html").value();
  for (const PlaceholderCase& c : kPlaceholderCases) {
    SCOPED_TRACE(c.url);
    const HttpResponse response = Answer(CompiledContext(), c.url);
    EXPECT_EQ(response.status, 200);
    // No custom header and no policy in the compiled configuration.
    const HeaderList expected = {{"Access-Control-Allow-Origin", "https://app.example"},
                                 {"Content-Type", c.content_type}};
    // Comparing the whole list also checks the order and that no further header was added.
    EXPECT_EQ(response.headers.entries(), expected);
    EXPECT_EQ(response.body, placeholder);
  }
}

TEST_F(LocalAssetHandlerTest, MethodHeadersAndBodyDoNotMatter) {
  LocalAssetHandler handler(RemoteOrigin(), CompiledContext(), tasks_);
  const HttpResponse get = handler.Answer(Get("shell://localhost/index.html"));
  for (const char* method : {"POST", "HEAD", "PUT", "OPTIONS"}) {
    SCOPED_TRACE(method);
    HttpRequest request = Get("shell://localhost/index.html");
    request.method = method;
    request.headers.Set("Accept", "application/json");
    request.body = {'{', '}'};
    const HttpResponse answer = handler.Answer(request);
    EXPECT_EQ(answer.status, get.status);
    EXPECT_EQ(answer.headers.entries(), get.headers.entries());
    // This holds for HEAD too: it gets the full body, not an empty one.
    EXPECT_EQ(answer.body, get.body);
  }
}

TEST_F(LocalAssetHandlerTest, OriginHeaderIsTheWebviewOrigin) {
  const WebviewOrigin local =
      WebviewOrigin::FromStartUrl(Url::Parse("shell://localhost/").value(), "https");
  const HttpResponse response =
      LocalAssetHandler(local, CompiledContext(), tasks_).Answer(Get("shell://localhost/"));
  EXPECT_EQ(response.headers.Get("Access-Control-Allow-Origin"), "https://shell.localhost");
}

struct LookupCase {
  const char* url;
  const char* body;
  const char* content_type;
};

// The fixture pages differ, so the body tells which key answered. For /docs, the keys /docs and
// /docs.html are missing and /docs/index.html answers; for /guide, the ".html" guess already hits
// and the folder is not reached. A final "/" is ignored, %5C counts as a "/", and a path that
// matches nothing gets /index.html.
const LookupCase kLookups[] = {
    {"shell://localhost/about.html", "<!doctype html><p>about __SHELL_SCRIPT_NONCE__</p>",
     "text/html"},
    {"shell://localhost/about", "<!doctype html><p>about __SHELL_SCRIPT_NONCE__</p>", "text/html"},
    {"shell://localhost/docs", "<!doctype html><p>docs</p>", "text/html"},
    {"shell://localhost/docs/", "<!doctype html><p>docs</p>", "text/html"},
    {"shell://localhost/docs%5Cindex.html", "<!doctype html><p>docs</p>", "text/html"},
    // A page beats a folder of the same name, with or without a final "/".
    {"shell://localhost/guide", "<!doctype html><p>guide page</p>", "text/html"},
    {"shell://localhost/guide/", "<!doctype html><p>guide page</p>", "text/html"},
    {"shell://localhost/guide/index.html", "<!doctype html><p>guide folder</p>", "text/html"},
    {"shell://localhost/app.js", "console.log('__SHELL_SCRIPT_NONCE__')", "text/javascript"},
    {"shell://localhost/app", kPage, "text/html"},  // only ".html" is guessed
    // HTML is sent as text: invalid UTF-8 becomes U+FFFD.
    {"shell://localhost/broken.html", "<p>\xEF\xBF\xBD</p>", "text/html"},
    // The type follows the requested path, not the asset that answered it.
    {"shell://localhost/missing.css", kPage, "text/html"},
    {"shell://localhost/missing.txt", kPage, "text/html"},
    {"shell://localhost/./about.html", kPage, "text/html"},  // "." stays in the key
};

TEST_F(LocalAssetHandlerTest, LookupOrderAndBodies) {
  // The two empty arguments are the global and the page hashes, which play no part without a
  // policy.
  const auto context = ContextWith(AssetTable(Site().files, {}, {}));
  for (const LookupCase& c : kLookups) {
    SCOPED_TRACE(c.url);
    const HttpResponse response = Answer(context, c.url);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(Text(response.body), c.body);
    EXPECT_EQ(response.headers.Get("Content-Type"), c.content_type);
    EXPECT_FALSE(response.headers.Get("Content-Security-Policy"));
  }
}

TEST_F(LocalAssetHandlerTest, NoncePlaceholdersStayWithoutPolicy) {
  const auto context = ContextWith(AssetTable(Site().files, {}, {}));
  const HttpResponse response = Answer(context, "shell://localhost/");
  // A nonce means nothing to a browser unless a policy names it, so without one the page goes out
  // byte for byte as stored.
  EXPECT_EQ(Text(response.body), kPage);
  EXPECT_FALSE(response.headers.Get("Content-Security-Policy"));
}

CustomHeaders AllCustomHeaders() {
  CustomHeaders headers;
  headers.access_control_allow_credentials = std::string("true");
  // List values are joined with ", ", giving "X-A, X-B". The map further down is written as name,
  // space, value, joined with "; ".
  headers.access_control_allow_headers = std::vector<std::string>{"X-A", "X-B"};
  headers.access_control_allow_methods = std::vector<std::string>{"GET", "POST"};
  headers.access_control_expose_headers = std::string("X-C");
  headers.access_control_max_age = std::string("600");
  headers.cross_origin_embedder_policy = std::string("require-corp");
  headers.cross_origin_opener_policy = std::string("same-origin");
  headers.cross_origin_resource_policy = std::string("cross-origin");
  // A std::map iterates in key order, so "camera" precedes "microphone" in the header however the
  // entries are written here.
  headers.permission_policy =
      std::map<std::string, std::string>{{"camera", "()"}, {"microphone", "(self)"}};
  headers.service_worker_allowed = std::string("/");
  headers.timing_allow_origin = std::string("*");
  headers.x_content_type_options = std::string("nosniff");
  headers.shell_custom_header = std::string("caf\xC3\xA9\tok");  // tab and UTF-8 are header text
  return headers;
}

// The order is part of the expectation: it is the order in which the handler writes these headers,
// not an alphabetical one. Tests append the headers that follow.
const HeaderList kCustomHeaderEntries = {
    {"Access-Control-Allow-Credentials", "true"},
    {"Access-Control-Allow-Headers", "X-A, X-B"},
    {"Access-Control-Allow-Methods", "GET, POST"},
    {"Access-Control-Expose-Headers", "X-C"},
    {"Access-Control-Max-Age", "600"},
    {"Cross-Origin-Embedder-Policy", "require-corp"},
    {"Cross-Origin-Opener-Policy", "same-origin"},
    {"Cross-Origin-Resource-Policy", "cross-origin"},
    {"Permission-Policy", "camera (); microphone (self)"},
    {"Service-Worker-Allowed", "/"},
    {"Timing-Allow-Origin", "*"},
    {"X-Content-Type-Options", "nosniff"},
    {"Shell-Custom-Header", "caf\xC3\xA9\tok"},
};

// Global hashes apply to every page; page hashes to the page that answered.
AssetTable SiteWithHashes() {
  // Page hashes are found by asset key, not by requested URL. The style hash is listed before the
  // script hash, so a result in the right directives shows that the kind decides, not the
  // position.
  return AssetTable(
      Site().files, {{CspHash::Kind::kScript, "'sha256-global'"}},
      {{"/index.html",
        {{CspHash::Kind::kStyle, "'sha256-style'"}, {CspHash::Kind::kScript, "'sha256-page'"}}}});
}

std::vector<std::string> NoncesIn(const std::string& html) {
  // Nonces are plain decimal digits, so a placeholder that was left in place does not match and
  // shows up as a missing entry. The numbers come back in document order.
  static const std::regex kNonce("nonce=\"(\\d+)\"");
  std::vector<std::string> nonces;
  for (std::sregex_iterator it(html.begin(), html.end(), kNonce), end; it != end; ++it) {
    nonces.push_back((*it)[1]);
  }
  return nonces;
}

struct PolicyCase {
  const char* name;
  ContentSecurityPolicy policy;
  KeepCspUnmodified keep;
};

// One policy in its two accepted forms. Both must give the same header text, so the test has a
// single expected value.
const PolicyCase kPolicies[] = {
    {"text", std::string("default-src 'self'; img-src data:"), false},
    {"map", CspDirectives{{"default-src", {"'self'"}}, {"img-src", {"data:"}}}, false},
};

TEST_F(LocalAssetHandlerTest, PolicyCustomHeadersAndHashes) {
  SecuritySettings security;
  security.custom_headers = AllCustomHeaders();
  for (const PolicyCase& c : kPolicies) {
    SCOPED_TRACE(c.name);
    // Both fields are set anew in each pass, so nothing carries over from the row before.
    security.content_security_policy = c.policy;
    security.keep_csp_unmodified = c.keep;
    // "/" answers with /index.html, so that page's hashes apply.
    const HttpResponse response =
        Answer(ContextWith(SiteWithHashes(), security), "shell://localhost/");
    ASSERT_EQ(response.status, 200);
    const std::string html = Text(response.body);
    const std::vector<std::string> nonces = NoncesIn(html);
    // Stop here on a wrong count, since the lines below index up to nonces[2].
    ASSERT_EQ(nonces.size(), 3u) << html;
    EXPECT_EQ(html.find("__SHELL_"), std::string::npos);
    // The two script placeholders are the same text but need separate nonces; one replacement
    // value for all matches would fail here.
    EXPECT_NE(nonces[0], nonces[2]);

    HeaderList expected = kCustomHeaderEntries;
    expected.emplace_back("Access-Control-Allow-Origin", "https://app.example");
    expected.emplace_back("Content-Type", "text/html");
    // The configured policy has neither script-src nor style-src, so both are added at the end,
    // starting with 'self'. Then come the nonces in page order, the global hashes and the page
    // hashes. With nonces 1, 2 and 3, script-src lists 'nonce-1' 'nonce-3' and style-src lists
    // 'nonce-2'.
    expected.emplace_back("Content-Security-Policy",
                          "default-src 'self'; img-src data:; script-src 'self' 'nonce-" +
                              nonces[0] + "' 'nonce-" + nonces[2] +
                              "' 'sha256-global' 'sha256-page'; style-src 'self' 'nonce-" +
                              nonces[1] + "' 'sha256-style'");
    EXPECT_EQ(response.headers.entries(), expected);
  }
}

struct KeepCase {
  const char* name;
  KeepCspUnmodified keep;
  bool script_rewritten;
  bool style_rewritten;
};

// `true` protects the whole policy, while a list protects just the directives it names. Listing
// img-src changes nothing, because nonces and hashes go only into script-src and style-src.
const KeepCase kKeeps[] = {
    {"flag", true, false, false},
    {"script-src listed", std::vector<std::string>{"script-src"}, false, true},
    {"style-src listed", std::vector<std::string>{"style-src"}, true, false},
    {"unrelated directive listed", std::vector<std::string>{"img-src"}, true, true},
};

TEST_F(LocalAssetHandlerTest, KeepCspUnmodified) {
  SecuritySettings security;
  security.content_security_policy = std::string("default-src 'self'");
  for (const KeepCase& c : kKeeps) {
    SCOPED_TRACE(c.name);
    security.keep_csp_unmodified = c.keep;
    const HttpResponse response =
        Answer(ContextWith(SiteWithHashes(), security), "shell://localhost/index.html");
    const std::string html = Text(response.body);
    const auto policy = response.headers.Get("Content-Security-Policy");
    ASSERT_TRUE(policy);
    // npos means that the placeholder was replaced. Page and policy must agree: a nonce in the
    // page that the policy does not list would get its script blocked.
    EXPECT_EQ(html.find("__SHELL_SCRIPT_NONCE__") == std::string::npos, c.script_rewritten);
    EXPECT_EQ(html.find("__SHELL_STYLE_NONCE__") == std::string::npos, c.style_rewritten);
    // The configured text holds default-src alone, so finding script-src or style-src means that
    // the handler added it.
    EXPECT_EQ(policy->find("script-src") != std::string_view::npos, c.script_rewritten);
    EXPECT_EQ(policy->find("style-src") != std::string_view::npos, c.style_rewritten);
    EXPECT_TRUE(policy->starts_with("default-src 'self'"));
  }
}

TEST_F(LocalAssetHandlerTest, PolicyOnlyForHtmlAssets) {
  SecuritySettings security;
  security.content_security_policy = std::string("default-src 'self'");
  const HttpResponse response =
      Answer(ContextWith(SiteWithHashes(), security), "shell://localhost/app.js");
  // Rewriting depends on the kind of asset, not on the text: the same placeholder inside a script
  // stays as it is, and no policy header is sent with it.
  EXPECT_EQ(Text(response.body), "console.log('__SHELL_SCRIPT_NONCE__')");
  EXPECT_FALSE(response.headers.Get("Content-Security-Policy"));
}

struct InvalidHeaderCase {
  const char* name;
  // A std::string, because the NUL row is three bytes long and a C string would end after "a".
  std::string value;
};

const InvalidHeaderCase kInvalidHeaders[] = {
    {"line feed", "a\nb"},
    {"carriage return", "a\r"},
    {"NUL", std::string("a\0b", 3)},
    {"DEL", "a\x7F"},
};

TEST_F(LocalAssetHandlerTest, ControlByteInHeaderValueGivesErrorAnswer) {
  for (const InvalidHeaderCase& c : kInvalidHeaders) {
    SCOPED_TRACE(c.name);
    SecuritySettings security;
    security.custom_headers = AllCustomHeaders();
    security.custom_headers.timing_allow_origin = c.value;
    const HttpResponse response =
        Answer(ContextWith(AssetTable(Site().files, {}, {}), security), "shell://localhost/");
    EXPECT_EQ(response.status, 500);
    // The error answer starts from nothing: even the valid custom headers are gone, and
    // Content-Type now comes before the origin header, the reverse of a normal answer.
    const HeaderList expected = {{"Content-Type", "text/plain"},
                                 {"Access-Control-Allow-Origin", "https://app.example"}};
    EXPECT_EQ(response.headers.entries(), expected);
    // The message names the header but does not repeat the rejected value.
    EXPECT_EQ(Text(response.body), "invalid value for header Timing-Allow-Origin");
  }
  // The policy is checked like any other header.
  SecuritySettings security;
  security.content_security_policy = std::string("default-src 'self'\x01");
  const HttpResponse response =
      Answer(ContextWith(AssetTable(Site().files, {}, {}), security), "shell://localhost/");
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(Text(response.body), "invalid value for header Content-Security-Policy");
}

struct NotFoundCase {
  const char* url;
  const char* message;
};

// The message shows the path after cleaning, not the URL: /a%20b/?q loses its query and outer
// slashes and is decoded to "a b". An empty path is reported as index.html. The path named is the
// requested one, although /index.html was tried as well.
const NotFoundCase kNotFound[] = {
    {"shell://localhost/no/such/page", "asset not found: no/such/page"},
    {"shell://localhost/", "asset not found: index.html"},
    {"shell://localhost", "asset not found: index.html"},
    {"shell://localhost/a%20b/?q", "asset not found: a b"},
    {"shell://localhost/%FF", "asset not found: \xEF\xBF\xBD"},
    {"shell://localhost//x", "asset not found: /x"},  // only one leading "/" goes
    {"shell://example/x", "asset not found: index.html"},
    {"shell://localhost.example/x", "asset not found: .example/x"},
};

TEST_F(LocalAssetHandlerTest, NothingFoundGivesErrorAnswer) {
  SecuritySettings security;
  security.custom_headers = AllCustomHeaders();  // not part of an error answer
  const auto context = ContextWith(AssetTable(SiteWithoutIndex().files, {}, {}), security);
  for (const NotFoundCase& c : kNotFound) {
    SCOPED_TRACE(c.url);
    const HttpResponse response = Answer(context, c.url);
    EXPECT_EQ(response.status, 500);
    const HeaderList expected = {{"Content-Type", "text/plain"},
                                 {"Access-Control-Allow-Origin", "https://app.example"}};
    EXPECT_EQ(response.headers.entries(), expected);
    EXPECT_EQ(Text(response.body), c.message);
  }
}

TEST(LocalAssetHandler, HandleReturnsAtOnceAndAnswersFromTheTaskRunner) {
  TaskRunner tasks(1);
  // The only worker waits, so nothing can be answered before Handle returns.
  std::promise<void> gate;
  // The worker blocks inside this task until the gate opens. A shared_future can be copied, which
  // keeps the closure copyable too.
  tasks.Post([opened = gate.get_future().share()] { opened.wait(); });

  constexpr int kRequests = 20;
  // Sized once and never resized, because the callbacks keep references to its elements until they
  // have run.
  std::vector<std::promise<std::pair<HttpResponse, std::string>>> answers(kRequests);
  HttpResponse expected;
  {
    LocalAssetHandler handler(RemoteOrigin(), CompiledContext(), tasks);
    // This call finishes while the only worker is blocked, which shows that Answer does not go
    // through the task runner.
    expected = handler.Answer(Get("shell://localhost/"));
    for (auto& answer : answers) {
      // `answer` is itself a reference, so the capture refers to the vector element and stays
      // valid after this pass of the loop.
      handler.Handle(Get("shell://localhost/"), [&answer](HttpResponse response) {
        answer.set_value({std::move(response), std::string(CurrentThreadName())});
      });
    }
  }  // the handler may go before its queued requests are answered
  // Opened only after the handler is gone, so the queued requests must own whatever they need. Had
  // Handle waited for a result, the test would never get here.
  gate.set_value();
  for (auto& answer : answers) {
    auto [response, thread] = answer.get_future().get();
    // An answer given inside Handle would carry the name of the test's thread instead.
    EXPECT_EQ(thread, "task-runner-0");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.headers.entries(), expected.headers.entries());
    EXPECT_EQ(response.body, expected.body);
  }
}

}  // namespace
}  // namespace pavo
