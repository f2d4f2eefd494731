#include "support/fatal.h"

#include <gtest/gtest.h>

#include "support/os/system.h"

namespace pavo {
namespace {

TEST(FatalDeathTest, WritesOneDiagnosticAndEndsAbnormally) {
  EXPECT_DEATH(
      {
        SetCurrentThreadName("main");
        Fatal("error while running pavo desktop: no display");
      },
      // Only what both regular expression engines of GoogleTest (POSIX and
      // the simple one on Windows) understand.
      "thread 'main' at .*fatal_test.cpp:.+:.+: error while running pavo desktop: no display");
}

TEST(FatalDeathTest, NamesTheContextThread) {
  EXPECT_DEATH(
      {
        auto ran = os::RunOnThreadAndJoin(8 * 1024 * 1024, [] {
          SetCurrentThreadName("generated shell context creation");
          Fatal("out of memory");
        });
        (void)ran;
      },
      "thread 'generated shell context creation' at .*: out of memory");
}

TEST(ContextThread, RunsWithTheRequestedStack) {
  // A 6 MiB frame fits only on a stack larger than the usual 1 to 2 MiB.
  bool ran = false;
  auto result = os::RunOnThreadAndJoin(8 * 1024 * 1024, [&] {
    volatile char frame[6 * 1024 * 1024];
    frame[0] = 1;
    frame[sizeof frame - 1] = 1;
    ran = frame[0] == 1;
  });
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace pavo
