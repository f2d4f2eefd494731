// The standard-error line written for each invocation with a wrong invoke
// key, held to a rate a page cannot turn into unbounded output: at most
// kLinesPerWindow lines in any one-second window; the rest of a burst are
// only counted, and the count is written as one summary line before the
// next line that is let through (or when the log ends, at exit).
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace pavo {

class KeyMismatchLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view line)>;

  static constexpr std::size_t kLinesPerWindow = 20;
  static constexpr std::chrono::seconds kWindow{1};
  // Longer received keys are cut to this many bytes in the line.
  static constexpr std::size_t kShownKeyBytes = 64;

  // Writes to the standard error stream by the steady clock.
  KeyMismatchLog();
  KeyMismatchLog(Sink sink, Clock clock);
  ~KeyMismatchLog();
  KeyMismatchLog(const KeyMismatchLog&) = delete;
  KeyMismatchLog& operator=(const KeyMismatchLog&) = delete;

  // One wrong key; `received` (at most kShownKeyBytes of it) is written as
  // a JSON string so that the line stays one short line whatever it holds.
  // The expected key is never written.
  void Report(std::string_view received);

 private:
  void WriteSummary();

  Sink sink_;
  Clock clock_;
  std::mutex mutex_;  // guards the window below; reports may come from any thread
  std::chrono::steady_clock::time_point window_start_{};
  std::size_t written_in_window_ = 0;
  std::size_t suppressed_ = 0;
};

}  // namespace pavo
