#pragma once
// Runs queued actions on the main thread's next frame tick: the follow-up work of advert callbacks.
// Execute may be called from any thread; the executor object is only ever created or enabled on the main
// thread.
#include <functional>

#include "platform/core/game_object.h"
#include "platform/core/owned.h"

class ThreadSaveExecutor : public engine::Component {
 public:
  // The executor of the current scene; absent until the first Execute (or a scene that holds one).
  static inline engine::Ref<ThreadSaveExecutor> Instance;

  // Queues `task` for the next tick; it is skipped if `owner` is gone by then. A null task only creates the
  // executor.
  static void Execute(engine::Owner owner, std::function<void()> task);
  static size_t pendingCount();
  static void clearTasks();

  void Awake() override;
  void Update() override;
  // Actions still queued when the executor goes (queued after its tick in a frame that switches scenes) get
  // a new executor at the start of the next frame.
  void OnDestroy() override;

 private:
  static void ensureInstanceAndEnable(bool enable);
};
