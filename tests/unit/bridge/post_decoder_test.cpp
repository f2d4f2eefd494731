/*
 * Checks how a POST from a page is decoded into an invoke request: the command from the URL, the
 * key, origin and two ids from headers, and the body according to its content type. The tests
 * start from one valid request and change a small part of it, so a failure points at that part.
 * Where several parts are bad at once, the first failing check decides the message, and that order
 * is tested as well. The last test covers the step from URL to command by itself.
 */
#include "bridge/post_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pavo {
namespace {

constexpr const char* kKey = "0123456789abcdefghij";

// Passes every check as it stands and carries five headers. The escapes in the URL decode to
// plugin:window|set_title.
HttpRequest ValidPost() {
  HttpRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/plugin%3Awindow%7Cset_title";
  request.headers.Set("Content-Type", "application/json");
  request.headers.Set("Shell-Invoke-Key", kKey);
  request.headers.Set("Origin", "https://app.pavo.example");
  request.headers.Set("Shell-Callback", "11");
  request.headers.Set("Shell-Error", "12");
  std::string body = R"({"title":"x"})";
  request.body.assign(body.begin(), body.end());
  return request;
}

void SetBody(HttpRequest& request, std::string_view body) {
  request.body.assign(body.begin(), body.end());
}

// The change is applied to a fresh valid request, and message is the complete error expected from
// it.
struct FailureCase {
  const char* name;
  std::function<void(HttpRequest&)> change;
  const char* message;
};

// Rows that break two things at once fix the order of the checks: content type syntax, key,
// origin, callback id, error id, then the body. The other rows break one header and fix its
// message, which separates a missing header, a value with bytes outside printable ASCII and a
// readable value of the wrong form.
const FailureCase kFailures[] = {
    {"unparsable content type", [](auto& r) { r.headers.Set("Content-Type", "json"); },
     "unknown content type"},
    {"content type checked before the key",
     [](auto& r) {
       // The text has no slash, so it is not a media type, and this is reported although the key
       // is missing too.
       r.headers.Set("Content-Type", "nonsense");
       r.headers.Remove("Shell-Invoke-Key");
     },
     "unknown content type"},
    {"no key", [](auto& r) { r.headers.Remove("Shell-Invoke-Key"); },
     "missing Shell-Invoke-Key header"},
    {"key not ASCII", [](auto& r) { r.headers.Set("Shell-Invoke-Key", "k\xc3\xa9y"); },
     "Shell invoke key header value must be a string"},
    {"key checked before origin",
     [](auto& r) {
       // With both headers gone, the key's message must win.
       r.headers.Remove("Shell-Invoke-Key");
       r.headers.Remove("Origin");
     },
     "missing Shell-Invoke-Key header"},
    {"no origin", [](auto& r) { r.headers.Remove("Origin"); }, "missing Origin header"},
    {"origin with DEL", [](auto& r) { r.headers.Set("Origin", "https://a\x7f.example"); },
     "Origin header value must be a string"},
    {"origin null", [](auto& r) { r.headers.Set("Origin", "null"); },
     "Origin header is not a valid URL"},
    {"origin relative", [](auto& r) { r.headers.Set("Origin", "/index.html"); },
     "Origin header is not a valid URL"},
    {"origin checked before callback",
     [](auto& r) {
       // "null" is a value browsers do send as an origin, but it does not parse as a URL.
       r.headers.Set("Origin", "null");
       r.headers.Remove("Shell-Callback");
     },
     "Origin header is not a valid URL"},
    {"both ids missing names the callback",
     [](auto& r) {
       // The callback id is read first, so it is the one named.
       r.headers.Remove("Shell-Callback");
       r.headers.Remove("Shell-Error");
     },
     "missing Shell-Callback header"},
    {"callback control byte", [](auto& r) { r.headers.Set("Shell-Callback", "1\x01"); },
     "Shell callback header value must be a string"},
    {"callback negative", [](auto& r) { r.headers.Set("Shell-Callback", "-5"); },
     "Shell callback header value must be a numeric string"},
    {"callback fraction", [](auto& r) { r.headers.Set("Shell-Callback", "1.5"); },
     "Shell callback header value must be a numeric string"},
    {"callback 2^32", [](auto& r) { r.headers.Set("Shell-Callback", "4294967296"); },
     "Shell callback header value must be a numeric string"},
    {"callback empty", [](auto& r) { r.headers.Set("Shell-Callback", ""); },
     "Shell callback header value must be a numeric string"},
    {"callback with space", [](auto& r) { r.headers.Set("Shell-Callback", " 5"); },
     "Shell callback header value must be a numeric string"},
    {"no error id", [](auto& r) { r.headers.Remove("Shell-Error"); }, "missing Shell-Error header"},
    {"error id not ASCII", [](auto& r) { r.headers.Set("Shell-Error", "\xff"); },
     "Shell error header value must be a string"},
    {"error id only a plus", [](auto& r) { r.headers.Set("Shell-Error", "+"); },
     "Shell error header value must be a numeric string"},
    {"error id checked before body",
     [](auto& r) {
       r.headers.Set("Shell-Error", "x");
       // An open brace alone would give a parse error, so the message proves that the body was not
       // reached.
       SetBody(r, "{");
     },
     "Shell error header value must be a numeric string"},
    {"JSON with charset",
     [](auto& r) { r.headers.Set("Content-Type", "application/json; charset=utf-8"); },
     "content type application/json; charset=utf-8 is not implemented"},
    {"text body", [](auto& r) { r.headers.Set("Content-Type", "text/plain"); },
     "content type text/plain is not implemented"},
};

TEST(DecodeInvokePost, FailsWithTheFirstFailingCheck) {
  for (const auto& c : kFailures) {
    SCOPED_TRACE(c.name);
    // Built anew for each row, so that changes do not pile up.
    HttpRequest request = ValidPost();
    c.change(request);
    auto decoded = DecodeInvokePost(request);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), c.message);
  }
}

TEST(DecodeInvokePost, ReadsEveryPartOfAValidRequest) {
  HttpRequest request = ValidPost();
  request.headers.Set("X-Extra", "1");
  auto decoded = DecodeInvokePost(request);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(decoded->command, "plugin:window|set_title");
  EXPECT_EQ(decoded->callback, 11u);
  EXPECT_EQ(decoded->error, 12u);
  // The header has no trailing slash; parsing it as a URL adds the root path.
  EXPECT_EQ(decoded->origin.href(), "https://app.pavo.example/");
  EXPECT_EQ(decoded->invoke_key, kKey);
  EXPECT_EQ(std::get<nlohmann::json>(decoded->body), nlohmann::json({{"title", "x"}}));
  // The header was set as X-Extra, so the lookup must ignore case.
  EXPECT_EQ(decoded->headers.Get("x-extra"), "1");
  // The five headers of ValidPost plus X-Extra: the ones already read into fields are kept as
  // well.
  EXPECT_EQ(decoded->headers.entries().size(), 6u);
}

struct IdCase {
  const char* header;
  std::uint32_t id;
};

TEST(DecodeInvokePost, AcceptsUnsignedDecimalIdsWithOptionalPlus) {
  // Leading zeros stay decimal, so "007" is 7, and 4294967295 is the largest value 32 bits can
  // hold. The failure table above covers the next number up.
  const IdCase cases[] = {{"+5", 5}, {"0", 0}, {"4294967295", 4294967295u}, {"007", 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    HttpRequest request = ValidPost();
    // Both headers get the same text because both ids follow the same number rules.
    request.headers.Set("Shell-Callback", c.header);
    request.headers.Set("Shell-Error", c.header);
    auto decoded = DecodeInvokePost(request);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->callback, c.id);
    EXPECT_EQ(decoded->error, c.id);
  }
}

struct BodyCase {
  const char* name;
  std::optional<std::string> content_type;  // nullopt: header absent
  std::string body;
  std::optional<nlohmann::json> json;  // nullopt: raw bytes expected
};

TEST(DecodeInvokePost, DecodesTheBodyByContentType) {
  // A Content-Type with non-ASCII bytes is treated like an absent one and yields raw bytes, unlike
  // the ASCII but malformed "json" above, which is an error. The lone "{" in that row would fail
  // as JSON, so success shows that it was not parsed. The octet stream row gives its length
  // explicitly because the first byte is zero and would otherwise end the string. An empty JSON
  // body counts as {} and not as a syntax error.
  const BodyCase cases[] = {
      {"empty JSON is an empty object", "application/json", "", nlohmann::json::object()},
      {"JSON array", "application/json", "[1,2]", nlohmann::json::array({1, 2})},
      {"type compared case-insensitively", "Application/JSON", "7", 7},
      {"no content type means bytes", std::nullopt, "{\"a\":1}", std::nullopt},
      {"non-ASCII content type means bytes", "application/json\xc3\xa9", "{", std::nullopt},
      {"octet stream", "application/octet-stream", std::string("\0\xff", 2), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = ValidPost();
    if (c.content_type) {
      request.headers.Set("Content-Type", *c.content_type);
    } else {
      request.headers.Remove("Content-Type");
    }
    SetBody(request, c.body);
    auto decoded = DecodeInvokePost(request);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    if (c.json) {
      // std::get throws if the body holds the other alternative, so this checks the kind of body
      // as well as its value.
      EXPECT_EQ(std::get<nlohmann::json>(decoded->body), *c.json);
    } else {
      EXPECT_EQ(std::get<std::vector<std::uint8_t>>(decoded->body), request.body);
    }
  }
}

TEST(DecodeInvokePost, ReportsTheJsonParserMessage) {
  struct Row {
    const char* body;
    const char* message_part;
  };
  // 1e999999 is well-formed JSON but too large for a double, so it gives a range message and not a
  // parse error. The row with \xff is a string that is not valid UTF-8.
  const Row rows[] = {
      {"{", "parse error"},
      {"[1,]", "parse error"},
      {"{\"a\":1} x", "parse error"},
      {"\"\xff\"", "parse error"},
      {"[1e999999]", "number overflow"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.body);
    HttpRequest request = ValidPost();
    SetBody(request, row.body);
    auto decoded = DecodeInvokePost(request);
    ASSERT_FALSE(decoded.ok());
    // Just a fragment is compared, which leaves the library free to word the rest.
    EXPECT_NE(decoded.error().find(row.message_part), std::string::npos) << decoded.error();
    // nlohmann's exception texts start with a bracketed tag such as
    // [json.exception.parse_error.101], which must be cut off before the message is passed on.
    EXPECT_FALSE(decoded.error().starts_with("[json.")) << decoded.error();
  }
}

struct CommandCase {
  const char* url;
  const char* command;
};

TEST(InvokeCommandFromUrl, IsThePercentDecodedPathWithoutItsSlash) {
  // The query and fragment are dropped before decoding, and an escaped slash becomes part of the
  // name: a%20b%2Fc gives "a b/c". The byte FF is not valid UTF-8 and turns into the replacement
  // character, EF BF BD. That expected text is split into two literals because the b of "byte" is
  // a hex digit and would be read as part of the escape before it. A URL with a bare slash and one
  // with no path both give an empty command.
  const CommandCase cases[] = {
      {"ipc://localhost/plugin%3Awindow%7Cset_title", "plugin:window|set_title"},
      {"http://ipc.localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch", "plugin:__SHELL_CHANNEL__|fetch"},
      {"ipc://localhost/do_something?x=1#y", "do_something"},
      {"ipc://localhost/a%20b%2Fc", "a b/c"},
      {"ipc://localhost/%E2%9C%93", "\xe2\x9c\x93"},
      {"ipc://localhost/bad%FFbyte",
       "bad\xef\xbf\xbd"
       "byte"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(InvokeCommandFromUrl(c.url), c.command);
  }
}

}  // namespace
}  // namespace pavo
