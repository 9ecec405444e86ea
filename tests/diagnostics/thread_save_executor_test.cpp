/*
 * Exercises a static queue of actions that an executor object in the current scene runs on its
 * tick. Execute takes an owner and an action, and an action whose owner has ended is dropped. The
 * tests follow the queue through a normal frame, a throwing action, a worker thread and scene
 * switches, where the executor goes with its scene but the queued actions stay. Much depends on
 * whether an action is queued before or after the tick of a frame.
 */
#include "diagnostics/thread_save_executor.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/services/log.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

namespace {

class ExecutorTest : public ::testing::Test {
 protected:
  // The queue and Instance are static and would otherwise carry over from one test to the next.
  void SetUp() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }
  // Runs before the fixture's members are destroyed, so no queued action is left when the world
  // and the owner go.
  void TearDown() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }
  testing_support::TestWorld world;
  engine::Lifetime test;  // owns the actions that only touch this test's locals
};

TEST_F(ExecutorTest, RunsQueuedActionsInOrderOnTheNextTickThenDisables) {
  std::vector<int> order;
  world.frames(1);
  ThreadSaveExecutor::Execute(test, [&] { order.push_back(1); });
  ThreadSaveExecutor::Execute(test, [&] {
    order.push_back(2);
    // Joins this same tick, after those queued.
    ThreadSaveExecutor::Execute(test, [&] { order.push_back(4); });
  });
  ThreadSaveExecutor::Execute(test, [&] { order.push_back(3); });
  ASSERT_TRUE(ThreadSaveExecutor::Instance);
  EXPECT_TRUE(order.empty());
  world.frames(1);
  // Action 2 queues 4 while 3 is already waiting, so 4 comes last, still within the one frame.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(ThreadSaveExecutor::Instance->enabled());
  // Further frames must not run the finished actions again.
  world.frames(2);
  EXPECT_EQ(order.size(), 4u);
}

TEST_F(ExecutorTest, AnAbsentActionCreatesTheExecutorButLeavesItDisabled) {
  ThreadSaveExecutor::Execute(test, nullptr);
  ASSERT_TRUE(ThreadSaveExecutor::Instance);
  EXPECT_EQ(ThreadSaveExecutor::Instance->gameObject()->name(), "ThreadSaveExecutor");
  EXPECT_FALSE(ThreadSaveExecutor::Instance->enabled());
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
}

TEST_F(ExecutorTest, AFailingActionIsLoggedAndTheRestStillRun) {
  engine::test::LogCapture log;
  int ran = 0;
  // The throwing action goes first, so the second one runs only if the exception is caught for
  // each action separately.
  ThreadSaveExecutor::Execute(test, [] { throw std::runtime_error("boom"); });
  ThreadSaveExecutor::Execute(test, [&] { ++ran; });
  world.frames(1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("boom"), std::string::npos);
}

TEST_F(ExecutorTest, AnotherThreadNeverCreatesTheExecutorItself) {
  int ran = 0;
  std::thread worker([&] { ThreadSaveExecutor::Execute(test, [&] { ++ran; }); });
  worker.join();
  EXPECT_FALSE(ThreadSaveExecutor::Instance);  // created only once the main thread takes over
  world.frames(1);
  EXPECT_TRUE(ThreadSaveExecutor::Instance);
  EXPECT_EQ(ran, 1);
}

TEST_F(ExecutorTest, QueuedActionsOutliveTheExecutorsScene) {
  world.addScene("A", "[]");
  world.engine.loadSceneNow("A");
  int ran = 0;
  ThreadSaveExecutor::Execute(test, [&] { ++ran; });
  world.engine.loadScene("A");
  world.engine.runFrame(0.0);  // the executor's first tick comes before the scene switch
  EXPECT_EQ(ran, 1);
  world.frames(1);
  // The switch to the new scene took the executor with it; the next Execute has to work without
  // one left over.
  EXPECT_FALSE(ThreadSaveExecutor::Instance);
  ThreadSaveExecutor::Execute(test, [&] { ++ran; });
  world.frames(1);
  EXPECT_EQ(ran, 2);
}

// After the executor's tick, queues one action owned by itself and one owned by its object, then leaves.
class QueuesAndLeaves : public engine::Component {
 public:
  std::vector<std::string>* ran = nullptr;
  void LateUpdate() override {
    // The two owners differ, the component here and its object below; destroying the object ends
    // both before the next tick.
    ThreadSaveExecutor::Execute(this, [this] { ran->push_back("component"); });
    // Copies the pointer instead of capturing this, so the action itself does not depend on the
    // component.
    ThreadSaveExecutor::Execute(gameObject(), [r = ran] { r->push_back("object"); });
    engine::Destroy(gameObject());
  }
};

TEST_F(ExecutorTest, AnActionWhoseOwnerIsGoneIsSkippedAndTheRestRun) {
  std::vector<std::string> ran;
  world.engine.createObject("panel")->AddComponent<QueuesAndLeaves>()->ran = &ran;
  auto ended = std::make_unique<engine::Lifetime>();
  ThreadSaveExecutor::Execute(*ended, [&] { ran.push_back("ended"); });
  ended.reset();
  world.frames(1);
  // "ended" was queued before this frame's tick and is already dropped. The 2 left are those
  // queued in LateUpdate, after the tick.
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 2u);
  ThreadSaveExecutor::Execute(test, [&] { ran.push_back("test"); });
  world.frames(1);
  EXPECT_EQ(ran, (std::vector<std::string>{"test"}));
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
}

// In one chosen frame, after the executor's tick, queues an action (here or from a worker thread) and asks
// for a scene switch at the end of that frame: an advert closing into a reload of the level.
class QueuesThenSwitches : public engine::Component {
 public:
  bool armed = false;
  bool fromWorker = false;
  engine::Lifetime* owner = nullptr;
  int* ran = nullptr;
  void LateUpdate() override {
    if (!armed) return;
    // Disarmed first, so one arming queues one action and asks for one switch.
    armed = false;
    // Both pointers are captured by value: the action runs after scene A and this component are
    // gone, and touches only the test's own counter and owner.
    auto queue = [o = owner, r = ran] { ThreadSaveExecutor::Execute(*o, [r] { ++*r; }); };
    if (fromWorker)
      std::thread(queue).join();
    else
      queue();
    engine::Engine::get().loadScene("B");
  }
};

TEST_F(ExecutorTest, AnActionQueuedAfterTheTickInAFrameThatSwitchesScenesRunsOnTheNextFrame) {
  world.addScene("A", "[]");
  world.addScene("B", "[]");
  // Both ways of queuing must end alike, so each pass starts again from scene A with a fresh
  // counter.
  for (bool fromWorker : {false, true}) {
    SCOPED_TRACE(fromWorker ? "from a worker thread" : "on the main thread");
    ASSERT_TRUE(world.engine.loadSceneNow("A"));
    int ran = 0;
    auto* c = world.engine.createObject("closer")->AddComponent<QueuesThenSwitches>();
    c->owner = &test;
    c->ran = &ran;
    c->fromWorker = fromWorker;
    ThreadSaveExecutor::Execute(test, [] {});  // the executor lives in scene A and ticks before LateUpdate
    world.frames(1);
    ASSERT_TRUE(ThreadSaveExecutor::Instance);
    c->armed = true;
    world.frames(1);
    ASSERT_EQ(world.engine.activeScene().name, "B");
    // The action missed this frame's tick and the switch removed the executor, so it is still
    // waiting. The next frame must supply a new executor and run it, taking the count from 0 to 1.
    EXPECT_EQ(ran, 0);
    world.frames(1);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
    ASSERT_TRUE(ThreadSaveExecutor::Instance);
    EXPECT_FALSE(ThreadSaveExecutor::Instance->enabled());
  }
}

}  // namespace
