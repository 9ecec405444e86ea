#pragma once
// Hands work from any thread to the main thread: worker threads post, the frame loop drains once a frame.
#include <cstddef>
#include <functional>

namespace engine {

class MainThread {
 public:
  static void bindToCurrentThread();  // the engine calls this once at start-up
  static bool isMainThread();         // false until a thread is bound

  static void post(std::function<void()> task);  // any thread; runs at the next drain()
  // Main thread only, once per frame. Runs the tasks posted before the call, in order; tasks posted while
  // it runs wait for the next drain. A task that throws is logged and the rest still run.
  static void drain();
  static size_t pending();
  static void clear();  // drops every task not yet run
};

}  // namespace engine
