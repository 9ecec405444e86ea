#pragma once
// Deferred calls and the paced scene load that the loading screen shows.
#include <functional>
#include <string>

#include "platform/core/coroutine.h"
#include "platform/core/engine.h"

class ExtensionMethods {
 public:
  // The scene load most recently started by a loading action.
  static inline engine::AsyncOperationRef asyncOp;
  // Load progress shown to the player, 0..100; the loading screen resets it before it starts a load.
  static inline int progress = 0;

  // Starts one timed action owned by `mono` and returns at once. Not loading: `action` runs after `delay`
  // seconds of real time. Loading: after `delay` real seconds the load of `LevelToLoad` starts with
  // activation held, then after `delay` game seconds `progress` climbs by one every `delay`/20 game seconds;
  // the scene is activated once it is above 99.
  static void WaitMethods(engine::Component* mono, std::function<void()> action, float delay, bool isLoading,
                          std::string LevelToLoad);
  static engine::Coroutine ExecuteAction(std::function<void()> action, float delay, bool isLoading,
                                         std::string LevelToLoad);
};
