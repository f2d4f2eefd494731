// Nesting depth of page values on every path a page's JSON takes: at the
// limit a value passes, one level more is refused with the documented
// message, and values far deeper (the size a page can post in a few hundred
// kilobytes) are refused without building them, also on the 1 MiB main
// thread stack of the Windows build.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"
#include "bridge/invoke_transport.h"
#include "bridge/message_decoder.h"
#include "bridge/page_json.h"
#include "bridge/post_decoder.h"
#include "bridge_test_support.h"
#include "recording_webview.h"

namespace pavo {
namespace {

using nlohmann::json;

// `depth` nested arrays or objects around a number.
std::string Nested(std::size_t depth, bool objects = false) {
  // An object level takes five characters to open and one to close, so depth * 6 + 1 is exact for
  // objects and more than enough for arrays. Nested(2, true) is {"a":{"a":1}}, 13 characters.
  std::string text;
  text.reserve(depth * 6 + 1);
  for (std::size_t i = 0; i < depth; ++i) text += objects ? "{\"a\":" : "[";
  text += "1";
  for (std::size_t i = 0; i < depth; ++i) text += objects ? '}' : ']';
  return text;
}

// Deep but cut short: only the opening brackets, as an attacker would send.
std::string Unclosed(std::size_t depth) { return std::string(depth, '['); }

// An open array with many shallow siblings first.
std::string WidePrefix(std::size_t siblings) {
  // The outer array stays open after a trailing comma: WidePrefix(2) gives "[[],[],". The caller
  // has to append one last element and the closing bracket.
  std::string text = "[";
  for (std::size_t i = 0; i < siblings; ++i) text += "[],";
  return text;
}

// One payload and whether it lies within the limit. The tests for each path share these rows, so a
// path that counted levels differently from the others would fail.
struct DepthCase {
  const char* name;
  std::string payload;
  bool accepted;
};

std::vector<DepthCase> DepthCases() {
  constexpr std::size_t kLimit = kPageJsonDepthLimit;
  // An enclosing container counts as a level of its own. The mixed row puts one object around
  // kLimit arrays, and the first wide row puts kLimit arrays inside the open outer array, so both
  // reach kLimit + 1 and fail. With kLimit - 1 inside, the same outer array ends exactly at the
  // limit. The 10,000 siblings close before the deep part starts, so they must not add to the
  // depth.
  return {
      {"flat", "1", true},
      {"arrays at the limit", Nested(kLimit), true},
      {"objects at the limit", Nested(kLimit, true), true},
      {"arrays one past the limit", Nested(kLimit + 1), false},
      {"objects one past the limit", Nested(kLimit + 1, true), false},
      {"mixed one past the limit", "{\"x\":" + Nested(kLimit) + "}", false},
      {"100,000 levels", Nested(100'000), false},
      {"1,000,000 objects", Nested(1'000'000, true), false},
      {"200 KB of unclosed brackets", Unclosed(200'000), false},
      {"deep after a wide prefix", WidePrefix(10'000) + Nested(kLimit) + "]", false},
      {"wide at the limit", WidePrefix(10'000) + Nested(kLimit - 1) + "]", true},
  };
}

TEST(PageJsonDepth, ParseJsonTextBoundsNesting) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    auto parsed = ParseJsonText(c.payload);
    ASSERT_EQ(parsed.ok(), c.accepted) << (parsed.ok() ? "" : parsed.error());
    if (!c.accepted) {
      // The text is spelled out here, which fixes both the wording and the number; the tests below
      // compare with PageJsonTooDeepMessage() instead.
      EXPECT_EQ(parsed.error(), "JSON value nested deeper than 128 levels");
    }
    if (c.accepted) {
      // The parser's bound and the walker's default bound have to agree on what is within the
      // limit.
      EXPECT_TRUE(JsonDepthWithin(*parsed));
    }
  }
}

TEST(PageJsonDepth, SyntaxErrorsKeepTheParserMessage) {
  // Two levels deep, so the refusal can come from nothing but the stray comma.
  auto parsed = ParseJsonText("[[1,]]");
  ASSERT_FALSE(parsed.ok());
  EXPECT_NE(parsed.error().find("parse error"), std::string::npos) << parsed.error();
}

TEST(PageJsonDepth, PostedMessagePayloadIsBoundedLikeAPostBody) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    // The payload is spliced in as text and sits one level inside the message object. Payloads at
    // exactly kLimit are still expected to pass, so the message's own braces must not count
    // against the payload.
    const std::string text = R"({"cmd":"plugin:event|emit","callback":1,"error":2,)"
                             R"("__SHELL_INVOKE_KEY__":"k","payload":)" +
                             c.payload + "}";
    auto decoded = DecodePostedMessage(text, "https://app.pavo.example/");
    ASSERT_EQ(decoded.ok(), c.accepted) << (decoded.ok() ? "" : decoded.error());
    if (!c.accepted) {
      EXPECT_EQ(decoded.error(), PageJsonTooDeepMessage());
    }
  }
}

TEST(PageJsonDepth, PostBodyIsBounded) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    // The headers are all valid, because DecodeInvokePost reports a bad header before it looks at
    // the body and would hide the depth result.
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Aevent%7Cemit";
    request.headers.Set("Content-Type", "application/json");
    request.headers.Set("Shell-Invoke-Key", "k");
    request.headers.Set("Origin", "https://app.pavo.example");
    request.headers.Set("Shell-Callback", "1");
    request.headers.Set("Shell-Error", "2");
    // Here the payload is the whole body, with no message object around it.
    request.body.assign(c.payload.begin(), c.payload.end());
    auto decoded = DecodeInvokePost(request);
    ASSERT_EQ(decoded.ok(), c.accepted) << (decoded.ok() ? "" : decoded.error());
    if (!c.accepted) {
      EXPECT_EQ(decoded.error(), PageJsonTooDeepMessage());
    }
  }
}

TEST(PageJsonDepth, JsonDepthWithinWalksValuesOfAnyDepth) {
  json deep = json::array();
  // Moving the value into its new parent keeps each pass cheap; a copy would duplicate the whole
  // chain built so far. The result is 200,001 arrays deep, counting the empty one at the centre,
  // which is past the default limit but under the 300,000 passed below.
  for (int i = 0; i < 200'000; ++i) deep = json::array({std::move(deep)});
  EXPECT_FALSE(JsonDepthWithin(deep));
  EXPECT_TRUE(JsonDepthWithin(deep, 300'000));
  // json::parse is called without a depth bound, so it builds both values and the walker alone
  // decides the boundary.
  EXPECT_TRUE(JsonDepthWithin(json::parse(Nested(kPageJsonDepthLimit))));
  EXPECT_FALSE(JsonDepthWithin(json::parse(Nested(kPageJsonDepthLimit + 1))));
  // A scalar has no nesting at all.
  EXPECT_TRUE(JsonDepthWithin(json("text")));
  // Destroying `deep` must not recurse either (the library frees iteratively).
}

// Through the transport: each channel's own error path, and no answer
// script ever carries a deep value.
class TransportDepthTest : public ::testing::Test {
 protected:
  TransportDepthTest()
      : transport_(bridge_test::TestKey(), bridge_test::CompiledPermissions(), families_, queue_,
                   webviews_, PlatformFacts::Windows()) {
    // The transport already holds these registries by shared pointer, so what is added now is
    // visible to it.
    families_->Register(std::make_unique<ChannelFamily>(queue_));
    webviews_->Add(webview_);
  }

  std::shared_ptr<ChannelDataQueue> queue_ = std::make_shared<ChannelDataQueue>();
  std::shared_ptr<FamilyRegistry> families_ = std::make_shared<FamilyRegistry>();
  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<bridge_test::RecordingWebview> webview_ =
      std::make_shared<bridge_test::RecordingWebview>();
  // Has to stay below the shared pointers: members are initialized in declaration order, and the
  // constructor hands queue_, families_ and webviews_ to the transport.
  InvokeTransport transport_;
};

TEST_F(TransportDepthTest, PostAnswers500WithTheDecoderMessage) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    HttpRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/plugin%3Aevent%7Cemit";
    request.headers.Set("Content-Type", "application/json");
    // The transport's own key, so that an accepted payload gets as far as the permission check.
    request.headers.Set("Shell-Invoke-Key", bridge_test::TestKey().text());
    request.headers.Set("Origin", "https://app.pavo.example");
    request.headers.Set("Shell-Callback", "1");
    request.headers.Set("Shell-Error", "2");
    request.body.assign(c.payload.begin(), c.payload.end());
    std::vector<HttpResponse> answers;
    transport_.HandleInvokeRequest(request, "main",
                                   [&](HttpResponse response) { answers.push_back(response); });
    // The answer is expected exactly once and before HandleInvokeRequest returns, since nothing
    // here waits for it.
    ASSERT_EQ(answers.size(), 1u);
    const std::string body(answers[0].body.begin(), answers[0].body.end());
    if (c.accepted) {
      // The permission refusal shows that the payload was decoded and the request moved on. It
      // arrives as a JSON string with quotes, whereas the depth message below is plain text.
      EXPECT_EQ(body, "\"Command plugin:event|emit not allowed by ACL\"");
    } else {
      EXPECT_EQ(answers[0].status, 500);
      EXPECT_EQ(body, PageJsonTooDeepMessage());
    }
  }
}

TEST_F(TransportDepthTest, PostedMessageGetsTheConsoleErrorScript) {
  for (const auto& c : DepthCases()) {
    SCOPED_TRACE(c.name);
    // The fixture's webview serves every row, so earlier scripts must go before the count of one
    // below can hold.
    webview_->Clear();
    // dump() writes no spaces, so the text "payload":null can be found literally and replaced. For
    // the flat row the message then ends in "payload":1} with the other fields untouched.
    const std::string text = json{
        {"cmd", "plugin:event|emit"},
        {"callback", 1},
        {"error", 2},
        {"__SHELL_INVOKE_KEY__", bridge_test::TestKey().text()},
        {"payload", nullptr}}.dump();
    // The payload goes in as text: a deep one could not be built as a value here.
    const std::string with_payload =
        text.substr(0, text.find("\"payload\":null")) + "\"payload\":" + c.payload +
        text.substr(text.find("\"payload\":null") + std::string_view("\"payload\":null").size());
    transport_.HandlePostedMessage(with_payload, "main", "https://app.pavo.example/");
    const auto scripts = webview_->scripts();
    ASSERT_EQ(scripts.size(), 1u);
    if (c.accepted) {
      EXPECT_NE(scripts[0].find("not allowed by ACL"), std::string::npos) << scripts[0];
    } else {
      // Comparing the whole script also proves that no part of the deep payload is echoed back to
      // the page.
      EXPECT_EQ(scripts[0], ConsoleErrorScript(PageJsonTooDeepMessage()));
    }
  }
}

}  // namespace
}  // namespace pavo
