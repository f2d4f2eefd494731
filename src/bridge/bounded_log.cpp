#include "bridge/bounded_log.h"

#include <cstdio>

namespace pavo {

BoundedLog::Sink BoundedLog::StandardError() {
  return [](std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  };
}

BoundedLog::Clock BoundedLog::SteadyClock() { return std::chrono::steady_clock::now; }

BoundedLog::BoundedLog(std::string topic, std::size_t lines_per_window, std::chrono::seconds window,
                       Sink sink, Clock clock)
    : topic_(std::move(topic)),
      lines_per_window_(lines_per_window),
      window_(window),
      sink_(std::move(sink)),
      clock_(std::move(clock)) {}

BoundedLog::~BoundedLog() {
  std::lock_guard lock(mutex_);
  WriteSummary();
}

void BoundedLog::Write(std::string_view text) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (written_in_window_ == 0 || now - window_start_ >= window_) {
    WriteSummary();
    window_start_ = now;
    written_in_window_ = 0;
  }
  if (written_in_window_ == lines_per_window_) {
    ++suppressed_;
    return;
  }
  ++written_in_window_;
  std::string line;
  line.reserve(topic_.size() + 2 + text.size() + 1);
  line.append(topic_).append(": ").append(text).append("\n");
  sink_(line);
}

void BoundedLog::WriteSummary() {
  if (suppressed_ == 0) return;
  std::string per = window_ == std::chrono::seconds(1)
                        ? "a second"
                        : "in " + std::to_string(window_.count()) + " seconds";
  sink_(topic_ + ": " + std::to_string(suppressed_) + " more not shown (at most " +
        std::to_string(lines_per_window_) + " lines " + per + ")\n");
  suppressed_ = 0;
}

}  // namespace pavo
