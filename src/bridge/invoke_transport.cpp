#include "bridge/invoke_transport.h"

#include <utility>

#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"
#include "bridge/message_decoder.h"
#include "bridge/post_decoder.h"

namespace pavo {
namespace {

HttpResponse PlainText(std::uint16_t status, std::string_view body) {
  HttpResponse response = HttpResponse::Text(status, "text/plain", body);
  AddCorsHeaders(response);
  return response;
}

HttpResponse WithBody(std::string_view result, std::string_view content_type,
                      std::vector<std::uint8_t> body) {
  HttpResponse response;
  response.status = 200;
  response.headers.Set("Shell-Response", result);
  response.headers.Set("Content-Type", content_type);
  response.body = std::move(body);
  AddCorsHeaders(response);
  return response;
}

std::vector<std::uint8_t> BytesOf(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Answers a posted message by evaluating scripts in the web view that sent it.
class ScriptAnswer {
 public:
  ScriptAnswer(std::shared_ptr<WebviewHandle> webview, std::shared_ptr<ChannelDataQueue> queue,
               std::uint32_t callback, std::uint32_t error, bool channel_allowed)
      : webview_(std::move(webview)),
        queue_(std::move(queue)),
        callback_(callback),
        error_(error),
        channel_allowed_(channel_allowed) {}

  void operator()(InvokeResponse response) const {
    if (auto* err = std::get_if<InvokeResponse::Err>(&response.result)) {
      webview_->EvaluateScript(ResultScript(error_, JsonTextOf(err->value)));
      return;
    }
    auto& body = std::get<InvokeResponse::Ok>(response.result).body;
    if (auto* json = std::get_if<JsonText>(&body)) {
      const bool structured =
          !json->text.empty() && (json->text.front() == '{' || json->text.front() == '[');
      if (channel_allowed_ && structured) {
        SendOverResponseChannel(webview_, *queue_, callback_, std::move(*json));
      } else {
        webview_->EvaluateScript(ResultScript(callback_, json->text));
      }
      return;
    }
    auto& bytes = std::get<RawBytes>(body);
    if (channel_allowed_) {
      SendOverResponseChannel(webview_, *queue_, callback_, std::move(bytes));
    } else {
      webview_->EvaluateScript(ResultScript(callback_, ByteArrayJson(bytes)));
    }
  }

 private:
  std::shared_ptr<WebviewHandle> webview_;
  std::shared_ptr<ChannelDataQueue> queue_;
  std::uint32_t callback_;
  std::uint32_t error_;
  bool channel_allowed_;
};

}  // namespace

void AddCorsHeaders(HttpResponse& response) {
  response.headers.Remove("Access-Control-Allow-Origin");
  response.headers.Remove("Access-Control-Expose-Headers");
  response.headers.Append("Access-Control-Allow-Origin", "*");
  response.headers.Append("Access-Control-Expose-Headers", "Shell-Response");
}

HttpResponse InvokeAnswer(const InvokeResponse& response) {
  if (const auto* err = std::get_if<InvokeResponse::Err>(&response.result)) {
    return WithBody("error", "application/json", BytesOf(JsonTextOf(err->value)));
  }
  const auto& body = std::get<InvokeResponse::Ok>(response.result).body;
  if (const auto* json = std::get_if<JsonText>(&body)) {
    return WithBody("ok", "application/json", BytesOf(json->text));
  }
  return WithBody("ok", "application/octet-stream", std::get<RawBytes>(body));
}

InvokeTransport::InvokeTransport(InvokeKey key, std::shared_ptr<PermissionSet> permissions,
                                 std::shared_ptr<FamilyRegistry> families,
                                 std::shared_ptr<ChannelDataQueue> channel_data,
                                 std::shared_ptr<WebviewRegistry> webviews,
                                 const PlatformFacts& platform)
    : authorizer_(std::move(key), std::move(permissions), std::move(families),
                  RequestOriginClassifier(platform)),
      channel_data_(std::move(channel_data)),
      webviews_(std::move(webviews)) {}

void InvokeTransport::HandleInvokeRequest(HttpRequest request, std::string_view webview_label,
                                          std::function<void(HttpResponse)> respond) const {
  if (request.method == "OPTIONS") {
    HttpResponse preflight;
    preflight.status = 200;
    preflight.headers.Set("Access-Control-Allow-Headers", "*");
    AddCorsHeaders(preflight);
    respond(std::move(preflight));
    return;
  }
  if (request.method != "POST") {
    respond(PlainText(405, "only POST and OPTIONS are allowed"));
    return;
  }
  std::shared_ptr<WebviewHandle> webview = webviews_->Find(webview_label);
  if (!webview) {
    respond(PlainText(500, "failed to acquire webview reference"));
    return;
  }
  auto decoded = DecodeInvokePost(std::move(request));
  if (!decoded) {
    respond(PlainText(500, decoded.error()));
    return;
  }
  Responder responder(
      [respond = std::move(respond)](InvokeResponse response) { respond(InvokeAnswer(response)); });
  authorizer_.Handle(std::move(decoded).value(), std::move(responder), std::move(webview));
}

void InvokeTransport::HandlePostedMessage(std::string_view text, std::string_view webview_label,
                                          std::string_view sender_url) const {
  std::shared_ptr<WebviewHandle> webview = webviews_->Find(webview_label);
  if (!webview) return;
  auto decoded = DecodePostedMessage(text, sender_url);
  if (!decoded) {
    webview->EvaluateScript(ConsoleErrorScript(decoded.error()));
    return;
  }
  PostedMessage& message = decoded.value();
  const bool channel_allowed =
      message.request.command != kFetchChannelDataCommand && !message.custom_protocol_ipc_blocked;
  Responder responder(ScriptAnswer(webview, channel_data_, message.request.callback,
                                   message.request.error, channel_allowed));
  authorizer_.Handle(std::move(message.request), std::move(responder), std::move(webview));
}

void InvokeTransport::ForgetDocument(const WebviewHandle& webview) const {
  channel_data_->DropOwnedBy(webview);
}

}  // namespace pavo
