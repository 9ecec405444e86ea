#pragma once
// Delays of the SDK stand-ins, on the engine's real-time clock (virtual time headless, so a script gives the
// same result on a fast or a slow machine). A task scheduled `seconds` ahead runs on the main thread at the
// start of the first frame whose real time has reached it; tasks due together run in the order they were
// scheduled. A task whose owner has gone is dropped. `onWorker` runs a function on a worker thread and waits
// for it, for SDKs whose events arrive off the main thread: the thread is real, the order stays fixed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/owned.h"

namespace engine::sdk {

class SdkClock final : public EngineSystem {
 public:
  // The clock of the engine's runtime; nullptr when the engine has none.
  static SdkClock* of(Engine& engine);

  // Main thread. A negative or non-finite delay counts as 0.
  void after(double seconds, Owner owner, std::function<void()> task);
  double now() const;  // the engine's real time in seconds, 0 before the clock joins an engine
  size_t pending() const { return tasks_.size(); }
  // Runs `fn` on a thread of its own and returns once it is done.
  static void onWorker(const std::function<void()>& fn);

  void beginFrame() override;

 private:
  struct Task {
    double due;
    uint64_t order;
    Owned<void()> run;
  };
  std::vector<Task> tasks_;
  uint64_t nextOrder_ = 0;
};

}  // namespace engine::sdk
