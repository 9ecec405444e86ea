#pragma once
// Scene changes by name; "Restart" reloads the active scene.
#include <string>

#include "platform/core/engine.h"

class Scene_Loader {
 public:
  // With isRestart and the name "Restart" the active scene is reloaded; otherwise `scene` is loaded by name.
  static void LoadScene(bool isRestart, const std::string& scene);
  // Starts a background load; `asyncOp` is not used.
  static engine::AsyncOperationRef LoadSceneAsync(const engine::AsyncOperationRef& asyncOp,
                                                  const std::string& scene);
  // Build index of the active scene: 0 splash, 1 menu, 2 and above levels.
  static int LoadSceneIndex();
};
