#include "support/fatal.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <new>
#include <stdexcept>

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

void Throw() { throw std::runtime_error("the page went away"); }

// An exception that leaves a noexcept function ends in std::terminate, out
// of reach of GoogleTest's own catch around the statement.
void CallWithoutUnwinding(void (*call)()) noexcept { call(); }

TEST(FatalDeathTest, UncaughtExceptionsAndFailedAllocationsTakeTheFatalPath) {
  struct Case {
    const char* name;
    void (*cause)();
    const char* diagnostic;
  };
  const Case cases[] = {
    {"uncaught exception", [] { CallWithoutUnwinding(Throw); },
     "thread 'main' at .*: uncaught exception: the page went away"},
    {"terminate without an exception", [] { std::terminate(); },
     "thread 'main' at .*: terminate called without an active exception"},
    {"the allocation-failure handler",
     [] {
       if (std::new_handler handler = std::get_new_handler()) handler();
     },
     "thread 'main' at .*: memory allocation failed"},
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // A sanitizer's allocator reports an oversized request itself, before
    // any handler of ours could run.
    {"allocation failure",
     [] {
       volatile std::size_t size = std::numeric_limits<std::size_t>::max() / 2;
       void* memory = ::operator new(size);
       ::operator delete(memory);
     },
     "thread 'main' at .*: memory allocation failed"},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(
        {
          InstallFatalHandlers();
          SetCurrentThreadName("main");
          c.cause();
        },
        c.diagnostic);
  }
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
