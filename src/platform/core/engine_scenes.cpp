// Scenes: the build list, loads now, at the end of the frame or over frames, and the switch itself.
#include <algorithm>
#include <cassert>

#include "platform/content/content.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

namespace engine {

namespace {
// The header holds this as shared_ptr<void>, so it needs no loader types. activatePrepared casts
// it back unchecked, so nothing else may be stored there.
struct PreparedScene {
  ContentLoader::Objects objects;
};
}  // namespace

// Returns false so that callers can report and leave in one statement.
bool Engine::loadFailed(std::string message) {
  lastLoadError_ = std::move(message);
  Log::error(lastLoadError_);
  return false;
}

int Engine::sceneIndexOf(const std::string& name) const {
  // With duplicate names the first entry wins.
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Engine::loadScene(const std::string& name) {
  int index = sceneIndexOf(name);
  if (index < 0) return loadFailed("Scene \"" + name + "\" is not in the build list");
  return loadScene(index);
}

bool Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size()))
    return loadFailed("Scene index " + std::to_string(buildIndex) + " is not in the build list");
  // Only notes the request, so the last call in a frame wins. Prepared content must belong to the
  // pending index, hence the reset.
  pendingScene_ = buildIndex;
  pendingPrepared_.reset();
  return true;
}

AsyncOperationRef Engine::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->index_ = sceneIndexOf(name);
  if (op->index_ < 0) {
    Log::error("Scene \"" + name + "\" is not in the build list");
    op->failed_ = true;
    return op;
  }
  // The first two passes report 0.3 and 0.6; the third reads the whole scene, reaches 0.9 and may
  // activate at once.
  op->framesLeft_ = 2;
  asyncOps_.push_back(op);
  return op;
}

bool Engine::loadSceneNow(const std::string& name) {
  // Unloading from inside a handler would free objects whose handlers are still running.
  if (const char* busy = busyWith())
    return loadFailed("loadSceneNow(\"" + name + "\") is refused inside " + busy + "; use loadScene");
  int index = sceneIndexOf(name);
  if (index < 0) return loadFailed("Scene \"" + name + "\" is not in the build list");
  // Built before anything is unloaded, so a failure leaves the current scene untouched.
  auto prepared = prepareScene(index);
  if (!prepared) return false;
  activatePrepared(index, std::move(prepared));
  return true;
}

std::shared_ptr<void> Engine::prepareScene(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    loadFailed("Scene index " + std::to_string(index) + " is not in the build list");
    return nullptr;
  }
  const SceneInfo& info = buildList_[static_cast<size_t>(index)];
  try {
    auto doc = assets().readJson(info.file);
    auto prepared = std::make_shared<PreparedScene>();
    prepared->objects = ContentLoader::buildScene(assets(), doc, info.file);
    return prepared;
  } catch (const ContentError& e) {
    loadFailed(std::string("Scene \"") + info.name + "\" not loaded: " + e.what());
    return nullptr;
  }
}

void Engine::unloadSceneObjects() {
  std::vector<Object*> leaving;
  for (GameObject* g : roots_)
    if (g->sceneIndex_ != -1) leaving.push_back(g);
  destroyBatch(leaving);
  // Drops queued destroys whose target has just gone.
  std::erase_if(destroyQueue_, [](const PendingDestroy& d) { return !d.target; });
}

void Engine::activatePrepared(int index, std::shared_ptr<void> prepared) {
  assert(destroyDepth_ == 0 && !activating_);
  auto scene = std::static_pointer_cast<PreparedScene>(prepared);
  activating_ = true;
  unloadSceneObjects();
  // Set before adopt, so Awake and OnEnable of the new objects already see the new active scene.
  active_ = {buildList_[static_cast<size_t>(index)].name, index};
  adopt(std::move(scene->objects), index);
  activating_ = false;
}

// End of frame, after the due destroys: asynchronous loads advance, then a pending switch happens.
void Engine::advanceSceneLoads() {
  for (auto& op : asyncOps_) {
    if (op->done_ || op->failed_) continue;
    if (op->framesLeft_ > 0) {
      --op->framesLeft_;
      op->progress_ = std::min(0.9f, op->progress_ + 0.3f);
      continue;
    }
    if (!op->prepared_) {
      op->prepared_ = prepareScene(op->index_);
      if (!op->prepared_) {
        op->failed_ = true;
        continue;
      }
      op->progress_ = 0.9f;
    }
    // One switch at most is pending. A LoadScene request goes first, and other operations keep
    // their prepared content at 0.9 for a later frame, as does one whose activation is held back.
    if (op->allowSceneActivation && !pendingScene_) {
      pendingScene_ = op->index_;
      pendingPrepared_ = op->prepared_;
      op->prepared_.reset();
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
  std::erase_if(asyncOps_, [](const AsyncOperationRef& op) { return op->done_ || op->failed_; });

  if (!pendingScene_) return;
  int index = *pendingScene_;
  auto prepared = std::move(pendingPrepared_);
  // Cleared before activation, so a LoadScene called from a handler during the switch is kept for
  // the next end of frame instead of being wiped.
  pendingScene_.reset();
  pendingPrepared_.reset();
  // Requests from LoadScene arrive without content and are read here; on failure the old scene
  // stays.
  if (!prepared) prepared = prepareScene(index);
  if (!prepared) return;
  activatePrepared(index, std::move(prepared));
  // Destroys queued by the new scene's creation handlers.
  processDueDestroys();
}

}  // namespace engine
