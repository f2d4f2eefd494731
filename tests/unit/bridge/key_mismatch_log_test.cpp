/*
 * Tests a log that writes a line per key mismatch but limits how many appear in a second. The
 * output and the clock are injected, so bursts, pauses and the closing summary are checked without
 * waiting.
 */
#include "bridge/key_mismatch_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace pavo {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Must be declared before the log that uses it: the log refers to it and may still write a summary
// line while being destroyed.
struct Recorded {
  std::vector<std::string> lines;
  Clock::time_point now{};
};

std::unique_ptr<KeyMismatchLog> LogInto(Recorded& recorded) {
  return std::make_unique<KeyMismatchLog>(
      [&](std::string_view line) { recorded.lines.emplace_back(line); },
      [&] { return recorded.now; });
}

TEST(KeyMismatchLog, WritesOneLinePerMismatchWithTheReceivedKeyAsJson) {
  Recorded recorded;
  auto log = LogInto(recorded);
  // The newline and quote must be escaped, or a received key could start a line of its own in the
  // log.
  log->Report("bad\nkey\"");
  ASSERT_EQ(recorded.lines.size(), 1u);
  EXPECT_EQ(recorded.lines[0], "invoke key mismatch: received \"bad\\nkey\\\"\"\n");
}

TEST(KeyMismatchLog, CutsLongKeys) {
  Recorded recorded;
  auto log = LogInto(recorded);
  // Exactly 64 bytes is the longest key shown whole; the size note appears above that.
  log->Report(std::string(64, 'k'));
  log->Report(std::string(1000, 'k'));
  ASSERT_EQ(recorded.lines.size(), 2u);
  const std::string shown = "invoke key mismatch: received \"" + std::string(64, 'k') + "\"";
  EXPECT_EQ(recorded.lines[0], shown + "\n");
  EXPECT_EQ(recorded.lines[1], shown + " (first 64 of 1000 bytes)\n");
}

TEST(KeyMismatchLog, CountsABurstAndSumsItUpInOneLine) {
  Recorded recorded;
  auto log = LogInto(recorded);
  const std::size_t limit = KeyMismatchLog::kLinesPerWindow;
  // The clock stands still, so these reports share one window: with a limit of 20, 1020 reports
  // give 20 lines and 1000 are counted.
  for (std::size_t i = 0; i < limit + 1000; ++i) log->Report("k");
  EXPECT_EQ(recorded.lines.size(), limit);

  recorded.now += 1s;
  log->Report("after");
  // The next report writes the summary first and then its own line, hence two more.
  ASSERT_EQ(recorded.lines.size(), limit + 2);
  EXPECT_EQ(recorded.lines[limit],
            "invoke key mismatch: 1000 more not shown (at most 20 lines a second)\n");
  EXPECT_EQ(recorded.lines[limit + 1], "invoke key mismatch: received \"after\"\n");
}

TEST(KeyMismatchLog, WritesWhatIsStillCountedWhenItEnds) {
  Recorded recorded;
  auto log = LogInto(recorded);
  for (std::size_t i = 0; i < KeyMismatchLog::kLinesPerWindow + 3; ++i) log->Report("k");
  // Destroying the log writes the 3 reports still held back, so a burst at shutdown is not lost.
  log.reset();
  ASSERT_EQ(recorded.lines.size(), KeyMismatchLog::kLinesPerWindow + 1);
  EXPECT_EQ(recorded.lines.back(),
            "invoke key mismatch: 3 more not shown (at most 20 lines a second)\n");
}

TEST(KeyMismatchLog, ASteadyTrickleIsNeverCut) {
  Recorded recorded;
  auto log = LogInto(recorded);
  // One report per 100 ms is 10 a second, half the limit, so no line is held back and no summary
  // appears.
  for (int i = 0; i < 100; ++i) {
    log->Report("k");
    recorded.now += 100ms;
  }
  EXPECT_EQ(recorded.lines.size(), 100u);
}

}  // namespace
}  // namespace pavo
