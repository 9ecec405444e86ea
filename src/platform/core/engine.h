#pragma once
// The world and its frame loop. One frame (Engine::runFrame), in order:
//   1. the engine's times advance by the frame's real time (not in a suspended frame; the clock of dates
//      always), then main-thread hand-offs (MainThread::drain), then every system's beginFrame (input poll,
//      UI events)
//   2. Start of enabled components that have not started
//   3. as many fixed steps (fixedDeltaTime, 0.02 s) as scaled time allows; each: FixedUpdate of every
//      component, then every system's fixedStep (the physics step, then its trigger and collision callbacks)
//   4. Start of components created during the fixed steps
//   5. Update of every active component
//   6. timed routines resume (game-time, real-time, next-frame and predicate waits)
//   7. LateUpdate of every active component
//   8. every system's render
//   9. end of frame: due destroys, then asynchronous loads advance, then a pending scene switch (and the
//      destroys its creation handlers queued), then every system's endFrame
// A suspended frame (suspendInPortrait on a portrait screen) runs 1, then 8, then the due destroys and every
// system's endFrame: nothing starts or ticks, no routine resumes, no load advances.
// deltaTime is capped at maximumDeltaTime (1/3 s); time scale 0 stops fixed steps and game time, real-time
// waits still run. Components are walked by index over a list that only grows during the walk.
// runFrame and loadSceneNow from inside a frame, a destroy batch or a scene activation are refused with an
// error.
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/content/assets.h"
#include "platform/core/coroutine.h"
#include "platform/core/game_object.h"

namespace engine {

class Assets;
class SettingsStore;
class Clock;
class Context;
class Engine;

// A subsystem plugged into the frame loop (input, UI events, physics, audio, renderer). It keeps the engine
// it was added to and leaves it when destroyed.
class EngineSystem {
 public:
  EngineSystem() = default;
  EngineSystem(const EngineSystem&) = delete;
  EngineSystem& operator=(const EngineSystem&) = delete;
  virtual ~EngineSystem();
  virtual void beginFrame() {}
  virtual void fixedStep(float /*dt*/) {}
  virtual void render() {}
  virtual void endFrame() {}
  // An object is leaving the world (destroyed or its scene unloaded), before its memory goes.
  virtual void objectDestroyed(GameObject*) {}
  // The engine this system was added to; nullptr before, and once that engine is gone.
  Engine* engine() const { return engine_; }

 private:
  friend class Engine;
  Engine* engine_ = nullptr;
};

struct SceneInfo {
  std::string name;
  std::string file;  // relative to the assets folder
};

struct Scene {
  std::string name;
  int buildIndex = -1;
  bool valid() const { return buildIndex >= 0; }
};

class AsyncOperation {
 public:
  float progress() const { return progress_; }  // 0..0.9 while loading, 1 once activated
  bool isDone() const { return done_; }
  bool allowSceneActivation = true;

 private:
  friend class Engine;
  int index_ = -1;
  float progress_ = 0;
  bool done_ = false;
  bool failed_ = false;
  int framesLeft_ = 0;
  std::shared_ptr<void> prepared_;  // parsed content, ready to activate
};
using AsyncOperationRef = std::shared_ptr<AsyncOperation>;

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that the static facades (Time, SceneManager, Destroy, Find, Input, Screen...) talk to.
  static Engine* current();
  static Engine& get();
  // The state behind the input, screen, UI and audio facades, and the backends in use.
  Context& context() const { return *context_; }

  // ---- set-up ----
  void setAssets(std::shared_ptr<Assets> assets);
  Assets& assets();
  void setBuildList(std::vector<SceneInfo> scenes);
  const std::vector<SceneInfo>& buildList() const { return buildList_; }
  // Not owned; called in order of addition. A system belongs to one engine at a time.
  void addSystem(EngineSystem* system);
  void removeSystem(EngineSystem* system);
  // The first system that is a T. Looked up once per type until the systems change: physics and UI ask for
  // theirs on every query.
  template <class T>
  T* system() const {
    const size_t slot = systemSlot<T>();
    if (slot < systemCache_.size() && systemCache_[slot].known)
      return static_cast<T*>(systemCache_[slot].system);
    T* found = nullptr;
    for (auto* s : systems_)
      if ((found = dynamic_cast<T*>(s))) break;
    if (slot >= systemCache_.size()) systemCache_.resize(slot + 1);
    systemCache_[slot] = {true, found};
    return found;
  }
  void setSettings(SettingsStore* store) { settings_ = store; }
  SettingsStore* settings() const { return settings_; }
  void setClock(Clock* clock) { clock_ = clock; }
  Clock* clock() const { return clock_; }
  // Services other than systems and backends (the analytics SDK). Not owned.
  template <class T>
  void setService(T* service) {
    services_[std::type_index(typeid(T))] = service;
  }
  template <class T>
  T* service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // ---- frame loop ----
  void runFrame(double realDeltaSeconds);
  int frameCount() const { return frameCount_; }
  // A game plays in landscape: while the screen is portrait and this is on, every frame is a suspended
  // one. Systems poll input, route it and draw (a cover says to turn the phone), but no component ticks, no
  // routine resumes, no scene load advances and the engine's times stand still (the clock of dates goes on),
  // so the game carries on where it was once the screen is landscape again.
  bool suspendInPortrait = false;
  bool suspended() const { return suspended_; }

  // ---- time ----
  float fixedDeltaTime = 0.02f;
  float maximumDeltaTime = 1.0f / 3.0f;
  float timeScale = 1.0f;
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  double realtimeSinceStartup() const { return realtime_; }
  float deltaTime() const { return inFixedStep_ ? fixedDeltaTime : deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double fixedTime() const { return fixedTime_; }

  // ---- objects ----
  GameObject* createObject(const std::string& name = "GameObject");
  // Takes detached roots built by the loader into the world: registers them, then Awake/OnEnable of every
  // component of the batch before returning. Starts come on the next frame.
  // `objects` holds every object of the batch (roots and their children), parents before children.
  std::vector<GameObject*> adopt(std::vector<std::unique_ptr<GameObject>> objects, int sceneIndex);
  void destroy(Object* target, float delaySeconds);
  void dontDestroyOnLoad(GameObject* object);
  const std::vector<GameObject*>& roots() const { return roots_; }
  void forEachObject(const std::function<void(GameObject*)>& fn) const;
  // Instantiation of prefabs and of live objects: a deep copy whose inner references point into the copy.
  GameObject* instantiate(const Prefab& prefab, Transform* parent = nullptr);
  GameObject* instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                          Transform* parent = nullptr);
  GameObject* instantiate(GameObject* original, Transform* parent = nullptr);
  // Finds an active object by name or by a path of names ("Canvas/Pausepanel/resume").
  GameObject* find(const std::string& nameOrPath) const;
  GameObject* findIncludingInactive(const std::string& nameOrPath) const;

  // ---- scenes ----
  // Load by name or index takes effect at the end of the frame. A scene that cannot be loaded completely is
  // not started: the error is logged and the current scene stays.
  bool loadScene(const std::string& name);
  bool loadScene(int buildIndex);
  AsyncOperationRef loadSceneAsync(const std::string& name);
  Scene activeScene() const { return active_; }
  int sceneIndexOf(const std::string& name) const;
  // Loads a scene immediately, between frames (start-up and tests). Returns false and logs on failure.
  bool loadSceneNow(const std::string& name);
  const std::string& lastLoadError() const { return lastLoadError_; }

  // ---- timed routines ----
  RoutineId startRoutine(Component* owner, Coroutine routine);
  void stopRoutine(RoutineId id);
  void stopRoutines(Component* owner);
  size_t routineCount() const;

  // ---- quit ----
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  struct Routine {
    RoutineId id = 0;
    Component* owner = nullptr;  // matched by stopRoutines even once the owner is gone
    Ref<Component> ownerRef;
    Coroutine::Handle handle;
    int suspendFrame = 0;
    bool running = false;
    bool stopped = false;
  };
  struct PendingDestroy {
    Ref<Object> target;
    double at;
  };

  void registerComponent(Component* c);
  void awakeComponent(Component* c);
  void notifyEnabled(Component* c);
  void notifyDisabled(Component* c);
  void setComponentEnabled(Component* c, bool value);
  void hierarchyActiveChanged(GameObject* g, bool nowActive);
  void runStarts();
  template <class Fn>
  void forEachLiveComponent(const std::vector<Component*>& list, Fn&& fn);
  void resumeRoutines();
  void stepRoutine(Routine& r);
  void stopRoutinesWhere(const std::function<bool(const Routine&)>& match);
  GameObject* instantiateBuilt(const std::function<std::vector<std::unique_ptr<GameObject>>()>& build,
                               Transform* parent, const std::optional<std::pair<Vector3, Quaternion>>& pose);
  void endOfFrame();
  void processDueDestroys();
  void advanceSceneLoads();
  void destroyBatch(const std::vector<Object*>& targets);
  void detachFromParentOrRoots(GameObject* g);
  void unloadSceneObjects();
  void activatePrepared(int index, std::shared_ptr<void> prepared);
  std::shared_ptr<void> prepareScene(int index);
  bool loadFailed(std::string message);
  // What runs now that a frame or a scene load must not be started from, or null.
  const char* busyWith() const;
  GameObject* findIn(const std::string& nameOrPath, bool includeInactive) const;

  // A process-wide index per system type asked for, into each engine's cache.
  template <class T>
  static size_t systemSlot() {
    static const size_t slot = nextSystemSlot_++;
    return slot;
  }
  static inline size_t nextSystemSlot_ = 0;
  struct CachedSystem {
    bool known = false;
    void* system = nullptr;
  };
  mutable std::vector<CachedSystem> systemCache_;

  static Engine* current_;
  std::unique_ptr<Context> context_;  // first in, last out: objects leaving the world still use it
  std::shared_ptr<Assets> assets_;
  SettingsStore* settings_ = nullptr;
  Clock* clock_ = nullptr;
  std::vector<SceneInfo> buildList_;
  std::vector<EngineSystem*> systems_;
  std::unordered_map<std::type_index, void*> services_;

  std::vector<std::unique_ptr<GameObject>> owned_;  // every live object (roots and children)
  std::vector<GameObject*> roots_;
  std::vector<Component*> components_;  // every component in the world, in the order they came
  // The components whose type has its own FixedUpdate, Update or LateUpdate, each in the order above: the
  // frame calls no empty handler, and those it calls run in the same order as before.
  std::vector<Component*> fixedTicked_, ticked_, lateTicked_;
  std::vector<Component*> toStart_;

  std::deque<std::unique_ptr<Routine>> routines_;
  RoutineId nextRoutineId_ = 1;

  std::vector<PendingDestroy> destroyQueue_;
  std::optional<int> pendingScene_;
  std::shared_ptr<void> pendingPrepared_;
  std::vector<AsyncOperationRef> asyncOps_;
  Scene active_;
  std::string lastLoadError_;

  int frameCount_ = 0;
  double time_ = 0, unscaledTime_ = 0, realtime_ = 0, fixedTime_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  double fixedAccumulator_ = 0;
  bool inFixedStep_ = false;
  bool quitRequested_ = false;
  // Re-entry guards: what is running now.
  bool inFrame_ = false;
  bool suspended_ = false;
  int destroyDepth_ = 0;
  bool activating_ = false;
};

inline EngineSystem::~EngineSystem() {
  if (engine_) engine_->removeSystem(this);
}

// Static facades in the style game code expects; each talks to Engine::current().
namespace Time {
float deltaTime();
float unscaledDeltaTime();
float fixedDeltaTime();
float time();
float unscaledTime();
float realtimeSinceStartup();
float timeScale();
void setTimeScale(float scale);
int frameCount();
}  // namespace Time

namespace SceneManager {
void LoadScene(const std::string& name);
void LoadScene(int buildIndex);
AsyncOperationRef LoadSceneAsync(const std::string& name);
Scene GetActiveScene();
}  // namespace SceneManager

namespace Application {
void Quit();
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

}  // namespace engine
