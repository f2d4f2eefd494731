#include "bridge/key_mismatch_log.h"

#include <string>

#include "bridge/answer_scripts.h"

namespace pavo {

KeyMismatchLog::KeyMismatchLog()
    : KeyMismatchLog(BoundedLog::StandardError(), BoundedLog::SteadyClock()) {}

KeyMismatchLog::KeyMismatchLog(Sink sink, Clock clock)
    : log_("invoke key mismatch", kLinesPerWindow, kWindow, std::move(sink), std::move(clock)) {}

void KeyMismatchLog::Report(std::string_view received) {
  // A key is 20 characters; a page may send megabytes in its place.
  std::string text = "received " + JsonTextOf(std::string(received.substr(0, kShownKeyBytes)));
  if (received.size() > kShownKeyBytes) {
    text += " (first " + std::to_string(kShownKeyBytes) + " of " + std::to_string(received.size()) +
            " bytes)";
  }
  log_.Write(text);
}

}  // namespace pavo
