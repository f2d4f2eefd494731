// Parsing the two URLs every invocation carries: the endpoint it posts to
// and the Origin header of the page that sent it.
#include <benchmark/benchmark.h>

#include <string_view>

#include "support/url/url.h"

namespace {

void BM_ParseUrl(benchmark::State& state, std::string_view text) {
  for (auto _ : state) benchmark::DoNotOptimize(pavo::Url::Parse(text));
}
BENCHMARK_CAPTURE(BM_ParseUrl, InvokeEndpoint, "ipc://localhost/plugin%3Awindow%7Cset_title");
BENCHMARK_CAPTURE(BM_ParseUrl, Origin, "https://app.pavo.example");
BENCHMARK_CAPTURE(BM_ParseUrl, PageWithQuery,
                  "https://app.pavo.example/inbox/thread/42?view=compact&sort=date#message-7");

}  // namespace
