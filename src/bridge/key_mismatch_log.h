// The standard-error line written for each invocation with a wrong invoke
// key, held to a rate a page cannot turn into unbounded output: at most
// kLinesPerWindow lines in any one-second window (see BoundedLog).
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "bridge/bounded_log.h"

namespace pavo {

class KeyMismatchLog {
 public:
  using Clock = BoundedLog::Clock;
  using Sink = BoundedLog::Sink;

  static constexpr std::size_t kLinesPerWindow = 20;
  static constexpr std::chrono::seconds kWindow{1};
  // Longer received keys are cut to this many bytes in the line.
  static constexpr std::size_t kShownKeyBytes = 64;

  // Writes to the standard error stream by the steady clock.
  KeyMismatchLog();
  KeyMismatchLog(Sink sink, Clock clock);

  // One wrong key; `received` (at most kShownKeyBytes of it) is written as
  // a JSON string so that the line stays one short line whatever it holds.
  // The expected key is never written.
  void Report(std::string_view received);

 private:
  BoundedLog log_;
};

}  // namespace pavo
