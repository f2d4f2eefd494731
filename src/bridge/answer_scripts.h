// The scripts through which the native side answers a page without HTTP:
// callback calls, console errors and the response channel that moves a body
// into a callback inline or, when it is large, through the channel-data
// fetch. Used by the message-channel responder and by page-created channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/channel_data_queue.h"
#include "bridge/invoke_response.h"
#include "bridge/webview_handle.h"

namespace pavo {

// Longer JSON objects and arrays are passed through JSON.parse, which
// engines parse faster than the same text as a literal.
inline constexpr std::size_t kJsonParseMinLength = 10241;
// Engines cap string length; a JSON.parse('...') form that reaches this is
// sent as a plain literal instead.
inline constexpr std::size_t kJsonParseFormLimit = (std::size_t{1} << 30) - 2;
// Bodies below these sizes are written into the answer script; larger ones
// wait in the channel-data queue for the page to fetch.
inline constexpr std::size_t kInlineJsonLimit = 8192;
inline constexpr std::size_t kInlineBytesLimit = 1024;

// "window.__SHELL_INTERNALS__.runCallback(<id>, <value>)" with `value` verbatim.
std::string RunCallbackScript(std::uint32_t id, std::string_view value);

// The script expression for a JSON result or error: the text itself, or the
// JSON.parse('...') form for a long object or array.
std::string JsonValueExpression(std::string_view json_text,
                                std::size_t form_limit = kJsonParseFormLimit);

// runCallback with a JSON result or error, by the rule above.
std::string ResultScript(std::uint32_t id, std::string_view json_text);

// "console.error(<message as a JSON string>)".
std::string ConsoleErrorScript(std::string_view message);

// The bytes as a JSON array of numbers: "[1,2,3]".
std::string ByteArrayJson(const RawBytes& bytes);

// The JSON text of a value as the page receives it; text that is not UTF-8
// is repaired rather than failing the answer.
std::string JsonTextOf(const nlohmann::json& value);

// The script that hands `body` to callback `id` as "<prefix><value><suffix>":
// inline for small bodies, otherwise after storing it in `queue` (for the
// page in `owner`, when given) and fetching it back with
// plugin:__SHELL_CHANNEL__|fetch.
std::string ChannelDeliveryScript(ChannelDataQueue& queue, std::uint32_t id, ChannelBody body,
                                  std::string_view prefix = {}, std::string_view suffix = {},
                                  const std::shared_ptr<WebviewHandle>& owner = nullptr);

// Sends one body to callback `id` over the response channel.
void SendOverResponseChannel(WebviewHandle& webview, ChannelDataQueue& queue, std::uint32_t id,
                             ChannelBody body);
void SendOverResponseChannel(const std::shared_ptr<WebviewHandle>& webview, ChannelDataQueue& queue,
                             std::uint32_t id, ChannelBody body);

}  // namespace pavo
