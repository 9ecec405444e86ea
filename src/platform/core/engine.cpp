/*
 * Drives one engine's world: the frame loop, the list of plugged-in systems and the engine the
 * static facades reach. runFrame first settles the frame's times, then lets systems, components
 * and routines act on them, and leaves destroys and scene switches to the end of the frame.
 * Building an engine makes it current, and so does running a frame, so with several engines the
 * facades follow the one last built or run. Systems and components are walked by index, since
 * handlers may add to those lists. The free functions at the end forward to Engine::get().
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/content/content.h"
#include "platform/core/check.h"
#include "platform/core/context.h"
#include "platform/core/handler.h"
#include "platform/core/main_thread.h"
#include "platform/services/clock.h"
#include "platform/services/log.h"

namespace engine {

Engine* Engine::current_ = nullptr;

Engine::Engine() : context_(std::make_unique<Context>()) {
  current_ = this;
  MainThread::bindToCurrentThread();
}

Engine::~Engine() {
  // The roots go through the usual batch while the context and the systems still exist. A copy is
  // passed, as the batch takes Object pointers.
  std::vector<Object*> all(roots_.begin(), roots_.end());
  destroyBatch(all);
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  // A system may outlive its engine; with the pointer cleared, its destructor does not call
  // removeSystem on freed memory.
  for (auto* s : systems_) s->engine_ = nullptr;
  // A newer engine may already be current and has to stay so.
  if (current_ == this) current_ = nullptr;
}

Engine* Engine::current() {
  return current_;
}

Engine& Engine::get() {
  // Needs a running engine. Code that may run without one asks current() and tests for null, as
  // Destroy and GameObject::Find do.
  assert(current_ && "no engine running");
  return *current_;
}

void Engine::setAssets(std::shared_ptr<Assets> assets) {
  assets_ = std::move(assets);
}

Assets& Engine::assets() {
  // Without a set store, the first use makes one over the folder "assets", relative to the working
  // directory.
  if (!assets_) assets_ = std::make_shared<Assets>(std::filesystem::path("assets"));
  return *assets_;
}

void Engine::setBuildList(std::vector<SceneInfo> scenes) {
  buildList_ = std::move(scenes);
}

void Engine::addSystem(EngineSystem* system) {
  // Adding a system again to the same engine moves it to the end of the call order.
  if (system->engine_) system->engine_->removeSystem(system);
  system->engine_ = this;
  systems_.push_back(system);
  // The cache remembers failed lookups too, so without this a type asked for earlier would still
  // be reported as absent.
  systemCache_.clear();
}

void Engine::removeSystem(EngineSystem* system) {
  if (system->engine_ == this) system->engine_ = nullptr;
  std::erase(systems_, system);
  systemCache_.clear();
}

// ---- frame loop (the order is written above the class in engine.h) ----

namespace {
// Cleared on every way out of the frame, a throwing system included.
struct FrameScope {
  explicit FrameScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~FrameScope() { flag_ = false; }
  bool& flag_;
};
}  // namespace

const char* Engine::busyWith() const {
  // Batches and activations can run inside a frame, so the inner reason is tested before the
  // frame.
  if (destroyDepth_ > 0) return "a destroy batch";
  if (activating_) return "a scene activation";
  if (inFrame_) return "a frame";
  return nullptr;
}

template <class Fn>
void Engine::forEachLiveComponent(const std::vector<Component*>& list, Fn&& fn) {
  // By index: handlers may bring new components, which run in this pass once started.
  for (size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    // Tested at the moment of the visit: a component that an earlier handler in this pass disabled
    // or destroyed is skipped.
    if (!c || c->destroyed_ || !c->started_ || !c->isActiveAndEnabled() || c->gameObject_->destroyPending_)
      continue;
    fn(c);
  }
}

void Engine::runFrame(double realDeltaSeconds) {
  BARRICADE_CHECK(!busyWith(), std::string("runFrame is refused inside ") + busyWith());
  FrameScope frame(inFrame_);
  current_ = this;
  ++frameCount_;
  const ScreenState& screen = context().screen;
  // Decided anew each frame; a square screen does not count as portrait.
  suspended_ = suspendInPortrait && screen.height > screen.width;
  // The clock gets the full time, neither capped nor held back by suspension.
  if (clock_) clock_->advance(std::max(0.0, realDeltaSeconds));
  double real = suspended_ ? 0.0 : std::max(0.0, realDeltaSeconds);
  realtime_ += real;
  // After a stall of 1 s realtime_ grows by 1, but unscaledTime_ by 1/3 and, at time scale 0.5,
  // time_ by 1/6.
  float capped = static_cast<float>(std::min(real, static_cast<double>(maximumDeltaTime)));
  unscaledDeltaTime_ = capped;
  unscaledTime_ += capped;
  deltaTime_ = capped * std::max(0.0f, timeScale);
  time_ += deltaTime_;

  MainThread::drain();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();
  if (suspended_) {
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
    processDueDestroys();
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
    return;
  }
  runStarts();

  fixedAccumulator_ += deltaTime_;
  // A frame of 0.05 s runs two steps of 0.02 and carries 0.01 over. The small tolerance keeps a
  // rounding error from putting off a step that is due, and the test above zero keeps the loop
  // finite.
  while (fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= fixedDeltaTime) {
    fixedAccumulator_ -= fixedDeltaTime;
    fixedTime_ += fixedDeltaTime;
    // While this is set, deltaTime() answers with the fixed step.
    inFixedStep_ = true;
    forEachLiveComponent(
        fixedTicked_, [](Component* c) { callHandler(*c, Handler::FixedUpdate, [c] { c->FixedUpdate(); }); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(fixedDeltaTime);
    inFixedStep_ = false;
  }
  // The tolerance can leave a tiny negative rest.
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  runStarts();
  forEachLiveComponent(ticked_, [](Component* c) { callHandler(*c, Handler::Update, [c] { c->Update(); }); });
  resumeRoutines();
  forEachLiveComponent(lateTicked_,
                       [](Component* c) { callHandler(*c, Handler::LateUpdate, [c] { c->LateUpdate(); }); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
  endOfFrame();
}

void Engine::runStarts() {
  // Starts may create objects whose components join the list; they start in this pass too.
  for (size_t i = 0; i < toStart_.size(); ++i) {
    Component* c = toStart_[i];
    if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled() || c->gameObject_->destroyPending_)
      continue;
    // Set before the call, so a Start that throws is not run again.
    c->started_ = true;
    callHandler(*c, Handler::Start, [c] { c->Start(); });
  }
  // Components that are disabled or inactive stay listed and start once they are enabled.
  std::erase_if(toStart_, [](Component* c) { return !c || c->started_ || c->destroyed_; });
}

void Engine::endOfFrame() {
  processDueDestroys();
  advanceSceneLoads();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
}

// ---- facades ----

namespace Time {
float deltaTime() {
  return Engine::get().deltaTime();
}
float unscaledDeltaTime() {
  return Engine::get().unscaledDeltaTime();
}
float fixedDeltaTime() {
  return Engine::get().fixedDeltaTime;
}
float time() {
  return static_cast<float>(Engine::get().time());
}
float unscaledTime() {
  return static_cast<float>(Engine::get().unscaledTime());
}
float realtimeSinceStartup() {
  return static_cast<float>(Engine::get().realtimeSinceStartup());
}
float timeScale() {
  return Engine::get().timeScale;
}
void setTimeScale(float scale) {
  // A negative scale becomes 0, which is a pause.
  Engine::get().timeScale = std::max(0.0f, scale);
}
int frameCount() {
  return Engine::get().frameCount();
}
}  // namespace Time

namespace SceneManager {
void LoadScene(const std::string& name) {
  Engine::get().loadScene(name);
}
void LoadScene(int buildIndex) {
  Engine::get().loadScene(buildIndex);
}
AsyncOperationRef LoadSceneAsync(const std::string& name) {
  return Engine::get().loadSceneAsync(name);
}
Scene GetActiveScene() {
  return Engine::get().activeScene();
}
}  // namespace SceneManager

namespace Application {
void Quit() {
  Engine::get().requestQuit();
}
}  // namespace Application

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  return Engine::get().instantiate(prefab, parent);
}
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation, Transform* parent) {
  return Engine::get().instantiate(prefab, position, rotation, parent);
}
GameObject* Instantiate(GameObject* original, Transform* parent) {
  return Engine::get().instantiate(original, parent);
}

}  // namespace engine
