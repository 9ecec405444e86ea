/*
 * Runs delayed work as a coroutine on a given component: either a callback, or a scene load whose
 * activation waits for a counter instead of the load's own progress.
 */
#include "state/extension_methods.h"

#include "state/scene_loader.h"

void ExtensionMethods::WaitMethods(engine::Component* mono, std::function<void()> action, float delay,
                                   bool isLoading, std::string LevelToLoad) {
  if (!mono) return;
  mono->StartCoroutine(ExecuteAction(std::move(action), delay, isLoading, std::move(LevelToLoad)));
}

engine::Coroutine ExtensionMethods::ExecuteAction(std::function<void()> action, float delay, bool isLoading,
                                                  std::string LevelToLoad) {
  co_await engine::WaitForSecondsRealtime{delay};
  if (!isLoading) {
    if (action) action();
    co_return;
  }
  asyncOp = Scene_Loader::LoadSceneAsync(asyncOp, LevelToLoad);
  // Set before the next wait, so the scene cannot activate while the counter is still climbing.
  asyncOp->allowSceneActivation = false;
  co_await engine::WaitForSeconds{delay};
  for (;;) {
    // From 0 with a delay of 0.5, this takes 100 waits of 0.025 seconds.
    if (progress > 99) {
      asyncOp->allowSceneActivation = true;
      co_return;
    }
    progress = progress + 1;
    co_await engine::WaitForSeconds{delay / 20.0f};
  }
}
