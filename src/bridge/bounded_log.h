// Standard-error lines that something outside the program can cause (a page,
// a dying web engine), held to a rate that cannot turn into unbounded
// output: at most `lines_per_window` lines in any window of `window`; the
// rest of a burst are only counted, and the count is written as one summary
// line before the next line that is let through (or when the log ends, at
// exit). Every line starts with the log's topic.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace pavo {

class BoundedLog {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sink = std::function<void(std::string_view line)>;

  // The standard error stream and the steady clock.
  static Sink StandardError();
  static Clock SteadyClock();

  BoundedLog(std::string topic, std::size_t lines_per_window, std::chrono::seconds window,
             Sink sink, Clock clock);
  ~BoundedLog();
  BoundedLog(const BoundedLog&) = delete;
  BoundedLog& operator=(const BoundedLog&) = delete;

  // Writes "<topic>: <text>" as one line, unless the window's lines are
  // used up. Any thread.
  void Write(std::string_view text);

 private:
  void WriteSummary();

  const std::string topic_;
  const std::size_t lines_per_window_;
  const std::chrono::seconds window_;
  Sink sink_;
  Clock clock_;
  std::mutex mutex_;  // guards the window below
  std::chrono::steady_clock::time_point window_start_{};
  std::size_t written_in_window_ = 0;
  std::size_t suppressed_ = 0;
};

}  // namespace pavo
