/*
 * Passes closures from any thread to the bound one through a queue guarded by a mutex. post
 * appends a task, and drain takes the whole queue as a batch and runs it in order.
 * bindToCurrentThread has to come first, because until then drain refuses to run and the tasks
 * stay queued.
 */
#include "platform/core/main_thread.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/services/log.h"

namespace engine {
namespace {

struct State {
  // Atomic because any thread may compare against it. The default id matches no running thread.
  std::atomic<std::thread::id> mainId{};
  std::mutex mutex;
  std::vector<std::function<void()>> queue;
};

// Never destroyed: workers may still post while statics are torn down.
State& state() {
  static State* s = new State;
  return *s;
}

}  // namespace

void MainThread::bindToCurrentThread() {
  state().mainId = std::this_thread::get_id();
}

bool MainThread::isMainThread() {
  return state().mainId.load() == std::this_thread::get_id();
}

void MainThread::post(std::function<void()> task) {
  // An empty function would throw std::bad_function_call once drained.
  if (!task) return;
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.queue.push_back(std::move(task));
}

void MainThread::drain() {
  if (!isMainThread()) {
    Log::error("MainThread::drain called off the main thread; tasks left queued");
    return;
  }
  // Tasks run from this local batch with the lock released, so a task can call post without
  // deadlocking on the non-recursive mutex.
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(state().mutex);
    batch.swap(state().queue);
  }
  for (auto& task : batch) {
    try {
      task();
    } catch (const std::exception& e) {
      Log::error(std::string("A main-thread task threw: ") + e.what());
    } catch (...) {
      Log::error("A main-thread task threw a non-standard exception");
    }
  }
}

size_t MainThread::pending() {
  std::lock_guard lock(state().mutex);
  return state().queue.size();
}

void MainThread::clear() {
  std::vector<std::function<void()>> dropped;
  {
    std::lock_guard lock(state().mutex);
    dropped.swap(state().queue);
  }
  // Dropped tasks are destroyed outside the lock: their captures may post or log.
}

}  // namespace engine
