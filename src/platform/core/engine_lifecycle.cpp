// Objects entering and leaving the world: creation, enable and disable, destroy batches, instantiation,
// lookup.
#include <algorithm>
#include <cassert>
#include <unordered_set>

#include "platform/content/content.h"
#include "platform/core/check.h"
#include "platform/core/engine.h"
#include "platform/core/handler.h"
#include "platform/core/scratch_list.h"
#include "platform/services/log.h"

namespace engine {

// ---- creation ----

GameObject* Engine::createObject(const std::string& name) {
  // A lone object takes the same route as a built scene: a batch of one goes through adopt, which
  // gives it an owner, a scene index and a place among the roots.
  ContentLoader::Objects batch;
  batch.push_back(std::make_unique<GameObject>(name));
  return adopt(std::move(batch), active_.buildIndex).front();
}

// Takes ownership of a built batch and brings it into the world in three passes: link and own each
// object, work out active flags and register components, then run Awake. The passes stay apart so
// that an Awake can already reach the other objects of its batch, fully registered. Parents must
// come before their children in the batch, since the second pass reads the parent's finished flag.
std::vector<GameObject*> Engine::adopt(std::vector<std::unique_ptr<GameObject>> objects, int sceneIndex) {
  std::vector<GameObject*> batch;
  batch.reserve(objects.size());
  for (auto& g : objects) {
    GameObject* raw = g.get();
    raw->engine_ = this;
    // A parent already in the world decides the scene index. Something created under an object
    // marked -1 by dontDestroyOnLoad therefore gets -1 too, whatever index was passed in.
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
    // Indexed because Awake may add a component, which grows this vector and would break
    // iterators. The loop then reaches the newcomer as well, but attach has already woken it, so
    // awakeComponent returns at once.
    for (size_t i = 0; i < g->components_.size(); ++i) awakeComponent(g->components_[i].get());
  }
  return batch;
}

// Puts the component on the tick lists that its type information asks for. With no type
// information, or with that of a base class, it goes on all three, so that an override nobody
// declared still gets its calls.
void Engine::registerComponent(Component* c) {
  assert(c->gameObject_ && c->gameObject_->engine_ == this);
  components_.push_back(c);
  // What the registry knows of the type holds only for a component of exactly that type.
  const TypeInfo* type = c->type_;
  unsigned ticks = type && type->type == std::type_index(typeid(*c)) ? type->ticks : kTicksAll;
  if (ticks & kTicksFixedUpdate) fixedTicked_.push_back(c);
  if (ticks & kTicksUpdate) ticked_.push_back(c);
  if (ticks & kTicksLateUpdate) lateTicked_.push_back(c);
}

// ---- enable and disable ----

void Engine::awakeComponent(Component* c) {
  // Awake depends on the object being active, not on the component being enabled: a disabled
  // component on an active object still gets Awake, but no OnEnable. On an inactive object nothing
  // happens until hierarchyActiveChanged comes back here.
  GameObject* g = c->gameObject_;
  if (c->awoken_ || c->destroyed_ || !g->activeInHierarchy_) return;
  // Set before the call, so that a handler that toggles its own object or component does not start
  // Awake a second time.
  c->awoken_ = true;
  callHandler(*c, Handler::Awake, [c] { c->Awake(); });
  // Awake may have disabled it or deactivated its object.
  if (c->enabled_ && g->activeInHierarchy_) notifyEnabled(c);
}

// OnEnable once per enable, and a first Start queued.
void Engine::notifyEnabled(Component* c) {
  if (c->enableNotified_ || c->destroyed_) return;
  // Also set ahead of its handler: if OnEnable disables the component, notifyDisabled must find
  // the flag set to send the matching OnDisable.
  c->enableNotified_ = true;
  callHandler(*c, Handler::OnEnable, [c] { c->OnEnable(); });
  if (!c->started_) toStart_.push_back(c);
}

// OnDisable once for each OnEnable sent.
void Engine::notifyDisabled(Component* c) {
  if (!c->enableNotified_) return;
  c->enableNotified_ = false;
  callHandler(*c, Handler::OnDisable, [c] { c->OnDisable(); });
}

// Expects the caller to have stored enabled_ already. While the object is inactive no handler
// runs; the stored flag is read when the object becomes active. Routines are left alone here, so
// disabling a component, unlike deactivating its object, does not stop them.
void Engine::setComponentEnabled(Component* c, bool value) {
  if (!c->gameObject_->activeInHierarchy_ || c->destroyed_) return;
  if (!value)
    notifyDisabled(c);
  else if (!c->awoken_)
    awakeComponent(c);
  else
    notifyEnabled(c);
}

// Applies a new active state to g, tells its components, then recurses into the children. Only a
// real change of the flag reaches the components, so a child that is inactive by its own
// activeSelf_ hears nothing when its parent is switched on.
void Engine::hierarchyActiveChanged(GameObject* g, bool nowActive) {
  assert(g->engine_ == this);
  bool was = g->activeInHierarchy_;
  g->activeInHierarchy_ = nowActive;
  if (was != nowActive) {
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      if (c->destroyed_) continue;
      if (!nowActive) {
        // Routines go first, so that OnDisable runs with the old ones already stopped.
        stopRoutines(c);
        notifyDisabled(c);
      } else if (!c->awoken_) {
        awakeComponent(c);
      } else if (c->enabled_) {
        notifyEnabled(c);
      }
    }
  }
  // A handler may have re-parented or toggled something below; walk a copy.
  ScratchList<Transform*> children(g->transform_.children());
  for (Transform* t : children) {
    GameObject* child = t->gameObject();
    // Reads g's flag again instead of using nowActive, because a handler above may have switched g
    // in the meantime and the children must follow its latest state.
    hierarchyActiveChanged(child, g->activeInHierarchy_ && child->activeSelf_);
  }
}

// ---- destruction ----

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

// Splits the queue into due and later entries and drops those whose target has already gone. The
// 1e-9 absorbs rounding in the summed times.
void Engine::processDueDestroys() {
  std::vector<Object*> due;
  std::vector<PendingDestroy> later;
  for (auto& d : destroyQueue_) {
    if (!d.target) continue;
    if (d.at <= time_ + 1e-9)
      due.push_back(d.target.get());
    else
      later.push_back(d);
  }
  // The queue is replaced before the batch runs, because OnDisable and OnDestroy may call destroy.
  // Those entries land in the new queue and wait for the next pass.
  destroyQueue_ = std::move(later);
  if (!due.empty()) destroyBatch(due);
}

void Engine::dontDestroyOnLoad(GameObject* object) {
  BARRICADE_CHECK(object && object->inWorld(), "DontDestroyOnLoad needs an object in the world");
  GameObject* root = object;
  while (root->parent()) root = root->parent();
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    // Index -1 is what unloadSceneObjects spares. It looks at roots only, which is why the walk
    // starts at the topmost parent even when a child was passed.
    g->sceneIndex_ = -1;
    for (Transform* t : g->transform_.children()) stack.push_back(t->gameObject());
  }
}

void Engine::forEachObject(const std::function<void(GameObject*)>& fn) const {
  // Goes by index so that fn may create objects; those are appended to owned_ and visited in the
  // same walk.
  for (size_t i = 0; i < owned_.size(); ++i) fn(owned_[i].get());
}

void Engine::detachFromParentOrRoots(GameObject* g) {
  // Touches the root list only. SetParent calls this for an object without a parent and unlinks
  // parented ones itself.
  std::erase(roots_, g);
}

void Engine::destroyBatch(const std::vector<Object*>& targets) {
  // Only scene loads and frames start batches, and neither is allowed from inside one.
  assert(destroyDepth_ == 0);
  ++destroyDepth_;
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
        // An object can be listed itself and also lie below another target; the set keeps it from
        // being gathered twice.
        if (!seen.insert(o).second) continue;
        objects.push_back(o);
        for (auto& c : o->components_) components.push_back(c.get());
        auto& kids = o->transform_.children();
        // Pushed in reverse so that the stack hands them back in sibling order: for children A and
        // B, B goes in first and A comes out first, followed by A's own subtree.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
      }
    } else if (auto* c = dynamic_cast<Component*>(t)) {
      if (!c->destroyed_) components.push_back(c);
    }
  }
  std::erase_if(components, [&](Component* c) { return c->destroyed_; });
  // Marked before any handler runs, so that a lookup from OnDisable or OnDestroy does not return
  // an object of this batch.
  for (GameObject* g : objects) g->destroyPending_ = true;
  // Every OnDisable of the batch comes before the first OnDestroy, so no component is torn down
  // while another is still being switched off.
  for (Component* c : components) {
    stopRoutines(c);
    notifyDisabled(c);
  }
  for (Component* c : components) {
    // A component whose object was never active had no Awake and gets no OnDestroy either.
    if (c->awoken_) callHandler(*c, Handler::OnDestroy, [c] { c->OnDestroy(); });
    c->destroyed_ = true;
  }
  for (GameObject* g : objects)
    for (auto* s : systems_) s->objectDestroyed(g);

  auto gone = [](Component* c) { return c && c->destroyed_; };
  // The tick and start lists hold plain pointers, so they must be cleared of dying components
  // before the memory below is freed.
  for (auto* list : {&components_, &fixedTicked_, &ticked_, &lateTicked_}) std::erase_if(*list, gone);
  std::erase_if(toStart_, [](Component* c) { return c && c->destroyed_; });
  // Components removed on their own (the object stays).
  std::unordered_set<GameObject*> dyingObjects(objects.begin(), objects.end());
  for (Component* c : components) {
    GameObject* g = c->gameObject_;
    if (dyingObjects.count(g)) continue;
    std::erase_if(g->components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  }
  if (!objects.empty()) {
    for (GameObject* g : objects) {
      // Only the top of a dying subtree has a surviving parent to be unlinked from; links between
      // dying objects can stay, as both ends go.
      if (Transform* p = g->transform_.parent_; p && !dyingObjects.count(p->gameObject())) {
        std::erase(p->children_, &g->transform_);
        g->transform_.parent_ = nullptr;
        g->transform_.touched();
      }
    }
    std::erase_if(roots_, [&](GameObject* g) { return dyingObjects.count(g) != 0; });
    // Components first: their destructors may still look at their object.
    for (GameObject* g : objects) g->components_.clear();
    std::erase_if(owned_,
                  [&](const std::unique_ptr<GameObject>& g) { return dyingObjects.count(g.get()) != 0; });
  }
  --destroyDepth_;
}

// ---- instantiation ----

GameObject* Engine::instantiateBuilt(const std::function<std::vector<std::unique_ptr<GameObject>>()>& build,
                                     Transform* parent,
                                     const std::optional<std::pair<Vector3, Quaternion>>& pose) {
  try {
    auto objects = build();
    assert(!objects.empty() && "the loader builds at least the root");
    GameObject* root = objects.front().get();
    // The built local pose is kept relative to the parent. A given pose is applied afterwards as a
    // world pose, so it holds under any parent.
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
  BARRICADE_CHECK_RETURN(prefab, nullptr, "Instantiate: no prefab given");
  return instantiateBuilt([&] { return ContentLoader::buildPrefab(assets(), *prefab); }, parent,
                          std::nullopt);
}

GameObject* Engine::instantiate(const Prefab& prefab, Vector3 position, Quaternion rotation,
                                Transform* parent) {
  BARRICADE_CHECK_RETURN(prefab, nullptr, "Instantiate: no prefab given");
  return instantiateBuilt([&] { return ContentLoader::buildPrefab(assets(), *prefab); }, parent,
                          std::make_pair(position, rotation));
}

GameObject* Engine::instantiate(GameObject* original, Transform* parent) {
  BARRICADE_CHECK_RETURN(original, nullptr, "Instantiate: no object given");
  // The copy starts at the original's world position and rotation, even when it is placed under a
  // different parent.
  auto pose = std::make_pair(original->transform().position(), original->transform().rotation());
  return instantiateBuilt([&] { return ContentLoader::clone(assets(), original); }, parent, pose);
}

// ---- lookup ----

GameObject* Engine::findIn(const std::string& nameOrPath, bool includeInactive) const {
  // Goes through owned_ in the order objects entered the world, so among equal names the oldest
  // match wins.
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

}  // namespace engine
