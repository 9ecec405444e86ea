/*
 * A thin layer over the engine's SceneManager that keeps no state of its own.
 */
#include "state/scene_loader.h"

void Scene_Loader::LoadScene(bool isRestart, const std::string& scene) {
  // Both conditions are needed: without the flag, "Restart" is loaded like any other scene name.
  if (isRestart && scene == "Restart") {
    engine::SceneManager::LoadScene(engine::SceneManager::GetActiveScene().name);
    return;
  }
  engine::SceneManager::LoadScene(scene);
}

engine::AsyncOperationRef Scene_Loader::LoadSceneAsync(const engine::AsyncOperationRef& /*asyncOp*/,
                                                       const std::string& scene) {
  return engine::SceneManager::LoadSceneAsync(scene);
}

int Scene_Loader::LoadSceneIndex() {
  return engine::SceneManager::GetActiveScene().buildIndex;
}
