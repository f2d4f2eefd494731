#include "bridge/post_decoder.h"

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "bridge/page_json.h"
#include "support/decimal.h"
#include "support/mime/mime_type.h"
#include "support/url/percent_encoding.h"

namespace pavo {
namespace {

constexpr std::string_view kOctetStream = "application/octet-stream";
constexpr std::string_view kJson = "application/json";

// A header read as text: absent, present but not visible ASCII, or its value.
struct HeaderText {
  bool present = false;
  std::optional<std::string_view> text;
};

HeaderText ReadHeader(const HttpHeaders& headers, std::string_view name) {
  auto value = headers.Get(name);
  if (!value) return {};
  if (!IsVisibleAscii(*value)) return {true, std::nullopt};
  return {true, value};
}

Result<std::uint32_t> ReadCallbackId(const HttpHeaders& headers, std::string_view name,
                                     std::string_view label) {
  HeaderText header = ReadHeader(headers, name);
  if (!header.present) return Fail("missing " + std::string(name) + " header");
  if (!header.text) return Fail("Shell " + std::string(label) + " header value must be a string");
  auto id = ParseUint32(*header.text);
  if (!id) return Fail("Shell " + std::string(label) + " header value must be a numeric string");
  return *id;
}

}  // namespace

std::string InvokeCommandFromUrl(std::string_view url) {
  // The web view only hands over URLs it has parsed itself, so a URL that
  // does not parse names no command.
  auto parsed = Url::Parse(url);
  if (!parsed) return std::string();
  std::string_view path = parsed->pathname();
  if (!path.empty()) path.remove_prefix(1);
  return PercentDecodeToUtf8(path);
}

Result<InvokeRequest> DecodeInvokePost(HttpRequest request) {
  const HttpHeaders& headers = request.headers;
  std::string command = InvokeCommandFromUrl(request.url);

  // Kept as sent so that an unsupported type is reported the way the page wrote it.
  std::string content_type_text(kOctetStream);
  if (HeaderText header = ReadHeader(headers, "Content-Type"); header.text) {
    content_type_text = std::string(*header.text);
  }
  std::optional<MimeType> content_type = MimeType::Parse(content_type_text);
  if (!content_type) return Fail("unknown content type");

  HeaderText key = ReadHeader(headers, "Shell-Invoke-Key");
  if (!key.present) return Fail("missing Shell-Invoke-Key header");
  if (!key.text) return Fail("Shell invoke key header value must be a string");
  std::string invoke_key(*key.text);

  HeaderText origin_header = ReadHeader(headers, "Origin");
  if (!origin_header.present) return Fail("missing Origin header");
  if (!origin_header.text) return Fail("Origin header value must be a string");
  auto origin = Url::Parse(*origin_header.text);
  if (!origin) return Fail("Origin header is not a valid URL");

  PAVO_ASSIGN_OR_RETURN(const std::uint32_t callback,
                        ReadCallbackId(headers, "Shell-Callback", "callback"));
  PAVO_ASSIGN_OR_RETURN(const std::uint32_t error, ReadCallbackId(headers, "Shell-Error", "error"));

  static const MimeType octet_stream = *MimeType::Parse(kOctetStream);
  static const MimeType json = *MimeType::Parse(kJson);
  InvokeBody body;
  if (*content_type == octet_stream) {
    body.emplace<std::vector<std::uint8_t>>(std::move(request.body));
  } else if (*content_type == json) {
    if (request.body.empty()) {
      body.emplace<nlohmann::json>(nlohmann::json::object());
    } else {
      PAVO_ASSIGN_OR_RETURN(
          nlohmann::json parsed,
          ParseJsonText(std::string_view(reinterpret_cast<const char*>(request.body.data()),
                                         request.body.size())));
      body.emplace<nlohmann::json>(std::move(parsed));
    }
  } else {
    return Fail("content type " + content_type_text + " is not implemented");
  }

  return InvokeRequest{std::move(command),        callback,        error,
                       std::move(origin).value(), std::move(body), std::move(request.headers),
                       std::move(invoke_key)};
}

}  // namespace pavo
