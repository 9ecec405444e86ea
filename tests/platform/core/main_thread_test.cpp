/*
 * Checks the queue that carries work from other threads to the main thread. Tasks are posted from
 * a thread and wait until drain is called on the thread bound as main, which then runs them in
 * posting order. The binding and the queue are static state shared by the tests, so the fixture
 * binds the current thread and empties the queue before each one.
 */
#include "platform/core/main_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/scratch_dir.h"

namespace engine {
namespace {

class MainThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MainThread::bindToCurrentThread();
    MainThread::clear();
  }
  // Dropped tasks matter here because they capture locals of the test by reference and must not
  // run after it has returned.
  void TearDown() override { MainThread::clear(); }
};

TEST_F(MainThreadTest, TasksFromWorkersRunOnlyAtDrainOnTheMainThreadInPostingOrder) {
  constexpr int kWorkers = 4, kTasks = 100;
  // Sized before the workers start and filled only by the drained tasks, so it needs no lock.
  std::vector<std::vector<int>> ranBy(kWorkers);  // touched only on the main thread
  std::atomic<int> offMain{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      EXPECT_FALSE(MainThread::isMainThread());
      // The task copies w and i because it runs long after the loop has moved on; the remaining
      // captures refer to locals that outlive the drain.
      for (int i = 0; i < kTasks; ++i)
        MainThread::post([&, w, i] {
          if (!MainThread::isMainThread()) ++offMain;
          ranBy[w].push_back(i);
        });
    });
  // After the joins no more posts can arrive, so the count of 4 x 100 = 400 pending tasks is
  // exact.
  for (auto& t : workers) t.join();

  EXPECT_TRUE(MainThread::isMainThread());
  EXPECT_EQ(MainThread::pending(), size_t{kWorkers * kTasks});
  for (const auto& r : ranBy) EXPECT_TRUE(r.empty());

  MainThread::drain();
  EXPECT_EQ(MainThread::pending(), 0u);
  EXPECT_EQ(offMain, 0);
  for (const auto& r : ranBy) {
    ASSERT_EQ(r.size(), size_t{kTasks});
    // Order is checked per worker only, since how the workers' posts interleave is not fixed.
    for (int i = 0; i < kTasks; ++i) EXPECT_EQ(r[i], i);
  }
  MainThread::drain();  // nothing runs twice
  for (const auto& r : ranBy) EXPECT_EQ(r.size(), size_t{kTasks});
}

TEST_F(MainThreadTest, TaskPostedDuringDrainWaitsForTheNextDrain) {
  std::vector<std::string> order;
  MainThread::post([&] {
    order.push_back("first");
    // A drain runs only what was queued when it began, so a task that keeps reposting itself
    // cannot hold up the frame.
    MainThread::post([&] { order.push_back("posted by first"); });
  });
  MainThread::post([&] { order.push_back("second"); });
  MainThread::drain();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(MainThread::pending(), 1u);
  MainThread::drain();
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST_F(MainThreadTest, DrainOffTheMainThreadRunsNothing) {
  test::LogCapture log;
  bool ran = false;
  MainThread::post([&] { ran = true; });
  // The wrong thread gets one logged error, and the task stays queued for the proper drain below.
  std::thread([] { MainThread::drain(); }).join();
  EXPECT_FALSE(ran);
  EXPECT_EQ(MainThread::pending(), 1u);
  EXPECT_EQ(log.errors().size(), 1u);
  MainThread::drain();
  EXPECT_TRUE(ran);
}

TEST_F(MainThreadTest, ThrowingTaskIsLoggedAndTheRestStillRun) {
  test::LogCapture log;
  int ran = 0;
  MainThread::post([&] { ++ran; });
  MainThread::post([] { throw std::runtime_error("wheel fell off"); });
  MainThread::post([&] { ++ran; });
  MainThread::drain();
  // The tasks on both sides of the throwing one ran, so the exception was caught per task.
  EXPECT_EQ(ran, 2);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("wheel fell off"), std::string::npos);
}

TEST_F(MainThreadTest, ClearDropsPendingTasks) {
  bool ran = false;
  MainThread::post([&] { ran = true; });
  MainThread::post({});  // an empty task is ignored
  EXPECT_EQ(MainThread::pending(), 1u);
  MainThread::clear();
  EXPECT_EQ(MainThread::pending(), 0u);
  MainThread::drain();
  EXPECT_FALSE(ran);
}

TEST_F(MainThreadTest, BindingMovesTheMainThread) {
  std::thread([] {
    MainThread::bindToCurrentThread();
    EXPECT_TRUE(MainThread::isMainThread());
  }).join();
  EXPECT_FALSE(MainThread::isMainThread());
  // Takes the role back, since the worker that held it has ended and drain would otherwise refuse
  // to run on this thread.
  MainThread::bindToCurrentThread();
  EXPECT_TRUE(MainThread::isMainThread());
}

}  // namespace
}  // namespace engine
