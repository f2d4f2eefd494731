#include "bridge/key_mismatch_log.h"

#include <cstdio>

#include "bridge/answer_scripts.h"

namespace pavo {
namespace {

void WriteToStderr(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

KeyMismatchLog::KeyMismatchLog() : KeyMismatchLog(WriteToStderr, std::chrono::steady_clock::now) {}

KeyMismatchLog::KeyMismatchLog(Sink sink, Clock clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

KeyMismatchLog::~KeyMismatchLog() {
  std::lock_guard lock(mutex_);
  WriteSummary();
}

void KeyMismatchLog::Report(std::string_view received) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (written_in_window_ == 0 || now - window_start_ >= kWindow) {
    WriteSummary();
    window_start_ = now;
    written_in_window_ = 0;
  }
  if (written_in_window_ == kLinesPerWindow) {
    ++suppressed_;
    return;
  }
  ++written_in_window_;
  // A key is 20 characters; a page may send megabytes in its place.
  std::string line = "invoke key mismatch: received " +
                     JsonTextOf(std::string(received.substr(0, kShownKeyBytes)));
  if (received.size() > kShownKeyBytes) {
    line += " (first " + std::to_string(kShownKeyBytes) + " of " + std::to_string(received.size()) +
            " bytes)";
  }
  sink_(line + "\n");
}

void KeyMismatchLog::WriteSummary() {
  if (suppressed_ == 0) return;
  sink_("invoke key mismatch: " + std::to_string(suppressed_) + " more not shown (at most " +
        std::to_string(kLinesPerWindow) + " lines a second)\n");
  suppressed_ = 0;
}

}  // namespace pavo
