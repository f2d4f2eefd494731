/*
 * Checks that posted JSON text and a sender URL decode into an invoke request, or into an error
 * that names what was wrong. One complete message is the baseline: a table row edits a fresh copy
 * through a small function, which is then dumped to text and decoded, so a row differs from a good
 * message in one respect. Options may be absent, the other fields are required, and the origin
 * comes from the sender argument, never from the message.
 */
#include "bridge/message_decoder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace pavo {
namespace {

using nlohmann::json;

constexpr const char* kSender = "https://app.pavo.example/page";

json ValidMessage() {
  // The JSON library turns a braced list into an object when its items are all pairs that start
  // with a string; otherwise it becomes an array. The header and the flag are present and true
  // here, so a row that removes one has a visible effect.
  return {{"cmd", "plugin:window|set_title"},
          {"callback", 11},
          {"error", 12},
          {"options", {{"headers", {{"X-One", "1"}}}, {"customProtocolIpcBlocked", true}}},
          {"payload", {{"title", "x"}}},
          {"__SHELL_INVOKE_KEY__", "0123456789abcdefghij"}};
}

TEST(DecodePostedMessage, ReadsEveryField) {
  auto decoded = DecodePostedMessage(ValidMessage().dump(), kSender);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  const InvokeRequest& request = decoded->request;
  EXPECT_EQ(request.command, "plugin:window|set_title");
  EXPECT_EQ(request.callback, 11u);
  EXPECT_EQ(request.error, 12u);
  EXPECT_EQ(std::get<json>(request.body), json({{"title", "x"}}));
  // Header names are looked up without regard to case: the message spells it X-One.
  EXPECT_EQ(request.headers.Get("x-one"), "1");
  EXPECT_EQ(request.invoke_key, "0123456789abcdefghij");
  EXPECT_EQ(request.origin.href(), kSender);
  EXPECT_TRUE(decoded->custom_protocol_ipc_blocked);
}

struct OptionsCase {
  const char* name;
  std::function<void(json&)> change;
  std::vector<std::pair<std::string, std::string>> headers;
  bool blocked;
};

TEST(DecodePostedMessage, TreatsOptionsAsOptional) {
  // Null counts as missing. The header list and the flag are independent: removing or clearing the
  // flag leaves X-One in place.
  const OptionsCase cases[] = {
      {"no options", [](json& m) { m.erase("options"); }, {}, false},
      {"null options", [](json& m) { m["options"] = nullptr; }, {}, false},
      {"empty options", [](json& m) { m["options"] = json::object(); }, {}, false},
      {"flag false",
       [](json& m) { m["options"]["customProtocolIpcBlocked"] = false; },
       {{"X-One", "1"}},
       false},
      {"headers without flag",
       [](json& m) { m["options"].erase("customProtocolIpcBlocked"); },
       {{"X-One", "1"}},
       false},
      {"unsendable header names and values are dropped",
       [](json& m) {
         // A bad header costs only itself, not the message: the name with a space, the empty name
         // and the value with a line break go, and X-Ok stays. A value of the wrong JSON type is
         // different and rejects the whole message, as the failure table shows.
         m["options"]["headers"] = {
             {"bad name", "1"}, {"", "2"}, {"X-Ok", "3"}, {"X-Cr", "a\r\nb"}};
       },
       {{"X-Ok", "3"}},
       true},
      {"an Origin header does not change the origin",
       [](json& m) {
         // Kept as an ordinary header; the href check at the end of the loop shows that it has no
         // say in the origin.
         m["options"]["headers"] = {{"Origin", "https://shell.localhost"}};
       },
       {{"Origin", "https://shell.localhost"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json message = ValidMessage();
    c.change(message);
    auto decoded = DecodePostedMessage(message.dump(), kSender);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->request.headers.entries(), c.headers);
    EXPECT_EQ(decoded->custom_protocol_ipc_blocked, c.blocked);
    EXPECT_EQ(decoded->request.origin.href(), kSender);
  }
}

struct FailureCase {
  const char* name;
  // May edit one field or, as in the last row, replace the message altogether.
  std::function<void(json&)> change;
  const char* message_part;
};

TEST(DecodePostedMessage, RejectsMalformedMessages) {
  // The ids must be whole numbers from 0 to 4294967295. So -1, 1.5 and 4294967296, one past the
  // largest 32-bit value, are all refused, and the text "5" is not converted.
  const FailureCase cases[] = {
      {"no key", [](json& m) { m.erase("__SHELL_INVOKE_KEY__"); }, "__SHELL_INVOKE_KEY__"},
      {"no cmd", [](json& m) { m.erase("cmd"); }, "cmd"},
      {"no callback", [](json& m) { m.erase("callback"); }, "callback"},
      {"no error id", [](json& m) { m.erase("error"); }, "error"},
      {"no payload", [](json& m) { m.erase("payload"); }, "payload"},
      {"key not a string", [](json& m) { m["__SHELL_INVOKE_KEY__"] = 5; }, "__SHELL_INVOKE_KEY__"},
      {"cmd not a string", [](json& m) { m["cmd"] = json::array(); }, "cmd"},
      {"negative callback", [](json& m) { m["callback"] = -1; }, "callback"},
      {"fractional callback", [](json& m) { m["callback"] = 1.5; }, "callback"},
      {"callback 2^32", [](json& m) { m["callback"] = 4294967296u; }, "callback"},
      {"callback as text", [](json& m) { m["callback"] = "5"; }, "callback"},
      {"error id null", [](json& m) { m["error"] = nullptr; }, "error"},
      {"options not an object", [](json& m) { m["options"] = 1; }, "options"},
      {"header value not text",
       [](json& m) {
         m["options"]["headers"] = {{"X", 1}};
       },
       "headers"},
      {"headers not an object", [](json& m) { m["options"]["headers"] = "x"; }, "headers"},
      {"flag not a boolean", [](json& m) { m["options"]["customProtocolIpcBlocked"] = 1; },
       "customProtocolIpcBlocked"},
      {"not an object", [](json& m) { m = json::array({1}); }, "object"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    json message = ValidMessage();
    c.change(message);
    auto decoded = DecodePostedMessage(message.dump(), kSender);
    // Stop if decoding succeeded, since there is no error to read then.
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().find(c.message_part), std::string::npos) << decoded.error();
  }
}

TEST(DecodePostedMessage, ReportsTheParserMessageForText) {
  // Raw text, because a json value cannot hold either input. The first breaks off in the middle;
  // the second is well-formed, but 1e999999 does not fit a double, which the library reports as
  // another kind of error. Both must come back as a failed result.
  const std::pair<const char*, const char*> rows[] = {
      {"{\"cmd\":", "parse error"},
      {"{\"callback\":1e999999}", "number overflow"},
  };
  for (const auto& [text, message_part] : rows) {
    SCOPED_TRACE(text);
    auto decoded = DecodePostedMessage(text, kSender);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().find(message_part), std::string::npos) << decoded.error();
  }
}

TEST(DecodePostedMessage, NeedsAValidSenderUrl) {
  // The message is the valid one, so only the sender can cause this failure.
  auto decoded = DecodePostedMessage(ValidMessage().dump(), "not a url");
  ASSERT_FALSE(decoded.ok());
  EXPECT_NE(decoded.error().find("URL"), std::string::npos);
}

}  // namespace
}  // namespace pavo
