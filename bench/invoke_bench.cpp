// The invoke transport's per-request cost: a refused POST and a refused
// posted message from decoding to answer, with the compiled permission set,
// and the answer script of a large JSON result. Refusals happen at the gate,
// before any family is looked up, so only the channel family is registered.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bridge/answer_scripts.h"
#include "bridge/channel_family.h"
#include "bridge/invoke_transport.h"
#include "context/app_context.h"

namespace pavo {
namespace {

class NullWebview : public WebviewHandle {
 public:
  const std::string& label() const override { return label_; }
  const std::string& window_label() const override { return label_; }
  std::string current_url() const override { return "https://app.pavo.example/"; }
  void EvaluateScript(std::string script) override { benchmark::DoNotOptimize(script); }

 private:
  std::string label_ = "main";
};

struct Bridge {
  InvokeKey key = InvokeKey::Generate();
  std::shared_ptr<WebviewRegistry> webviews = std::make_shared<WebviewRegistry>();
  std::unique_ptr<InvokeTransport> transport;

  Bridge() {
    auto context = BuildAppContext("https://app.pavo.example/").value();
    auto families = std::make_shared<FamilyRegistry>();
    auto queue = std::make_shared<ChannelDataQueue>();
    families->Register(std::make_unique<ChannelFamily>(queue));
    webviews->Add(std::make_shared<NullWebview>());
    transport = std::make_unique<InvokeTransport>(key, context->permissions, families, queue,
                                                  webviews, PlatformFacts::Windows());
  }
};

void BM_RefusedPost(benchmark::State& state) {
  Bridge bridge;
  HttpRequest request;
  request.method = "POST";
  request.url = "ipc://localhost/plugin%3Awindow%7Cset_title";
  request.headers.Set("Content-Type", "application/json");
  request.headers.Set("Shell-Invoke-Key", bridge.key.text());
  request.headers.Set("Origin", "https://app.pavo.example");
  request.headers.Set("Shell-Callback", "3141592653");
  request.headers.Set("Shell-Error", "2718281828");
  const std::string body = R"({"value":"Pavo"})";
  request.body.assign(body.begin(), body.end());
  for (auto _ : state) {
    HttpResponse answer;
    // The transport takes the request over, as a host hands over each one it
    // builds from the engine's; the copy stands in for that building.
    HttpRequest handed_over = request;
    bridge.transport->HandleInvokeRequest(
        std::move(handed_over), "main",
        [&](HttpResponse response) { answer = std::move(response); });
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_RefusedPost);

void BM_RefusedPostedMessage(benchmark::State& state) {
  Bridge bridge;
  const std::string message =
      R"({"cmd":"plugin:window|set_title","callback":3141592653,"error":2718281828,)"
      R"("options":{"customProtocolIpcBlocked":true},"payload":{"value":"Pavo"},)"
      R"("__SHELL_INVOKE_KEY__":")" +
      std::string(bridge.key.text()) + "\"}";
  for (auto _ : state) {
    bridge.transport->HandlePostedMessage(message, "main", "https://app.pavo.example/");
  }
}
BENCHMARK(BM_RefusedPostedMessage);

// About 100 KB of JSON with quotes and backslashes to escape.
std::string LargeJsonResult() {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 0; rows.dump().size() < 100 * 1024; ++i) {
    rows.push_back({{"id", i},
                    {"path", "C:\\Users\\pavo\\file-" + std::to_string(i)},
                    {"note", "it's row " + std::to_string(i)}});
  }
  return rows.dump();
}

void BM_LargeResultScript(benchmark::State& state) {
  const std::string json = LargeJsonResult();
  for (auto _ : state) {
    std::string script = ResultScript(3141592653u, json);
    benchmark::DoNotOptimize(script);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_LargeResultScript);

}  // namespace
}  // namespace pavo
