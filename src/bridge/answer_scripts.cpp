#include "bridge/answer_scripts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "bridge/channel_family.h"

namespace pavo {
namespace {

constexpr std::string_view kRunCallback = "window.__SHELL_INTERNALS__.runCallback(";
constexpr std::string_view kJsonParseOpen = "JSON.parse('";
constexpr std::string_view kJsonParseClose = "')";

std::string FetchScript(std::uint32_t id, std::uint32_t data_id, std::string_view prefix,
                        std::string_view suffix) {
  std::string script = "window.__SHELL_INTERNALS__.invoke('";
  script += kFetchChannelDataCommand;
  script += "', null, { headers: { 'Shell-Channel-Id': '";
  script += std::to_string(data_id);
  script += "' } }).then((response) => ";
  script += RunCallbackScript(id, std::string(prefix) + "response" + std::string(suffix));
  script += ").catch(console.error)";
  return script;
}

}  // namespace

std::string RunCallbackScript(std::uint32_t id, std::string_view value) {
  std::string script;
  script.reserve(kRunCallback.size() + 14 + value.size());
  script += kRunCallback;
  script += std::to_string(id);
  script += ", ";
  script += value;
  script += ')';
  return script;
}

std::string JsonValueExpression(std::string_view json_text, std::size_t form_limit) {
  if (json_text.size() < kJsonParseMinLength ||
      (json_text.front() != '{' && json_text.front() != '[')) {
    return std::string(json_text);
  }
  auto needs_escape = [](char c) { return c == '\\' || c == '\''; };
  const std::size_t frame = kJsonParseOpen.size() + kJsonParseClose.size();
  // Counting is needed only when even a fully escaped text might reach the limit.
  if (frame + 2 * json_text.size() >= form_limit) {
    const auto escapes =
        static_cast<std::size_t>(std::count_if(json_text.begin(), json_text.end(), needs_escape));
    if (frame + json_text.size() + escapes >= form_limit) return std::string(json_text);
  }

  std::string form;
  form.reserve(frame + json_text.size() + json_text.size() / 8);
  form += kJsonParseOpen;
  // Copies the runs between characters to escape in one piece each.
  const char* run = json_text.data();
  const char* const end = run + json_text.size();
  for (const char* p = run; p != end; ++p) {
    if (needs_escape(*p)) {
      form.append(run, p);
      form += '\\';
      run = p;
    }
  }
  form.append(run, end);
  form += kJsonParseClose;
  return form;
}

std::string ResultScript(std::uint32_t id, std::string_view json_text) {
  return RunCallbackScript(id, JsonValueExpression(json_text));
}

std::string ConsoleErrorScript(std::string_view message) {
  return "console.error(" + JsonTextOf(std::string(message)) + ")";
}

std::string ByteArrayJson(const RawBytes& bytes) {
  std::string text;
  text.reserve(bytes.size() * 4 + 2);
  text += '[';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) text += ',';
    text += std::to_string(bytes[i]);
  }
  text += ']';
  return text;
}

std::string JsonTextOf(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ChannelDeliveryScript(ChannelDataQueue& queue, std::uint32_t id, ChannelBody body,
                                  std::string_view prefix, std::string_view suffix,
                                  const std::shared_ptr<WebviewHandle>& owner) {
  auto inline_value = [&](std::string_view value) {
    std::string delivered;
    delivered.reserve(prefix.size() + value.size() + suffix.size());
    delivered.append(prefix).append(value).append(suffix);
    return RunCallbackScript(id, delivered);
  };
  if (const auto* json = std::get_if<JsonText>(&body);
      json && json->text.size() < kInlineJsonLimit) {
    return inline_value(json->text);
  }
  if (const auto* bytes = std::get_if<RawBytes>(&body);
      bytes && bytes->size() < kInlineBytesLimit) {
    return inline_value("new Uint8Array(" + ByteArrayJson(*bytes) + ").buffer");
  }
  std::uint32_t data_id = queue.Push(std::move(body), owner);
  return FetchScript(id, data_id, prefix, suffix);
}

void SendOverResponseChannel(WebviewHandle& webview, ChannelDataQueue& queue, std::uint32_t id,
                             ChannelBody body) {
  webview.EvaluateScript(ChannelDeliveryScript(queue, id, std::move(body)));
}

void SendOverResponseChannel(const std::shared_ptr<WebviewHandle>& webview, ChannelDataQueue& queue,
                             std::uint32_t id, ChannelBody body) {
  webview->EvaluateScript(ChannelDeliveryScript(queue, id, std::move(body), {}, {}, webview));
}

}  // namespace pavo
