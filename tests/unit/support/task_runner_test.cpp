#include "support/task_runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/fatal.h"

namespace pavo {
namespace {

TEST(TaskRunner, DestructorRunsEveryQueuedTask) {
  std::atomic<int> ran{0};
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  {
    TaskRunner runner(1);
    // The only worker is held, so the others are still queued at shutdown.
    runner.Post([opened] { opened.wait(); });
    for (int i = 0; i < 100; ++i) runner.Post([&ran] { ++ran; });
    gate.set_value();
  }
  EXPECT_EQ(ran.load(), 100);
}

TEST(TaskRunner, TasksPostedWhileDrainingStillRun) {
  std::atomic<int> ran{0};
  {
    TaskRunner runner(2);
    for (int i = 0; i < 10; ++i) {
      runner.Post([&runner, &ran] { runner.Post([&ran] { ++ran; }); });
    }
  }
  EXPECT_EQ(ran.load(), 10);
}

TEST(TaskRunner, ManyConcurrentPosters) {
  constexpr int kPosters = 4;
  constexpr int kTasksEach = 2000;
  std::atomic<int> ran{0};
  {
    TaskRunner runner(3);
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
      posters.emplace_back([&] {
        for (int i = 0; i < kTasksEach; ++i) runner.Post([&ran] { ++ran; });
      });
    }
    for (std::thread& poster : posters) poster.join();
  }
  EXPECT_EQ(ran.load(), kPosters * kTasksEach);
}

// Two parties wait here for each other. (std::latch would do, but the
// MinGW library's atomic wait sometimes misses the wake-up.) A party that
// waits in vain gives up after a generous bound and reports it, so a runner
// that serialises its tasks fails the test instead of hanging it.
class Rendezvous {
 public:
  bool ArriveAndWait() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    arrival_.notify_all();
    return arrival_.wait_for(lock, std::chrono::minutes(1), [this] { return arrived_ >= 2; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrival_;
  int arrived_ = 0;
};

TEST(TaskRunner, WorkersRunTasksInParallel) {
  // Each task waits for the other: both meet only if they run at once.
  Rendezvous both_running;
  std::promise<std::pair<bool, std::thread::id>> first;
  std::promise<std::pair<bool, std::thread::id>> second;
  {
    TaskRunner runner(2);
    runner.Post([&] {
      first.set_value({both_running.ArriveAndWait(), std::this_thread::get_id()});
    });
    runner.Post([&] {
      second.set_value({both_running.ArriveAndWait(), std::this_thread::get_id()});
    });
  }
  const auto [first_met, first_thread] = first.get_future().get();
  const auto [second_met, second_thread] = second.get_future().get();
  EXPECT_TRUE(first_met);
  EXPECT_TRUE(second_met);
  EXPECT_NE(first_thread, second_thread);
}

TEST(TaskRunner, TasksRunOnNamedWorkerThreads) {
  std::mutex mutex;
  std::set<std::string> names;
  std::set<std::thread::id> ids;
  {
    TaskRunner runner(2);
    for (int i = 0; i < 50; ++i) {
      runner.Post([&] {
        std::lock_guard lock(mutex);
        names.emplace(CurrentThreadName());
        ids.insert(std::this_thread::get_id());
      });
    }
  }
  EXPECT_FALSE(ids.contains(std::this_thread::get_id()));
  for (const std::string& name : names) {
    EXPECT_TRUE(name == "task-runner-0" || name == "task-runner-1") << name;
  }
}

TEST(TaskRunner, ZeroThreadsStillRuns) {
  std::atomic<int> ran{0};
  {
    TaskRunner runner(0);
    runner.Post([&ran] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace pavo
