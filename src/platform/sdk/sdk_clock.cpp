#include "platform/sdk/sdk_clock.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace engine::sdk {

SdkClock* SdkClock::of(Engine& engine) {
  return engine.system<SdkClock>();
}

double SdkClock::now() const {
  return engine() ? engine()->realtimeSinceStartup() : 0.0;
}

void SdkClock::after(double seconds, Owner owner, std::function<void()> task) {
  if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
  tasks_.push_back({now() + seconds, nextOrder_++, Owned<void()>(std::move(owner), std::move(task))});
}

void SdkClock::onWorker(const std::function<void()>& fn) {
  std::thread worker(fn);
  worker.join();
}

void SdkClock::beginFrame() {
  double t = now() + 1e-9;
  std::erase_if(tasks_, [](const Task& task) { return !task.run.live(); });
  // Most frames nothing is due, and nothing is moved.
  if (std::none_of(tasks_.begin(), tasks_.end(), [t](const Task& task) { return task.due <= t; })) return;
  auto firstDue =
      std::stable_partition(tasks_.begin(), tasks_.end(), [t](const Task& task) { return task.due > t; });
  std::vector<Task> due(std::make_move_iterator(firstDue), std::make_move_iterator(tasks_.end()));
  tasks_.erase(firstDue, tasks_.end());
  std::stable_sort(due.begin(), due.end(), [](const Task& a, const Task& b) {
    return a.due != b.due ? a.due < b.due : a.order < b.order;
  });
  // A task may schedule more; those wait for a later frame even when due at once.
  for (auto& task : due) task.run();
}

}  // namespace engine::sdk
