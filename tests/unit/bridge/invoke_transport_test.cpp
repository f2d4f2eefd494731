/*
 * Drives the transport through its two entrances: HTTP requests, answered through a callback, and
 * posted messages, answered by scripts run in a recording web view. The fixture shares one
 * channel-data queue, family registry and web view registry with the transport, so a test can
 * prepare data and look at what was left behind. Both paths decode, check the key and authorize
 * before a family answers; tests stop a request at one of these stages or let it through and
 * compare the exact answer. Separate tests cover the helpers that build the HTTP answer.
 */
#include "bridge/invoke_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"
#include "bridge/message_decoder.h"
#include "bridge_test_support.h"
#include "recording_webview.h"

namespace pavo {
namespace {

using nlohmann::json;
using Headers = std::vector<HttpHeaders::Entry>;

// Header lists are compared in order, so expected lists end with these two in this order. The
// second lets page code on another origin read Shell-Response, which tells success from error.
const HttpHeaders::Entry kAllowOrigin{"Access-Control-Allow-Origin", "*"};
const HttpHeaders::Entry kExposeHeaders{"Access-Control-Expose-Headers", "Shell-Response"};

std::string BodyText(const HttpResponse& response) {
  return std::string(response.body.begin(), response.body.end());
}

class InvokeTransportTest : public ::testing::Test {
 protected:
  // Derived fixtures pass other permissions here. Registering the family and web view after the
  // transport is built works because the transport was given the same shared registries.
  explicit InvokeTransportTest(
      std::shared_ptr<PermissionSet> permissions = bridge_test::CompiledPermissions())
      : transport_(bridge_test::TestKey(), std::move(permissions), families_, queue_, webviews_,
                   PlatformFacts::Windows()) {
    families_->Register(std::make_unique<ChannelFamily>(queue_));
    webviews_->Add(webview_);
  }

  // Builds a complete request from a remote origin, with 11 as the callback id and 12 as the error
  // id. Tests change one part of it to reach a single failure.
  HttpRequest Post(std::string command, const char* origin = "https://app.pavo.example") {
    HttpRequest request;
    request.method = "POST";
    request.url = "ipc://localhost/" + EncodeCommand(command);
    request.headers.Set("Content-Type", "application/json");
    request.headers.Set("Shell-Invoke-Key", bridge_test::TestKey().text());
    request.headers.Set("Origin", origin);
    request.headers.Set("Shell-Callback", "11");
    request.headers.Set("Shell-Error", "12");
    return request;
  }

  // The answers `respond` received for one request.
  std::vector<HttpResponse> Send(const HttpRequest& request, std::string_view label = "main") {
    // A vector shows a missing or doubled answer as well as the usual single one. The callback
    // refers to this local, so it must run before HandleInvokeRequest returns.
    std::vector<HttpResponse> answers;
    transport_.HandleInvokeRequest(request, label,
                                   [&](HttpResponse response) { answers.push_back(response); });
    return answers;
  }

  // Escapes the separators used in command names: plugin:window|close becomes
  // plugin%3Awindow%7Cclose. Other characters pass unchanged, a percent sign included, so a test
  // command must not need more escaping than this.
  static std::string EncodeCommand(std::string_view command) {
    std::string encoded;
    for (char c : command) {
      if (c == ':')
        encoded += "%3A";
      else if (c == '|')
        encoded += "%7C";
      else if (c == ' ')
        encoded += "%20";
      else
        encoded += c;
    }
    return encoded;
  }

  std::shared_ptr<ChannelDataQueue> queue_ = std::make_shared<ChannelDataQueue>();
  std::shared_ptr<FamilyRegistry> families_ = std::make_shared<FamilyRegistry>();
  std::shared_ptr<WebviewRegistry> webviews_ = std::make_shared<WebviewRegistry>();
  std::shared_ptr<bridge_test::RecordingWebview> webview_ =
      std::make_shared<bridge_test::RecordingWebview>();
  // Members are initialized in declaration order, and the constructor takes families_, queue_ and
  // webviews_, so this must stay below them.
  InvokeTransport transport_;
};

struct EndpointCase {
  const char* name;
  std::string method;
  std::string label;
  std::uint16_t status;
  Headers headers;
  std::string body;
};

TEST_F(InvokeTransportTest, AnswersMethodsLabelsAndBadRequestsBeforeAuthorizing) {
  const Headers text{{"Content-Type", "text/plain"}, kAllowOrigin, kExposeHeaders};
  // A preflight gets 200 even for a label that does not exist, so it is answered before the web
  // view is looked up. Method names are case-sensitive: `post` is refused like GET.
  const EndpointCase cases[] = {
      {"preflight",
       "OPTIONS",
       "main",
       200,
       {{"Access-Control-Allow-Headers", "*"}, kAllowOrigin, kExposeHeaders},
       ""},
      {"preflight for an unknown web view",
       "OPTIONS",
       "gone",
       200,
       {{"Access-Control-Allow-Headers", "*"}, kAllowOrigin, kExposeHeaders},
       ""},
      {"GET", "GET", "main", 405, text, "only POST and OPTIONS are allowed"},
      {"lower-case post", "post", "main", 405, text, "only POST and OPTIONS are allowed"},
      {"unknown web view", "POST", "gone", 500, text, "failed to acquire webview reference"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = Post("plugin:window|close");
    request.method = c.method;
    auto answers = Send(request, c.label);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].status, c.status);
    EXPECT_EQ(answers[0].headers.entries(), c.headers);
    EXPECT_EQ(BodyText(answers[0]), c.body);
  }
}

TEST_F(InvokeTransportTest, AnswersDecodingFailuresWithPlainText) {
  HttpRequest request = Post("plugin:window|close");
  // Browsers send the text null as the origin of opaque documents, such as sandboxed frames. It
  // does not parse as a URL, so decoding stops. Unlike a refusal, this gives status 500 and no
  // Shell-Response header.
  request.headers.Set("Origin", "null");
  auto answers = Send(request);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(answers[0].headers.entries(),
            (Headers{{"Content-Type", "text/plain"}, kAllowOrigin, kExposeHeaders}));
  EXPECT_EQ(BodyText(answers[0]), "Origin header is not a valid URL");
}

// A refusal counts as a finished invocation: the status is 200, Shell-Response says error, and the
// body is a JSON string that the page can hand to its error callback.
TEST_F(InvokeTransportTest, AnswersARefusalAsAnErrorValue) {
  auto answers = Send(Post("plugin:window|set_title"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 200);
  EXPECT_EQ(answers[0].headers.entries(), (Headers{{"Shell-Response", "error"},
                                                   {"Content-Type", "application/json"},
                                                   kAllowOrigin,
                                                   kExposeHeaders}));
  EXPECT_EQ(BodyText(answers[0]), "\"Command plugin:window|set_title not allowed by ACL\"");
}

TEST_F(InvokeTransportTest, ServesChannelDataOnceThroughTheEndpoint) {
  const std::uint32_t id = queue_->Push(RawBytes{1, 2, 3});
  struct Row {
    const char* name;
    std::optional<std::string> channel_id;
    std::string response;
    std::string body;
  };
  // The rows share one queue and depend on their order: the first takes the entry out, so the
  // second finds nothing under the same id. An id that does not parse is reported like an absent
  // header.
  const Row rows[] = {
      {"stored id", std::to_string(id), "ok", "\x01\x02\x03"},
      {"same id again", std::to_string(id), "error", "\"data not found\""},
      {"never stored", "77", "error", "\"data not found\""},
      {"no header", std::nullopt, "error", "\"missing channel id header\""},
      {"garbage header", "abc", "error", "\"missing channel id header\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    HttpRequest request = Post(std::string(kFetchChannelDataCommand));
    if (row.channel_id) request.headers.Set("Shell-Channel-Id", *row.channel_id);
    auto answers = Send(request);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].headers.Get("Shell-Response"), row.response);
    EXPECT_EQ(BodyText(answers[0]), row.body);
  }
}

TEST_F(InvokeTransportTest, NeverAnswersAWrongKey) {
  HttpRequest request = Post(std::string(kFetchChannelDataCommand));
  // A wrong key gets no answer at all, not even an error. The diagnostic on stderr shows the key
  // that was received and must not reveal the expected one.
  request.headers.Set("Shell-Invoke-Key", "not-the-key");
  ::testing::internal::CaptureStderr();
  auto answers = Send(request);
  const std::string diagnostics = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.empty());
  EXPECT_NE(diagnostics.find("not-the-key"), std::string::npos);
  EXPECT_EQ(diagnostics.find(bridge_test::TestKey().text()), std::string::npos);
}

struct AnswerCase {
  const char* name;
  InvokeResponse response;
  Headers headers;
  std::string body;
};

TEST(InvokeAnswer, SetsResponseKindContentTypeAndCorsHeadersLast) {
  // Errors are serialized as JSON whether they are a string or an object, and they keep status
  // 200. The byte body is built with an explicit length because its first byte is zero and would
  // end a C string at once.
  const AnswerCase cases[] = {
      {"ok JSON",
       InvokeResponse::JsonTextOf("{\"a\":1}"),
       {{"Shell-Response", "ok"},
        {"Content-Type", "application/json"},
        kAllowOrigin,
        kExposeHeaders},
       "{\"a\":1}"},
      {"ok bytes",
       InvokeResponse::Bytes({0, 255}),
       {{"Shell-Response", "ok"},
        {"Content-Type", "application/octet-stream"},
        kAllowOrigin,
        kExposeHeaders},
       std::string("\0\xff", 2)},
      {"error",
       InvokeResponse::Error("no"),
       {{"Shell-Response", "error"},
        {"Content-Type", "application/json"},
        kAllowOrigin,
        kExposeHeaders},
       "\"no\""},
      {"error object",
       InvokeResponse::Error(json{{"code", 1}}),
       {{"Shell-Response", "error"},
        {"Content-Type", "application/json"},
        kAllowOrigin,
        kExposeHeaders},
       "{\"code\":1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HttpResponse answer = InvokeAnswer(c.response);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.headers.entries(), c.headers);
    EXPECT_EQ(BodyText(answer), c.body);
  }
}

TEST(AddCorsHeaders, ReplacesEarlierValuesAndGoesLast) {
  HttpResponse response;
  // The lower-case name must be found too, as header names ignore case. Old values are removed and
  // new ones appended, which leaves X-Other first.
  response.headers.Append("access-control-allow-origin", "https://x.example");
  response.headers.Append("Access-Control-Expose-Headers", "X");
  response.headers.Append("X-Other", "1");
  AddCorsHeaders(response);
  EXPECT_EQ(response.headers.entries(), (Headers{{"X-Other", "1"}, kAllowOrigin, kExposeHeaders}));
}

// Posted messages.

json Message(std::string command, bool blocked = true) {
  // The posted counterpart of Post, with the same callback ids. `blocked` tells the transport
  // whether the page can fetch through the custom protocol; with the default of true, large
  // answers stay in the script instead of going through the queue.
  return {{"cmd", std::move(command)},
          {"callback", 11},
          {"error", 12},
          {"options", {{"customProtocolIpcBlocked", blocked}}},
          {"payload", json::object()},
          {"__SHELL_INVOKE_KEY__", bridge_test::TestKey().text()}};
}

TEST_F(InvokeTransportTest, PostedMessageFailuresGoToTheConsoleAndAreNotAnswered) {
  json without_key = Message("plugin:__SHELL_CHANNEL__|fetch");
  without_key.erase("__SHELL_INVOKE_KEY__");
  // Three ways to fail decoding: no key, JSON cut short, and a value that is not an object. In
  // none of them is the error callback run, even where the message carries its id.
  const std::string texts[] = {without_key.dump(), "{\"cmd\":", "[]"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    webview_->Clear();
    transport_.HandlePostedMessage(text, "main", "https://shell.localhost/");
    // The expected text comes from the decoder itself, so this test fixes where the error goes and
    // leaves its wording free.
    auto decoded = DecodePostedMessage(text, "https://shell.localhost/");
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(webview_->scripts(), std::vector<std::string>{ConsoleErrorScript(decoded.error())});
  }
}

TEST_F(InvokeTransportTest, PostedMessagesAreAuthorizedAgainstTheSenderUrl) {
  struct Row {
    const char* name;
    json message;
    const char* label;
    const char* sender;
    std::vector<std::string> scripts;
  };
  json wrong_key = Message("plugin:__SHELL_CHANNEL__|fetch");
  wrong_key["__SHELL_INVOKE_KEY__"] = "wrong";
  // The sender URL decides between the two application-command rows: from the local page the
  // command passes authorization and is then not found, while the remote page is refused first.
  // Both errors go to callback 12. A wrong key or an unknown label runs no script.
  const Row rows[] = {
      {"remote refusal",
       Message("plugin:window|set_title"),
       "main",
       "https://app.pavo.example/",
       {RunCallbackScript(12, "\"Command plugin:window|set_title not allowed by ACL\"")}},
      {"local application command",
       Message("do_something"),
       "main",
       "https://shell.localhost/",
       {RunCallbackScript(12, "\"Command do_something not found\"")}},
      {"remote application command",
       Message("do_something"),
       "main",
       "https://app.pavo.example/",
       {RunCallbackScript(12, "\"Command do_something not allowed by ACL\"")}},
      {"wrong key", wrong_key, "main", "https://shell.localhost/", {}},
      {"unknown web view", Message("do_something"), "gone", "https://shell.localhost/", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The recorder collects scripts across calls, so the previous row's must be cleared before
    // comparing.
    webview_->Clear();
    ::testing::internal::CaptureStderr();
    transport_.HandlePostedMessage(row.message.dump(), row.label, row.sender);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(webview_->scripts(), row.scripts);
  }
}

TEST_F(InvokeTransportTest, ChannelFetchOverMessagesAnswersInline) {
  // The stored array is 9004 bytes and the protocol is not blocked, so by size it would qualify
  // for the queue. A fetch must answer in the script instead, or the page would receive another id
  // to fetch in place of its data.
  const std::string stored = "[\"" + std::string(9000, 'x') + "\"]";
  const std::uint32_t id = queue_->Push(JsonText{stored});
  json message = Message(std::string(kFetchChannelDataCommand), false);
  message["options"]["headers"] = {{"Shell-Channel-Id", std::to_string(id)}};
  transport_.HandlePostedMessage(message.dump(), "main", "https://app.pavo.example/");
  EXPECT_EQ(webview_->scripts(), std::vector<std::string>{ResultScript(11, stored)});
  // Ids are handed out in sequence, so getting id + 1 here proves that the transport pushed
  // nothing in between.
  EXPECT_EQ(queue_->Push(JsonText{"0"}), id + 1);  // nothing was queued again
}

// Grants one command to local pages under the label main, which is how ScriptAnswerTest sends it.
// Taking the value without a check relies on Make accepting these arguments.
std::shared_ptr<PermissionSet> GrantingTestAnswer() {
  auto grant = CommandGrant::Make(GrantContext::Local(), {"main"}, {});
  PermissionSet::Builder builder;
  builder.Allow("plugin:test|answer", std::move(grant).value());
  return std::make_shared<PermissionSet>(builder.Build());
}

class ScriptAnswerTest : public InvokeTransportTest {
 protected:
  // The base constructor runs first and creates families_, which then takes ownership of the
  // family. The raw pointer is kept so that tests can set the next answer; it stays usable while
  // the registry holds the family.
  ScriptAnswerTest() : InvokeTransportTest(GrantingTestAnswer()) {
    auto family = std::make_unique<bridge_test::ScriptedFamily>("test", "answer");
    family_ = family.get();
    families_->Register(std::move(family));
  }
  bridge_test::ScriptedFamily* family_ = nullptr;
};

TEST_F(ScriptAnswerTest, UsesTheResponseChannelOnlyWhenAllowed) {
  const std::string big_array = "[\"" + std::string(20000, 'x') + "\"]";
  const std::string mid_array = "[\"" + std::string(9000, 'x') + "\"]";
  const std::string mid_string = "\"" + std::string(9000, 'x') + "\"";
  struct Row {
    const char* name;
    bool blocked;
    InvokeResponse response;
    std::optional<std::string> script;  // nullopt: sent through the channel-data queue
  };
  // Size alone does not send an answer to the queue. A 9004-byte array goes there, being over 8192
  // bytes, but a 9002-byte string and a 20004-byte error stay in the script. For bytes, 2 stay
  // inline and 2000 are queued. When the protocol is blocked nothing is queued, and bytes arrive
  // as a plain number array instead of an ArrayBuffer.
  const Row rows[] = {
      {"error", false, InvokeResponse::Error("bad"), RunCallbackScript(12, "\"bad\"")},
      {"large error", false, InvokeResponse::Error(json::array({std::string(20000, 'x')})),
       ResultScript(12, big_array)},
      {"small object over the channel", false, InvokeResponse::JsonTextOf("{\"a\":1}"),
       RunCallbackScript(11, "{\"a\":1}")},
      {"array over 8 KiB over the channel", false, InvokeResponse::JsonTextOf(mid_array),
       std::nullopt},
      {"string is never channelled", false, InvokeResponse::JsonTextOf(mid_string),
       ResultScript(11, mid_string)},
      {"large array when blocked", true, InvokeResponse::JsonTextOf(big_array),
       ResultScript(11, big_array)},
      {"small bytes over the channel", false, InvokeResponse::Bytes({1, 2}),
       RunCallbackScript(11, "new Uint8Array([1,2]).buffer")},
      {"large bytes over the channel", false, InvokeResponse::Bytes(RawBytes(2000, 1)),
       std::nullopt},
      {"bytes when blocked", true, InvokeResponse::Bytes({1, 2}), RunCallbackScript(11, "[1,2]")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    webview_->Clear();
    family_->answer = row.response;
    // Pushing a dummy entry reveals the current id, so whatever the transport queues next must
    // have probe + 1. Taking that id below tells whether the answer went through the queue.
    const std::uint32_t probe = queue_->Push(JsonText{"0"});
    transport_.HandlePostedMessage(Message("plugin:test|answer", row.blocked).dump(), "main",
                                   "https://shell.localhost/");
    auto scripts = webview_->scripts();
    ASSERT_EQ(scripts.size(), 1u);
    if (row.script) {
      EXPECT_EQ(scripts[0], *row.script);
      EXPECT_FALSE(
          queue_->Take(probe + 1, webview_->document(), "https://app.pavo.example").has_value());
    } else {
      // A queued answer still runs one script, which must name the new id so that the page can
      // fetch the data.
      EXPECT_NE(scripts[0].find("'Shell-Channel-Id': '" + std::to_string(probe + 1) + "'"),
                std::string::npos)
          << scripts[0];
      EXPECT_TRUE(
          queue_->Take(probe + 1, webview_->document(), "https://app.pavo.example").has_value());
    }
  }
}

}  // namespace
}  // namespace pavo
