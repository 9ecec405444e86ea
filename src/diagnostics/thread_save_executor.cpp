/*
 * Keeps a locked queue of owner-bound actions and drains it from a component's Update. Execute
 * adds to the queue on the calling thread, then has the main thread create or enable the executor.
 * Update runs actions until the queue is empty and disables the component until it is enabled
 * again. The queue is global, so it outlasts a scene change, and OnDestroy arranges a new executor
 * for what is left.
 */
#include "diagnostics/thread_save_executor.h"

#include <deque>
#include <mutex>

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/core/main_thread.h"
#include "platform/services/log.h"

namespace {
std::mutex lock;
std::deque<engine::Owned<void()>> Tasks;  // outlives the executor's scene object
}  // namespace

BARRICADE_COMPONENT(ThreadSaveExecutor) {}

void ThreadSaveExecutor::Awake() {
  Instance = this;
}

void ThreadSaveExecutor::ensureInstanceAndEnable(bool enable) {
  engine::Engine* e = engine::Engine::current();
  if (!e) return;
  if (!Instance) {
    engine::GameObject* g = e->createObject("ThreadSaveExecutor");
    auto* executor = g->AddComponent<ThreadSaveExecutor>();
    executor->setEnabled(false);
    Instance = executor;
  }
  if (enable) Instance->setEnabled(true);
}

void ThreadSaveExecutor::Execute(engine::Owner owner, std::function<void()> task) {
  bool onMain = engine::MainThread::isMainThread();
  if (!task) {
    if (onMain)
      ensureInstanceAndEnable(false);
    else
      engine::MainThread::post([] { ensureInstanceAndEnable(false); });
    return;
  }
  {
    std::lock_guard<std::mutex> g(lock);
    Tasks.emplace_back(std::move(owner), std::move(task));
  }
  // Off the main thread the count is read when the post runs, since a tick may have drained the
  // queue by then.
  if (onMain)
    ensureInstanceAndEnable(true);
  else
    engine::MainThread::post([] { ensureInstanceAndEnable(pendingCount() > 0); });
}

size_t ThreadSaveExecutor::pendingCount() {
  std::lock_guard<std::mutex> g(lock);
  return Tasks.size();
}

void ThreadSaveExecutor::clearTasks() {
  std::lock_guard<std::mutex> g(lock);
  Tasks.clear();
}

void ThreadSaveExecutor::Update() {
  for (;;) {
    engine::Owned<void()> head;
    {
      std::lock_guard<std::mutex> g(lock);
      if (Tasks.empty()) break;
      // The entry is copied and the lock released before it runs, so an action may call Execute
      // without deadlocking on the non-recursive mutex.
      head = Tasks.front();
    }
    try {
      head();  // skipped when its owner is gone
    } catch (const std::exception& e) {
      engine::Log::error(std::string("A queued action failed and was dropped: ") + e.what());
    } catch (...) {
      engine::Log::error("A queued action failed and was dropped");
    }
    std::lock_guard<std::mutex> g(lock);
    if (!Tasks.empty()) Tasks.pop_front();
  }
  setEnabled(false);
}

void ThreadSaveExecutor::OnDestroy() {
  if (pendingCount() == 0) return;
  engine::MainThread::post([] {
    if (pendingCount() > 0) ensureInstanceAndEnable(true);
  });
}
