#include "bridge/responder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pavo {
namespace {

TEST(Responder, AnswersOnceAndMovesItsDutyAlong) {
  int answers = 0;
  Responder first([&](InvokeResponse) { ++answers; });
  EXPECT_TRUE(first.pending());
  Responder second = std::move(first);
  EXPECT_FALSE(first.pending());
  first.Respond(InvokeResponse::Json(nullptr));
  EXPECT_EQ(answers, 0);
  second.Respond(InvokeResponse::Json(1));
  second.Respond(InvokeResponse::Json(2));
  EXPECT_EQ(answers, 1);
  EXPECT_FALSE(second.pending());
  EXPECT_FALSE(Responder().pending());
}

// Answers may race (a reply and a refusal from two threads): the sink runs
// once, and never on two threads at a time.
TEST(Responder, ConcurrentAnswersReachTheSinkOnce) {
  for (int round = 0; round < 200; ++round) {
    std::atomic<int> answers{0};
    Responder responder([&](InvokeResponse) { answers.fetch_add(1); });
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
      threads.emplace_back([&, i] {
        while (!go.load()) std::this_thread::yield();
        responder.Respond(InvokeResponse::Json(i));
      });
    }
    go.store(true);
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(answers.load(), 1);
  }
}

}  // namespace
}  // namespace pavo
