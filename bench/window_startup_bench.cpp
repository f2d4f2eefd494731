// Process start → main window shown, for the real program under X.
// Run through `make bench`, which provides a display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "source_tree.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;

void BM_ProcessStartToWindowShown(benchmark::State& state) {
  pavo::testing::X11Session session;
  if (!session.connected()) {
    state.SkipWithError("no X display");
    return;
  }
  auto home = std::filesystem::temp_directory_path() / "pavo-startup-bench";
  setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pavo::testing::ChildProcess app({pavo::BuildTreePath(PAVO_DESKTOP_BINARY)});
    auto window = session.WaitForWindow("Pavo", 20s);
    auto shown = std::chrono::steady_clock::now();
    if (!window) {
      state.SkipWithError("the window did not appear");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
    session.RequestClose(*window);
    app.WaitForExit(20s);
  }
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_ProcessStartToWindowShown)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

}  // namespace
