/*
 * Small parsing steps that can fail are chained to show how Result carries a value or the first
 * error. ParseDigit and Halve supply the failures; the tests join them with and_then, transform
 * and transform_error, or with the early-return macros. Counters and flags show that steps after a
 * failure do not run. The later tests check that an error's kind survives each of these routes.
 */
#include "support/result.h"

#include <gtest/gtest.h>

#include <string>

namespace pavo {
namespace {

// The size is tested first, so text[0] is read only when there is exactly one character. "8" then
// gives '8' - '0' = 8.
Result<int> ParseDigit(const std::string& text) {
  if (text.size() != 1 || text[0] < '0' || text[0] > '9') return Fail("not a digit: " + text);
  return text[0] - '0';
}

Result<int> Halve(int value) {
  if (value % 2 != 0) return Fail("odd: " + std::to_string(value));
  return value / 2;
}

TEST(Result, ChainsStepsAndPassesTheFirstErrorThrough) {
  struct Case {
    const char* text;
    bool ok;
    std::string outcome;  // the value as text, or the error
  };
  // "8" parses to 8, halves to 4 and is formatted as "4!". "x" fails in ParseDigit, and "7" parses
  // but fails in Halve.
  const Case kCases[] = {
      {"8", true, "4!"},
      {"x", false, "not a digit: x"},
      {"7", false, "odd: 7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    // Counts runs of the final lambda, which must be one on success and none after an error.
    int later_steps = 0;
    Result<std::string> result = ParseDigit(c.text).and_then(&Halve).transform([&](int half) {
      ++later_steps;
      return std::to_string(half) + "!";
    });
    ASSERT_EQ(result.ok(), c.ok);
    EXPECT_EQ(c.ok ? *result : result.error(), c.outcome);
    EXPECT_EQ(later_steps, c.ok ? 1 : 0);
  }
}

TEST(Result, VoidResultsChainAndValuesDropToTheirStatus) {
  // A default-constructed Result<void> is a success, so steps chained to it run.
  Result<void> done;
  EXPECT_EQ(done.transform([] { return 3; }).value(), 3);
  EXPECT_EQ(done.and_then([] { return ParseDigit("5"); }).value(), 5);

  Result<void> failed = Fail("no");
  bool ran = false;
  Result<void> after = failed.transform([&] { ran = true; });
  EXPECT_FALSE(ran);
  EXPECT_EQ(after.error(), "no");

  EXPECT_TRUE(ParseDigit("1").status().ok());
  EXPECT_EQ(ParseDigit("a").status().error(), "not a digit: a");
  // The const object checks that and_then can be called without modifying or moving from its
  // source.
  const Result<int> kept = ParseDigit("6");
  EXPECT_EQ(kept.and_then(&Halve).value(), 3);
}

TEST(Result, ErrorsCanBeSaidInTheCallersTerms) {
  auto in_context = [](const std::string& reason) { return "reading the digit: " + reason; };
  EXPECT_EQ(ParseDigit("4").transform_error(in_context).value(), 4);
  EXPECT_EQ(ParseDigit("z").transform_error(in_context).error(),
            "reading the digit: not a digit: z");
}

TEST(Result, VoidErrorsCanBeSaidInTheCallersTermsToo) {
  const Result<void> done;
  EXPECT_TRUE(done.transform_error(ErrorPrefix("saving: ")).ok());
  const Result<void> failed = Fail("disk full");
  EXPECT_EQ(failed.transform_error(ErrorPrefix("saving: ")).error(), "saving: disk full");
}

// The kind of an error travels with it through every step and helper, so
// that a caller far away can still tell "not here" from "went wrong".
Result<int> Unavailable() { return Fail("no such thing here", ErrorKind::kUnavailable); }
Result<int> ThroughHelpers() {
  // The macro declares value in this scope on success; on failure it returns from the function
  // with the prefix added to the error.
  PAVO_ASSIGN_OR_RETURN_WITH(ErrorPrefix("reading: "), const int value, Unavailable());
  return value;
}
Result<void> ThroughVoidHelper() {
  PAVO_RETURN_IF_ERROR(Unavailable());
  return {};
}

TEST(Result, ErrorsKeepTheirKind) {
  EXPECT_EQ(ParseDigit("x").error_kind(), ErrorKind::kFailed);
  // Each entry takes the error by a different route, and all end as Result<int> so that one loop
  // can check them. The last one passes from int through void and back to int.
  const Result<int> kCarriers[] = {
      Unavailable().and_then(&Halve),
      Unavailable().transform([](int v) { return v; }),
      Unavailable().transform_error(ErrorPrefix("a: ")),
      Unavailable().status().and_then([] { return ParseDigit("1"); }),
      ThroughHelpers(),
      ThroughVoidHelper().transform([] { return 0; }),
  };
  for (const Result<int>& carried : kCarriers) {
    SCOPED_TRACE(carried.error());
    ASSERT_FALSE(carried.ok());
    EXPECT_EQ(carried.error_kind(), ErrorKind::kUnavailable);
  }
  EXPECT_EQ(ThroughHelpers().error(), "reading: no such thing here");
}

// Each line reads one value or returns the first error.
Result<int> SumOfHalves(const std::string& a, const std::string& b, int* steps) {
  PAVO_ASSIGN_OR_RETURN(const int first, ParseDigit(a).and_then(&Halve));
  ++*steps;
  // Only checks that b is a digit and discards the value. An odd digit such as "3" passes here and
  // fails at the next helper, leaving steps at 2.
  PAVO_RETURN_IF_ERROR(ParseDigit(b));
  ++*steps;
  PAVO_ASSIGN_OR_RETURN(const int second, ParseDigit(b).and_then(&Halve));
  ++*steps;
  return first + second;
}

TEST(Result, EarlyReturnHelpersPassTheFirstErrorOn) {
  struct Case {
    const char* a;
    const char* b;
    bool ok;
    std::string outcome;  // the sum as text, or the error
    int steps;            // how many lines ran past their helper
  };
  // "8" and "4" give 4 + 2 = 6 after all three increments. When a fails, nothing is counted, and b
  // is not parsed.
  const Case kCases[] = {
      {"8", "4", true, "6", 3},
      {"7", "4", false, "odd: 7", 0},
      {"8", "x", false, "not a digit: x", 1},
      {"8", "3", false, "odd: 3", 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.a) + "+" + c.b);
    int steps = 0;
    const Result<int> sum = SumOfHalves(c.a, c.b, &steps);
    ASSERT_EQ(sum.ok(), c.ok);
    EXPECT_EQ(c.ok ? std::to_string(*sum) : sum.error(), c.outcome);
    EXPECT_EQ(steps, c.steps);
  }
}

}  // namespace
}  // namespace pavo
