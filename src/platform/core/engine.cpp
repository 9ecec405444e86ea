#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "platform/services/clock.h"
#include "platform/content/content.h"
#include "platform/core/context.h"
#include "platform/services/log.h"
#include "platform/core/main_thread.h"

namespace engine {

Engine* Engine::current_ = nullptr;

struct Engine::Routine {
  RoutineId id = 0;
  Component* owner = nullptr;
  Ref<Component> ownerRef;
  Coroutine::Handle handle;
  int suspendFrame = 0;
  bool running = false;
  bool stopped = false;
};

namespace {
struct PreparedScene {
  ContentLoader::Objects objects;
};

const char* phaseName(int phase) {
  switch (phase) {
    case 0:
      return "Start";
    case 1:
      return "FixedUpdate";
    case 2:
      return "Update";
    default:
      return "LateUpdate";
  }
}

std::string typeNameOf(const Component* c) {
  return c->typeInfo() ? c->typeInfo()->name : std::string(typeid(*c).name());
}

// Game code must not take the frame down: an exception is logged with where it came from.
template <class Fn>
void guarded(Component* c, int phase, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Log::error(typeNameOf(c) + "." + phaseName(phase) + " on " + c->gameObject()->path() +
               " threw: " + e.what());
  }
}
}  // namespace

Engine::Engine() : context_(std::make_unique<Context>()) {
  current_ = this;
  MainThread::bindToCurrentThread();
}

Engine::~Engine() {
  std::vector<Object*> all(roots_.begin(), roots_.end());
  destroyBatch(all);
  for (auto& r : routines_)
    if (r->handle) r->handle.destroy();
  routines_.clear();
  for (auto* s : systems_) s->engine_ = nullptr;
  if (current_ == this) current_ = nullptr;
}

Engine* Engine::current() {
  return current_;
}

Engine& Engine::get() {
  assert(current_ && "no engine running");
  return *current_;
}

void Engine::setAssets(std::shared_ptr<Assets> assets) {
  assets_ = std::move(assets);
}

Assets& Engine::assets() {
  if (!assets_) assets_ = std::make_shared<Assets>(std::filesystem::path("assets"));
  return *assets_;
}

void Engine::setBuildList(std::vector<SceneInfo> scenes) {
  buildList_ = std::move(scenes);
}

void Engine::addSystem(EngineSystem* system) {
  if (system->engine_) system->engine_->removeSystem(system);
  system->engine_ = this;
  systems_.push_back(system);
}

void Engine::removeSystem(EngineSystem* system) {
  if (system->engine_ == this) system->engine_ = nullptr;
  std::erase(systems_, system);
}

// ---- frame loop ----

template <class Fn>
void Engine::forEachLiveComponent(Fn&& fn) {
  for (size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c || c->destroyed_ || !c->started_ || !c->isActiveAndEnabled() || c->gameObject_->destroyPending_)
      continue;
    fn(c);
  }
}

void Engine::runFrame(double realDeltaSeconds) {
  current_ = this;
  ++frameCount_;
  double real = std::max(0.0, realDeltaSeconds);
  realtime_ += real;
  float capped = static_cast<float>(std::min(real, static_cast<double>(maximumDeltaTime)));
  unscaledDeltaTime_ = capped;
  unscaledTime_ += capped;
  deltaTime_ = capped * std::max(0.0f, timeScale);
  time_ += deltaTime_;
  if (clock_) clock_->advance(real);

  MainThread::drain();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->beginFrame();
  runStarts();

  fixedAccumulator_ += deltaTime_;
  while (fixedDeltaTime > 0 && fixedAccumulator_ + 1e-7 >= fixedDeltaTime) {
    fixedAccumulator_ -= fixedDeltaTime;
    fixedTime_ += fixedDeltaTime;
    inFixedStep_ = true;
    forEachLiveComponent([](Component* c) { guarded(c, 1, [c] { c->FixedUpdate(); }); });
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->fixedStep(fixedDeltaTime);
    inFixedStep_ = false;
  }
  if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;

  runStarts();
  forEachLiveComponent([](Component* c) { guarded(c, 2, [c] { c->Update(); }); });
  resumeRoutines();
  forEachLiveComponent([](Component* c) { guarded(c, 3, [c] { c->LateUpdate(); }); });
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->render();
  endOfFrame();
}

void Engine::runStarts() {
  // Starts may create objects whose components join the list; they start in this pass too.
  for (size_t i = 0; i < toStart_.size(); ++i) {
    Component* c = toStart_[i];
    if (!c || c->started_ || c->destroyed_ || !c->isActiveAndEnabled() || c->gameObject_->destroyPending_)
      continue;
    c->started_ = true;
    guarded(c, 0, [c] { c->Start(); });
  }
  std::erase_if(toStart_, [](Component* c) { return !c || c->started_ || c->destroyed_; });
}

// ---- objects ----

GameObject* Engine::createObject(const std::string& name) {
  ContentLoader::Objects batch;
  batch.push_back(std::make_unique<GameObject>(name));
  return adopt(std::move(batch), active_.buildIndex).front();
}

std::vector<GameObject*> Engine::adopt(std::vector<std::unique_ptr<GameObject>> objects, int sceneIndex) {
  std::vector<GameObject*> batch;
  batch.reserve(objects.size());
  for (auto& g : objects) {
    GameObject* raw = g.get();
    raw->engine_ = this;
    raw->sceneIndex_ = raw->parent() && raw->parent()->inWorld() ? raw->parent()->sceneIndex_ : sceneIndex;
    if (!raw->parent()) roots_.push_back(raw);
    owned_.push_back(std::move(g));
    batch.push_back(raw);
  }
  for (GameObject* g : batch) {
    bool parentActive = !g->parent() || g->parent()->activeInHierarchy();
    g->activeInHierarchy_ = parentActive && g->activeSelf_;
    for (auto& c : g->components_) registerComponent(c.get());
  }
  // Every creation handler of the batch runs before any Start (starts come from the next start pass).
  for (GameObject* g : batch) {
    for (size_t i = 0; i < g->components_.size(); ++i) awakeComponent(g->components_[i].get());
  }
  return batch;
}

void Engine::registerComponent(Component* c) {
  components_.push_back(c);
}

void Engine::awakeComponent(Component* c) {
  GameObject* g = c->gameObject_;
  if (c->awoken_ || c->destroyed_ || !g->activeInHierarchy_) return;
  c->awoken_ = true;
  try {
    c->Awake();
  } catch (const std::exception& e) {
    Log::error(typeNameOf(c) + ".Awake on " + g->path() + " threw: " + e.what());
  }
  if (c->enabled_ && g->activeInHierarchy_ && !c->enableNotified_ && !c->destroyed_) {
    c->enableNotified_ = true;
    c->OnEnable();
    if (!c->started_) toStart_.push_back(c);
  }
}

void Engine::setComponentEnabled(Component* c, bool value) {
  if (!c->gameObject_->activeInHierarchy_ || c->destroyed_) return;
  if (value) {
    if (!c->awoken_) {
      awakeComponent(c);
    } else if (!c->enableNotified_) {
      c->enableNotified_ = true;
      c->OnEnable();
      if (!c->started_) toStart_.push_back(c);
    }
  } else if (c->enableNotified_) {
    c->enableNotified_ = false;
    c->OnDisable();
  }
}

void Engine::hierarchyActiveChanged(GameObject* g, bool nowActive) {
  bool was = g->activeInHierarchy_;
  g->activeInHierarchy_ = nowActive;
  if (was != nowActive) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->destroyed_) continue;
      if (nowActive) {
        if (!c->awoken_)
          awakeComponent(c);
        else if (c->enabled_ && !c->enableNotified_) {
          c->enableNotified_ = true;
          c->OnEnable();
          if (!c->started_) toStart_.push_back(c);
        }
      } else {
        stopRoutines(c);
        if (c->enableNotified_) {
          c->enableNotified_ = false;
          c->OnDisable();
        }
      }
    }
  }
  // A handler may have re-parented or toggled something below; walk a copy.
  auto children = g->transform_.children();
  for (Transform* t : children) {
    GameObject* child = t->gameObject();
    hierarchyActiveChanged(child, g->activeInHierarchy_ && child->activeSelf_);
  }
}

void Engine::destroy(Object* target, float delaySeconds) {
  if (!target) return;
  if (auto* g = dynamic_cast<GameObject*>(target)) {
    if (!g->inWorld()) return;
  }
  if (delaySeconds <= 0) {
    if (auto* g = dynamic_cast<GameObject*>(target))
      g->destroyPending_ = true;
    else if (auto* c = dynamic_cast<Component*>(target)) {
      if (c->destroyed_) return;
    }
  }
  destroyQueue_.push_back({Ref<Object>(target), time_ + std::max(0.0f, delaySeconds)});
}

void Engine::dontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  GameObject* root = &*object;
  while (root->parent()) root = root->parent();
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    g->sceneIndex_ = -1;
    for (Transform* t : g->transform_.children()) stack.push_back(t->gameObject());
  }
}

void Engine::forEachObject(const std::function<void(GameObject*)>& fn) const {
  for (size_t i = 0; i < owned_.size(); ++i) fn(owned_[i].get());
}

void Engine::detachFromParentOrRoots(GameObject* g) {
  std::erase(roots_, g);
}

void Engine::destroyBatch(const std::vector<Object*>& targets) {
  // Gather every dying object and component first, then run the handlers, then free the memory.
  std::vector<GameObject*> objects;
  std::vector<Component*> components;
  std::unordered_set<GameObject*> seen;
  for (Object* t : targets) {
    if (auto* g = dynamic_cast<GameObject*>(t)) {
      std::vector<GameObject*> stack{g};
      while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (!seen.insert(o).second) continue;
        objects.push_back(o);
        for (auto& c : o->components_) components.push_back(c.get());
        auto& kids = o->transform_.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
      }
    } else if (auto* c = dynamic_cast<Component*>(t)) {
      if (!c->destroyed_) components.push_back(c);
    }
  }
  std::erase_if(components, [&](Component* c) { return c->destroyed_; });
  for (GameObject* g : objects) g->destroyPending_ = true;
  for (Component* c : components) {
    stopRoutines(c);
    if (c->enableNotified_) {
      c->enableNotified_ = false;
      c->OnDisable();
    }
  }
  for (Component* c : components) {
    if (c->awoken_) {
      try {
        c->OnDestroy();
      } catch (const std::exception& e) {
        Log::error(typeNameOf(c) + ".OnDestroy threw: " + e.what());
      }
    }
    c->destroyed_ = true;
  }
  for (GameObject* g : objects)
    for (auto* s : systems_) s->objectDestroyed(g);

  std::erase_if(components_, [](Component* c) { return c && c->destroyed_; });
  std::erase_if(toStart_, [](Component* c) { return c && c->destroyed_; });
  // Components removed on their own (the object stays).
  std::unordered_set<GameObject*> dyingObjects(objects.begin(), objects.end());
  for (Component* c : components) {
    GameObject* g = c->gameObject_;
    if (dyingObjects.count(g)) continue;
    std::erase_if(g->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  if (objects.empty()) return;
  for (GameObject* g : objects) {
    if (Transform* p = g->transform_.parent_; p && !dyingObjects.count(p->gameObject())) {
      std::erase(p->children_, &g->transform_);
      g->transform_.parent_ = nullptr;
    }
  }
  std::erase_if(roots_, [&](GameObject* g) { return dyingObjects.count(g) != 0; });
  // Components first: their destructors may still look at their object.
  for (GameObject* g : objects) g->components_.clear();
  std::erase_if(owned_,
                [&](const std::unique_ptr<GameObject>& g) { return dyingObjects.count(g.get()) != 0; });
}

void Engine::endOfFrame() {
  auto processDestroys = [this] {
    std::vector<Object*> due;
    std::vector<PendingDestroy> later;
    for (auto& d : destroyQueue_) {
      if (!d.target) continue;
      if (d.at <= time_ + 1e-9)
        due.push_back(d.target.get());
      else
        later.push_back(d);
    }
    destroyQueue_ = std::move(later);
    if (!due.empty()) destroyBatch(due);
  };
  processDestroys();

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
    if (op->allowSceneActivation && !pendingScene_) {
      pendingScene_ = op->index_;
      pendingPrepared_ = op->prepared_;
      op->prepared_.reset();
      op->progress_ = 1.0f;
      op->done_ = true;
    }
  }
  std::erase_if(asyncOps_, [](const AsyncOperationRef& op) { return op->done_ || op->failed_; });

  if (pendingScene_) {
    int index = *pendingScene_;
    auto prepared = std::move(pendingPrepared_);
    pendingScene_.reset();
    pendingPrepared_.reset();
    if (!prepared) prepared = prepareScene(index);
    if (prepared) {
      activatePrepared(index, std::move(prepared));
      processDestroys();
    }
  }
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->endFrame();
}

void Engine::unloadSceneObjects() {
  std::vector<Object*> leaving;
  for (GameObject* g : roots_)
    if (g->sceneIndex_ != -1) leaving.push_back(g);
  destroyBatch(leaving);
  std::erase_if(destroyQueue_, [](const PendingDestroy& d) { return !d.target; });
}

std::shared_ptr<void> Engine::prepareScene(int index) {
  if (index < 0 || index >= static_cast<int>(buildList_.size())) {
    lastLoadError_ = "Scene index " + std::to_string(index) + " is not in the build list";
    Log::error(lastLoadError_);
    return nullptr;
  }
  const SceneInfo& info = buildList_[static_cast<size_t>(index)];
  try {
    auto doc = assets().readJson(info.file);
    auto prepared = std::make_shared<PreparedScene>();
    prepared->objects = ContentLoader::buildScene(assets(), doc, info.file);
    return prepared;
  } catch (const ContentError& e) {
    lastLoadError_ = std::string("Scene \"") + info.name + "\" not loaded: " + e.what();
    Log::error(lastLoadError_);
    return nullptr;
  }
}

bool Engine::activatePrepared(int index, std::shared_ptr<void> prepared) {
  auto scene = std::static_pointer_cast<PreparedScene>(prepared);
  unloadSceneObjects();
  active_ = {buildList_[static_cast<size_t>(index)].name, index};
  adopt(std::move(scene->objects), index);
  if (onSceneLoaded) onSceneLoaded(active_);
  return true;
}

int Engine::sceneIndexOf(const std::string& name) const {
  for (size_t i = 0; i < buildList_.size(); ++i)
    if (buildList_[i].name == name) return static_cast<int>(i);
  return -1;
}

bool Engine::loadScene(const std::string& name) {
  int index = sceneIndexOf(name);
  if (index < 0) {
    lastLoadError_ = "Scene \"" + name + "\" is not in the build list";
    Log::error(lastLoadError_);
    return false;
  }
  return loadScene(index);
}

bool Engine::loadScene(int buildIndex) {
  if (buildIndex < 0 || buildIndex >= static_cast<int>(buildList_.size())) {
    lastLoadError_ = "Scene index " + std::to_string(buildIndex) + " is not in the build list";
    Log::error(lastLoadError_);
    return false;
  }
  pendingScene_ = buildIndex;
  pendingPrepared_.reset();
  return true;
}

AsyncOperationRef Engine::loadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->scene_ = name;
  op->index_ = sceneIndexOf(name);
  if (op->index_ < 0) {
    Log::error("Scene \"" + name + "\" is not in the build list");
    op->failed_ = true;
    return op;
  }
  op->framesLeft_ = 2;
  asyncOps_.push_back(op);
  return op;
}

bool Engine::loadSceneNow(const std::string& name) {
  int index = sceneIndexOf(name);
  if (index < 0) {
    lastLoadError_ = "Scene \"" + name + "\" is not in the build list";
    Log::error(lastLoadError_);
    return false;
  }
  auto prepared = prepareScene(index);
  if (!prepared) return false;
  return activatePrepared(index, std::move(prepared));
}

GameObject* Engine::instantiateBuilt(const std::function<std::vector<std::unique_ptr<GameObject>>()>& build,
                                     Transform* parent,
                                     const std::optional<std::pair<Vector3, Quaternion>>& pose) {
  try {
    auto objects = build();
    GameObject* root = objects.front().get();
    if (parent) root->transform().SetParent(parent, false);
    if (pose) root->transform().SetPositionAndRotation(pose->first, pose->second);
    return adopt(std::move(objects), parent ? parent->gameObject()->sceneIndex() : active_.buildIndex)
        .front();
  } catch (const ContentError& e) {
    Log::error(std::string("Instantiate failed: ") + e.what());
    return nullptr;
  }
}

GameObject* Engine::instantiate(const Prefab& prefab, Transform* parent) {
  if (!prefab) {
    Log::error("Instantiate: no prefab given");
    return nullptr;
  }
  return instantiateBuilt([&] { return ContentLoader::buildPrefab(assets(), *prefab); }, parent,
                          std::nullopt);
}

GameObject* Engine::instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                                Transform* parent) {
  if (!prefab) {
    Log::error("Instantiate: no prefab given");
    return nullptr;
  }
  return instantiateBuilt([&] { return ContentLoader::buildPrefab(assets(), *prefab); }, parent,
                          std::make_pair(position, rotation));
}

GameObject* Engine::instantiate(GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  auto pose = std::make_pair(original->transform().position(), original->transform().rotation());
  return instantiateBuilt([&] { return ContentLoader::clone(assets(), original); }, parent, pose);
}

GameObject* Engine::findIn(const std::string& nameOrPath, bool includeInactive) const {
  for (const auto& g : owned_) {
    if (g->destroyPending_ || (!includeInactive && !g->activeInHierarchy_)) continue;
    if (g->matchesNameOrPath(nameOrPath)) return g.get();
  }
  return nullptr;
}

GameObject* Engine::find(const std::string& nameOrPath) const {
  return findIn(nameOrPath, false);
}

GameObject* Engine::findIncludingInactive(const std::string& nameOrPath) const {
  return findIn(nameOrPath, true);
}

// ---- timed routines ----

RoutineId Engine::startRoutine(Component* owner, Coroutine routine) {
  if (!routine.valid()) return 0;
  if (!owner || owner->destroyed_ || !owner->gameObject_->activeInHierarchy_) {
    Log::warning("A timed routine was not started: its object " +
                 (owner ? owner->gameObject_->path() : std::string("(none)")) + " is inactive");
    return 0;
  }
  auto r = std::make_unique<Routine>();
  r->id = nextRoutineId_++;
  r->owner = owner;
  r->ownerRef = owner;
  r->handle = routine.release();
  Routine* raw = r.get();
  routines_.push_back(std::move(r));
  raw->suspendFrame = frameCount_;
  raw->running = true;
  raw->handle.resume();
  raw->running = false;
  if (auto err = raw->handle.promise().error) {
    try {
      std::rethrow_exception(err);
    } catch (const std::exception& e) {
      Log::error("A timed routine of " + owner->gameObject_->path() + " threw: " + e.what());
    }
    raw->stopped = true;
  }
  if (raw->handle.done()) raw->stopped = true;
  if (raw->stopped) {
    raw->handle.destroy();
    raw->handle = {};
    return raw->id;
  }
  return raw->id;
}

// A routine that is running right now is destroyed once it next suspends.
void Engine::stopRoutinesWhere(const std::function<bool(const Routine&)>& match) {
  for (auto& r : routines_)
    if (!r->stopped && match(*r)) {
      r->stopped = true;
      if (!r->running && r->handle) {
        r->handle.destroy();
        r->handle = {};
      }
    }
}

void Engine::stopRoutine(RoutineId id) {
  stopRoutinesWhere([id](const Routine& r) { return r.id == id; });
}

void Engine::stopRoutines(Component* owner) {
  stopRoutinesWhere([owner](const Routine& r) { return r.owner == owner; });
}

size_t Engine::routineCount() const {
  size_t n = 0;
  for (auto& r : routines_)
    if (!r->stopped) ++n;
  return n;
}

void Engine::resumeRoutines() {
  size_t n = routines_.size();  // routines started during this pass already ran up to their first wait
  for (size_t i = 0; i < n; ++i) {
    Routine* r = routines_[i].get();
    if (r->stopped || !r->handle) continue;
    if (!r->ownerRef || !r->owner->gameObject_->activeInHierarchy_) {
      stopRoutine(r->id);
      continue;
    }
    if (r->suspendFrame >= frameCount_) continue;
    auto& p = r->handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Coroutine::WaitKind::None:
      case Coroutine::WaitKind::NextFrame:
        ready = true;
        break;
      case Coroutine::WaitKind::GameTime:
        ready = time_ + 1e-9 >= p.until;
        break;
      case Coroutine::WaitKind::RealTime:
        ready = realtime_ + 1e-9 >= p.until;
        break;
      case Coroutine::WaitKind::Until:
        ready = !p.predicate || p.predicate();
        break;
    }
    if (!ready) continue;
    r->suspendFrame = frameCount_;
    r->running = true;
    r->handle.resume();
    r->running = false;
    if (auto err = p.error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& e) {
        Log::error("A timed routine threw: " + std::string(e.what()));
      }
      r->stopped = true;
    }
    if (r->handle.done()) r->stopped = true;
    if (r->stopped && r->handle) {
      r->handle.destroy();
      r->handle = {};
    }
  }
  std::erase_if(routines_, [](const std::unique_ptr<Routine>& r) { return r->stopped && !r->running; });
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSeconds w) {
  wait = WaitKind::GameTime;
  until = Engine::get().time() + w.seconds;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitForSecondsRealtime w) {
  wait = WaitKind::RealTime;
  until = Engine::get().realtimeSinceStartup() + w.seconds;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(NextFrame) {
  wait = WaitKind::NextFrame;
  return {};
}

std::suspend_always Coroutine::promise_type::await_transform(WaitUntil w) {
  wait = WaitKind::Until;
  predicate = std::move(w.predicate);
  return {};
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
