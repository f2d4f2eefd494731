/*
 * Checks the JavaScript text that carries answers to a page: callback calls, the JSON.parse form
 * for long values, console errors and bodies sent over a response channel. Most cases sit right at
 * a size limit, one byte to each side, because size decides which form is written. The channel
 * test also reads the queue, since a large body is left there for the page to fetch.
 */
#include "bridge/answer_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "recording_webview.h"

namespace pavo {
namespace {

// A JSON array of one string, `size` bytes long in all.
std::string JsonArrayOfSize(std::size_t size, char fill = 'x') {
  // The brackets and quotes take 4 bytes, so `size` must be at least 4; a smaller one would wrap
  // around, as std::size_t is unsigned.
  return "[\"" + std::string(size - 4, fill) + "\"]";
}

TEST(AnswerScripts, RunCallbackWritesTheValueVerbatim) {
  EXPECT_EQ(RunCallbackScript(7, "true"), "window.__SHELL_INTERNALS__.runCallback(7, true)");
  EXPECT_EQ(RunCallbackScript(4294967295u, "{\"a\":1}"),
            "window.__SHELL_INTERNALS__.runCallback(4294967295, {\"a\":1})");
}

struct ExpressionCase {
  const char* name;
  std::string json;
  bool parsed;  // expected in the JSON.parse('...') form
};

// The parse form starts above 10240 bytes and only for objects and arrays; a string of 10241 bytes
// stays as it is. In the object case the 8 bytes taken off are the text around the filling.
TEST(AnswerScripts, LongObjectsAndArraysGoThroughJsonParse) {
  const ExpressionCase cases[] = {
      {"10240-byte array", JsonArrayOfSize(10240), false},
      {"10241-byte array", JsonArrayOfSize(10241), true},
      {"10241-byte object", "{\"k\":\"" + std::string(10241 - 8, 'x') + "\"}", true},
      {"10241-byte string", "\"" + std::string(10239, 'x') + "\"", false},
      {"short array", "[1]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string expression = JsonValueExpression(c.json);
    if (c.parsed) {
      EXPECT_EQ(expression, "JSON.parse('" + c.json + "')");
    } else {
      EXPECT_EQ(expression, c.json);
    }
    EXPECT_EQ(ResultScript(3, c.json), RunCallbackScript(3, expression));
  }
}

// The text is read twice, first as a JavaScript literal and then as JSON, so each backslash is
// doubled and each single quote gets one. Double quotes stay. The spaces only bring the array over
// the size limit.
TEST(AnswerScripts, EscapesBackslashesAndQuotesInsideJsonParse) {
  std::string json = R"(["it's","a\"b","c\\d")" + std::string(10241, ' ') + "]";
  EXPECT_EQ(JsonValueExpression(json),
            R"(JSON.parse('["it\'s","a\\"b","c\\\\d")" + std::string(10241, ' ') + "]')");
}

TEST(AnswerScripts, FallsBackToPlainJsonWhenTheParseFormWouldReachTheLimit) {
  // Filled with 10237 single quotes, each of which takes two characters once escaped.
  std::string json = JsonArrayOfSize(10241, '\'');
  // "JSON.parse('" + text with 10237 escapes + "')"
  const std::size_t form_length = 12 + json.size() + 10237 + 2;
  // The form is 12 + 10241 + 10237 + 2 = 20492 characters long. A limit of exactly that falls back
  // to plain JSON; 20493 allows the form.
  EXPECT_EQ(JsonValueExpression(json, form_length), json);
  EXPECT_EQ(JsonValueExpression(json, form_length + 1).size(), form_length);
  EXPECT_EQ(kJsonParseFormLimit, 1073741822u);
}

TEST(AnswerScripts, ConsoleErrorQuotesTheMessageAsJson) {
  EXPECT_EQ(ConsoleErrorScript("missing field \"cmd\"\n"),
            R"(console.error("missing field \"cmd\"\n"))");
  // A byte that is not valid UTF-8 becomes the replacement character U+FFFD, whose three bytes are
  // expected here.
  EXPECT_EQ(ConsoleErrorScript("bad \xff"), "console.error(\"bad \xef\xbf\xbd\")");
}

TEST(AnswerScripts, ByteArraysAreJsonNumbers) {
  EXPECT_EQ(ByteArrayJson({}), "[]");
  EXPECT_EQ(ByteArrayJson({0, 1, 255}), "[0,1,255]");
}

// A channel body flattened for comparison: its kind and its bytes.
std::pair<bool, std::string> Flatten(const ChannelBody& body) {
  // The flag keeps a JSON text and raw bytes with the same content from comparing equal.
  if (const auto* json = std::get_if<JsonText>(&body)) return {true, json->text};
  const auto& bytes = std::get<RawBytes>(body);
  return {false, std::string(bytes.begin(), bytes.end())};
}

struct ChannelCase {
  const char* name;
  ChannelBody body;
  bool queued;
};

// JSON is queued from 8192 bytes and raw bytes from 1024.
TEST(ResponseChannel, SendsSmallBodiesInlineAndQueuesLargeOnes) {
  const ChannelCase cases[] = {
      {"8191-byte JSON", JsonText{JsonArrayOfSize(8191)}, false},
      {"8192-byte JSON", JsonText{JsonArrayOfSize(8192)}, true},
      {"1023 bytes", RawBytes(1023, 7), false},
      {"1024 bytes", RawBytes(1024, 7), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bridge_test::RecordingWebview webview;
    ChannelDataQueue queue;
    // Pushes a small body just to learn the current id; a body queued next must get the id after
    // it.
    const std::uint32_t next_id = queue.Push(JsonText{"0"});
    SendOverResponseChannel(webview, queue, 9, c.body);
    ASSERT_EQ(webview.scripts().size(), 1u);
    const std::string script = webview.scripts()[0];
    if (c.queued) {
      const std::string data_id = std::to_string(next_id + 1);
      EXPECT_EQ(script,
                "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, "
                "{ headers: { 'Shell-Channel-Id': '" +
                    data_id +
                    "' } })"
                    ".then((response) => window.__SHELL_INTERNALS__.runCallback(9, response))"
                    ".catch(console.error)");
      auto stored = queue.Take(next_id + 1, webview.document(), "https://app.pavo.example");
      ASSERT_TRUE(stored.has_value());
      EXPECT_EQ(Flatten(*stored), Flatten(c.body));
    } else {
      // JSON goes in as written, while raw bytes are rebuilt in the page as an ArrayBuffer from a
      // list of numbers.
      std::string value =
          std::holds_alternative<JsonText>(c.body)
              ? std::get<JsonText>(c.body).text
              : "new Uint8Array(" + ByteArrayJson(std::get<RawBytes>(c.body)) + ").buffer";
      EXPECT_EQ(script, RunCallbackScript(9, value));
      // An inline body must leave nothing in the queue under the id it would have had.
      EXPECT_FALSE(
          queue.Take(next_id + 1, webview.document(), "https://app.pavo.example").has_value());
    }
  }
}

}  // namespace
}  // namespace pavo
