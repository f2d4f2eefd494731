#include "bridge/message_decoder.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "support/text/ascii.h"

namespace pavo {
namespace {

using nlohmann::json;

// A JSON null counts as absent for the optional fields, as for a page
// that passes `options: null`.
const json* FindField(const json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

Result<const json*> RequireField(const json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end()) return Fail("missing field " + std::string(name));
  return &*it;
}

Result<std::uint32_t> RequireId(const json& object, std::string_view name) {
  return RequireField(object, name).and_then([&](const json* value) -> Result<std::uint32_t> {
    if (!value->is_number_unsigned() || value->get<std::uint64_t>() > 0xFFFFFFFFu) {
      return Fail("field " + std::string(name) + " must be an unsigned 32-bit integer");
    }
    return static_cast<std::uint32_t>(value->get<std::uint64_t>());
  });
}

Result<std::string> RequireText(const json& object, std::string_view name) {
  return RequireField(object, name).and_then([&](const json* value) -> Result<std::string> {
    if (!value->is_string()) return Fail("field " + std::string(name) + " must be a string");
    return value->get<std::string>();
  });
}

// A name or value no HTTP request could carry is dropped, so families see
// the same kind of headers on both paths.
bool IsSendableHeader(std::string_view name, std::string_view value) {
  return !name.empty() &&
         std::all_of(name.begin(), name.end(), [](char c) { return IsHttpTokenCodePoint(c); }) &&
         value.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

Result<HttpHeaders> ReadHeaders(const json& options) {
  HttpHeaders headers;
  const json* field = FindField(options, "headers");
  if (!field) return headers;
  if (!field->is_object()) return Fail("field options.headers must be an object of strings");
  for (const auto& [name, value] : field->items()) {
    if (!value.is_string()) return Fail("field options.headers must be an object of strings");
    const auto& text = value.get_ref<const std::string&>();
    if (IsSendableHeader(name, text)) headers.Append(name, text);
  }
  return headers;
}

}  // namespace

Result<PostedMessage> DecodePostedMessage(std::string_view text, std::string_view sender_url) {
  PAVO_ASSIGN_OR_RETURN(json message, ParseJsonText(text, kPageJsonDepthLimit + 1));
  if (!message.is_object()) return Fail("invoke message must be a JSON object");

  PAVO_ASSIGN_OR_RETURN(std::string command, RequireText(message, "cmd"));
  PAVO_ASSIGN_OR_RETURN(const std::uint32_t callback, RequireId(message, "callback"));
  PAVO_ASSIGN_OR_RETURN(const std::uint32_t error, RequireId(message, "error"));
  PAVO_RETURN_IF_ERROR(RequireField(message, "payload"));
  PAVO_ASSIGN_OR_RETURN(std::string key, RequireText(message, "__SHELL_INVOKE_KEY__"));

  HttpHeaders headers;
  bool blocked = false;
  if (const json* options = FindField(message, "options")) {
    if (!options->is_object()) return Fail("field options must be an object");
    PAVO_ASSIGN_OR_RETURN(headers, ReadHeaders(*options));
    if (const json* flag = FindField(*options, "customProtocolIpcBlocked")) {
      if (!flag->is_boolean()) {
        return Fail("field options.customProtocolIpcBlocked must be a boolean");
      }
      blocked = flag->get<bool>();
    }
  }

  auto origin = Url::Parse(sender_url);
  if (!origin) return Fail("the sending document's URL is not a valid URL");

  return PostedMessage{
      InvokeRequest{std::move(command), callback, error, std::move(origin).value(),
                    // Moved, not copied: the message is not read again.
                    InvokeBody(std::in_place_type<json>, std::move(message.at("payload"))),
                    std::move(headers), std::move(key)},
      blocked};
}

}  // namespace pavo
