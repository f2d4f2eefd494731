// Stands in for the native side of one web view so that the page scripts can
// be tried in a real engine. A test drives it with JSON lines on standard
// input and reads JSON lines from standard output:
//
//   in  {"type":"scripts","window":"main","webview":"main","scheme":"http"}
//   out {"type":"scripts","scripts":[...]}   message channel script first
//   in  {"type":"http","id":1,"method":"POST","url":"http://ipc.localhost/x",
//        "headers":[["name","value"],...],"body":"<base64>"}
//   out {"type":"http","id":1,"status":200,"headers":[[...]],"body":"<base64>"}
//   in  {"type":"message","text":"...","url":"https://app.pavo.test/"}
//   out {"type":"eval","script":"..."}       for every script the bridge runs
//   in  {"type":"event_scripts","event":"e","eventId":1,"target":{...},
//        "handler":7,"payload":"<JSON text>","ids":[1]}
//   out {"type":"event_scripts","registration":"...","delivery":"..."}
//
// Pages reach the invoke endpoint at http://ipc.localhost/ and the local
// origin at http://shell.localhost/, as on Windows.
#include <cstdint>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/channel_data_queue.h"
#include "bridge/channel_family.h"
#include "bridge/event_bus.h"
#include "bridge/event_scripts.h"
#include "bridge/family_registry.h"
#include "bridge/invoke_key.h"
#include "bridge/invoke_transport.h"
#include "bridge/local_asset_handler.h"
#include "bridge/page_scripts.h"
#include "bridge/webview_handle.h"
#include "bridge/webview_origin.h"
#include "bridge/webview_registry.h"
#include "commands/builtin_families.h"
#include "context/app_context.h"
#include "support/fatal.h"
#include "support/task_runner.h"
#include "support/url/url.h"

namespace pavo {
namespace {

constexpr std::string_view kStartUrl = "https://app.pavo.test/";
constexpr std::string_view kLabel = "main";
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  std::size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += kBase64Alphabet[(n >> shift) & 63];
  }
  if (i < bytes.size()) {
    std::uint32_t n = bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= bytes[i + 1] << 8;
    out += kBase64Alphabet[(n >> 18) & 63];
    out += kBase64Alphabet[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64Alphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text) {
  std::vector<std::uint8_t> out;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    std::size_t value = kBase64Alphabet.find(c);
    if (value == std::string_view::npos) continue;  // padding
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

// Standard output is shared by the reader thread and the task runner.
class Output {
 public:
  void Send(const nlohmann::json& line) {
    std::lock_guard lock(mutex_);
    std::cout << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n'
              << std::flush;
  }

 private:
  std::mutex mutex_;
};

// The web view as the bridge sees it: every evaluated script goes to the test.
class ForwardingWebview : public WebviewHandle {
 public:
  explicit ForwardingWebview(Output& output) : output_(output) {}

  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return label_; }
  std::string current_url() const override {
    std::lock_guard lock(mutex_);
    return url_;
  }
  void EvaluateScript(std::string script) override {
    output_.Send({{"type", "eval"}, {"script", std::move(script)}});
  }

  void set_current_url(std::string url) {
    std::lock_guard lock(mutex_);
    url_ = std::move(url);
  }

 private:
  Output& output_;
  const std::string label_{kLabel};
  mutable std::mutex mutex_;
  std::string url_{kStartUrl};
};

// "http://<name>.localhost/..." → "<name>://localhost/...", the form the
// handlers expect; nothing for any other URL.
std::optional<std::string> ProtocolUrl(std::string_view url, std::string_view name) {
  const std::string prefix = "http://" + std::string(name) + ".localhost/";
  if (url.substr(0, prefix.size()) != prefix) return std::nullopt;
  return std::string(name) + "://localhost/" + std::string(url.substr(prefix.size()));
}

HttpRequest ReadRequest(const nlohmann::json& line) {
  HttpRequest request;
  request.method = line.value("method", "GET");
  request.url = line.value("url", "");
  const nlohmann::json& headers = line.contains("headers") ? line["headers"] : nlohmann::json();
  if (headers.is_array()) {
    for (const auto& entry : headers) {
      request.headers.Append(entry[0].get<std::string>(), entry[1].get<std::string>());
    }
  } else if (headers.is_object()) {
    for (const auto& [name, value] : headers.items()) {
      request.headers.Append(name, value.get<std::string>());
    }
  }
  request.body = Base64Decode(line.value("body", ""));
  return request;
}

nlohmann::json WriteResponse(std::int64_t id, const HttpResponse& response) {
  nlohmann::json headers = nlohmann::json::array();
  for (const auto& [name, value] : response.headers.entries()) headers.push_back({name, value});
  return {{"type", "http"},
          {"id", id},
          {"status", response.status},
          {"headers", headers},
          {"body", Base64Encode(response.body)}};
}

int Run() {
  Output output;
  auto built = BuildAppContext(std::string(kStartUrl));
  if (!built) Fatal(built.error());
  std::shared_ptr<const AppContext> context = built.value();

  const PlatformFacts platform = PlatformFacts::Windows();
  const InvokeKey key = InvokeKey::Generate();
  const RunScripts run_scripts = RenderRunScripts(key, platform);

  auto webview = std::make_shared<ForwardingWebview>(output);
  auto webviews = std::make_shared<WebviewRegistry>();
  webviews->Add(webview);
  // Outlives everything that posts to it: the asset handler and the families.
  TaskRunner tasks(2);

  auto families = std::make_shared<FamilyRegistry>();
  const FamilyServices services{platform, std::make_shared<EventBus>(webviews), &tasks};
  for (auto& family : MakeBuiltinFamilies(services)) families->Register(std::move(family));
  auto channel_data = std::make_shared<ChannelDataQueue>();
  families->Register(std::make_unique<ChannelFamily>(channel_data));
  if (auto initialized = families->InitializeAll(context->config.family_settings); !initialized) {
    Fatal(initialized.error());
  }
  InvokeTransport transport(key, context->permissions, families, channel_data, webviews, platform);

  auto start_url = Url::Parse(kStartUrl);
  if (!start_url) Fatal(start_url.error());
  LocalAssetHandler assets(WebviewOrigin::FromStartUrl(start_url.value(), "http"), context, tasks);

  std::string text;
  while (std::getline(std::cin, text)) {
    nlohmann::json line = nlohmann::json::parse(text, nullptr, false);
    if (line.is_discarded()) Fatal("not a JSON line: " + text);
    const std::string type = line.value("type", "");
    if (type == "scripts") {
      WebviewScriptParams params;
      params.window_label = line.value("window", std::string(kLabel));
      params.webview_label = line.value("webview", std::string(kLabel));
      params.scheme = line.value("scheme", "http");
      params.security = context->config.security;
      std::vector<std::string> scripts = {
          MessageChannelScript("window.chrome.webview.postMessage")};
      for (std::string& script : BuildWebviewScripts(run_scripts, params)) {
        scripts.push_back(std::move(script));
      }
      output.Send({{"type", "scripts"}, {"scripts", scripts}});
    } else if (type == "http") {
      const std::int64_t id = line.value("id", std::int64_t{0});
      HttpRequest request = ReadRequest(line);
      auto respond = [&output, id](HttpResponse response) {
        output.Send(WriteResponse(id, response));
      };
      if (auto ipc = ProtocolUrl(request.url, "ipc")) {
        request.url = *ipc;
        transport.HandleInvokeRequest(request, kLabel, respond);
      } else if (auto local = ProtocolUrl(request.url, "shell")) {
        request.url = *local;
        assets.Handle(std::move(request), respond);
      } else {
        Fatal("no handler for " + request.url);
      }
    } else if (type == "message") {
      const std::string url = line.value("url", std::string(kStartUrl));
      webview->set_current_url(url);
      transport.HandlePostedMessage(line.value("text", ""), kLabel, url);
    } else if (type == "event_scripts") {
      const std::string event = line.value("event", "");
      const std::vector<std::uint32_t> ids = line.value("ids", std::vector<std::uint32_t>{});
      output.Send(
          {{"type", "event_scripts"},
           {"registration", ListenerRegistrationScript(event, line.value("eventId", 0u),
                                                       line["target"], line.value("handler", 0u))},
           {"delivery", EventDeliveryScript(event, line.value("payload", "null"), ids)}});
    } else {
      Fatal("unknown request type " + type);
    }
  }
  return 0;
}

}  // namespace
}  // namespace pavo

int main() { return pavo::Run(); }
