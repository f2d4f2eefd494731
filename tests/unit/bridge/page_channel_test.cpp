/*
 * Pins down how a channel string from a page becomes a PageChannel and which scripts its messages
 * turn into. A RecordingWebview keeps the scripts it is given, so the tests compare whole script
 * texts, including the index that grows with each Send or Close. The ChannelDataQueue passed to
 * Parse holds a payload that is not inlined until it is taken out by its data id.
 */
#include "bridge/page_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/answer_scripts.h"
#include "recording_webview.h"

namespace pavo {
namespace {

// An empty id marks a string that must be refused, and error is then the whole expected message.
struct ParseCase {
  const char* text;
  std::optional<std::uint32_t> id;
  const char* error;
};

TEST(PageChannel, ParsesChannelStrings) {
  // The error tells which half failed: a wrong prefix, colon included, gives "invalid channel
  // string", while a good prefix with a bad number gives "invalid channel ID". 4294967295 is the
  // largest 32-bit value, so 4294967296 has to be refused rather than wrap to 0.
  const ParseCase cases[] = {
      {"__CHANNEL__:5", 5, ""},
      {"__CHANNEL__:+5", 5, ""},
      {"__CHANNEL__:4294967295", 4294967295u, ""},
      {"__CHANNEL__:", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:-5", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:5x", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__:4294967296", std::nullopt, "invalid channel ID"},
      {"__CHANNEL__", std::nullopt, "invalid channel string"},
      {"", std::nullopt, "invalid channel string"},
      {"__channel__:5", std::nullopt, "invalid channel string"},
      {"CHANNEL__:5", std::nullopt, "invalid channel string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto channel = PageChannel::Parse(c.text, std::make_shared<bridge_test::RecordingWebview>(),
                                      std::make_shared<ChannelDataQueue>());
    if (c.id) {
      ASSERT_TRUE(channel.ok()) << channel.error();
      EXPECT_EQ(channel->id(), *c.id);
    } else {
      ASSERT_FALSE(channel.ok());
      EXPECT_EQ(channel.error(), c.error);
    }
  }
}

TEST(PageChannel, NumbersMessagesAcrossCopiesAndEndsWithTheNextIndex) {
  auto webview = std::make_shared<bridge_test::RecordingWebview>();
  auto queue = std::make_shared<ChannelDataQueue>();
  auto channel = PageChannel::Parse("__CHANNEL__:42", webview, queue);
  ASSERT_TRUE(channel.ok());
  // The copy must share the message counter with the original, since the sends below alternate
  // between the two and still expect 0, 1, 2, 3.
  PageChannel copy = *channel;

  channel->Send(JsonText{"{\"a\":1}"});
  copy.Send(RawBytes{1, 2});
  // 9004 bytes of JSON, which goes to the queue while the page gets a script that fetches it.
  channel->Send(JsonText{"[\"" + std::string(9000, 'x') + "\"]"});
  copy.Close();

  // Close uses up index 3, which equals the number of messages sent before it.
  const std::vector<std::string> expected = {
      "window.__SHELL_INTERNALS__.runCallback(42, { message: {\"a\":1}, index: 0 })",
      "window.__SHELL_INTERNALS__.runCallback(42, { message: new Uint8Array([1,2]).buffer, "
      "index: 1 })",
      "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, "
      "{ headers: { 'Shell-Channel-Id': '0' } }).then((response) => "
      "window.__SHELL_INTERNALS__.runCallback(42, { message: response, index: 2 }))"
      ".catch(console.error)",
      "window.__SHELL_INTERNALS__.runCallback(42, { end: true, index: 3 })",
  };
  EXPECT_EQ(webview->scripts(), expected);
  // Id 0 is the one the fetch script sends in its Shell-Channel-Id header.
  EXPECT_TRUE(queue->Take(0, webview->document(), "https://app.pavo.example").has_value());
}

}  // namespace
}  // namespace pavo
