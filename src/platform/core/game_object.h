#pragma once
// Scene objects: a game object has a name, a tag, an active flag, a transform, children and components.
// Lifecycle of a component (each object entering a scene, by load or instantiation):
//   Awake -> OnEnable (if active)   ... for every new component of the load, before any Start
//   Start                            once, before the component's first FixedUpdate/Update/LateUpdate
//   OnDisable                        when it or an ancestor is deactivated, or before OnDestroy
//   OnDestroy                        at the end of the frame in which it was destroyed (or after the delay)
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace engine {

class Component;
class GameObject;
class Collider;
struct Collision;
class Engine;
struct TypeInfo;
class Coroutine;

using RoutineId = uint64_t;

class Transform {
 public:
  explicit Transform(GameObject* owner) : owner_(owner) {}

  GameObject* gameObject() const { return owner_; }
  Transform* parent() const { return parent_; }
  // Re-parents this transform; with worldPositionStays the world pose is kept.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  // Room for `count` children, for an object that takes a child while its scene runs.
  void reserveChildren(int count) { children_.reserve(static_cast<size_t>(std::max(count, 0))); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  Transform* Find(const std::string& path) const;  // "a/b/c" among descendants, active or not
  Transform* root();
  bool IsChildOf(const Transform* other) const;

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void setLocalPosition(Vector3 p) {
    if (localPosition_ == p) return;  // the same pose: what was worked out from it still holds
    localPosition_ = p;
    touched();
  }
  void setLocalRotation(Quaternion q) {
    if (localRotation_ == q) return;  // the same pose: what was worked out from it still holds
    localRotation_ = q;
    touched();
  }
  void setLocalScale(Vector3 s) {
    if (localScale_ == s) return;  // the same pose: what was worked out from it still holds
    localScale_ = s;
    touched();
  }
  void setLocalEulerAngles(Vector3 e) { setLocalRotation(Quaternion::Euler(e)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  Vector3 lossyScale() const;
  void setPosition(Vector3 p);
  void setRotation(Quaternion q);
  void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }

  Matrix4x4 localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }

  void Rotate(Vector3 eulers, bool relativeToSelf = true);

  // Grows whenever this transform's local pose or its parent is set, from one count shared by every
  // transform: a world pose is the same as before while no transform on its way up has a newer stamp.
  uint64_t poseStamp() const { return stamp_; }
  // The newest stamp of this transform and its ancestors.
  uint64_t worldPoseStamp() const {
    uint64_t s = stamp_;
    for (const Transform* t = parent_; t; t = t->parent_) s = std::max(s, t->stamp_);
    return s;
  }

 private:
  friend class GameObject;
  friend class Engine;
  // Transforms are used on the main thread only, so the count and the caches below need no lock.
  void touched() { stamp_ = ++poseChanges_; }
  static inline uint64_t poseChanges_ = 0;
  uint64_t stamp_ = 0;
  // The world matrix and rotation as last worked out, each with the worldPoseStamp it was worked out at.
  static constexpr uint64_t kNotCached = UINT64_MAX;
  mutable Matrix4x4 worldMatrix_;
  mutable Quaternion worldRotation_;
  mutable uint64_t worldMatrixStamp_ = kNotCached, worldRotationStamp_ = kNotCached;
  const Matrix4x4& worldMatrix() const;
  const Quaternion& worldRotation() const;
  GameObject* owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_;
  Quaternion localRotation_;
  Vector3 localScale_ = Vector3::one();
};

class GameObject final : public Object {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject() override;

  const std::string& name() const { return name_; }
  void setName(std::string n) { name_ = std::move(n); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string t) { tag_ = std::move(t); }
  bool CompareTag(const std::string& t) const { return tag_ == t; }
  int layer = 0;
  // Marked static: its subtree is drawn as one batch per material.
  bool isStatic = false;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  GameObject* parent() const;

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  // Attached to the live world (not a detached copy being built by the loader).
  bool inWorld() const { return engine_ != nullptr; }
  Engine* engine() const { return engine_; }  // the world it is in, or nullptr
  bool destroyPending() const { return destroyPending_; }
  // Build-list index of the scene the object belongs to; -1 for objects that survive scene loads.
  int sceneIndex() const { return sceneIndex_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args);
  Component* AddComponent(const std::string& typeName);

  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Scene queries over the live world (active objects only, as a game expects).
  static GameObject* Find(const std::string& nameOrPath);
  static GameObject* FindWithTag(const std::string& tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(const std::string& tag);

  // A path of names from the root, "Canvas/HUD/gas".
  std::string path() const;
  // Named so, or (for a text with '/') at a path ending in it: "Pausepanel/resume" matches
  // "Canvas/Pausepanel/resume".
  bool matchesNameOrPath(const std::string& nameOrPath) const;

  // Adds a constructed component; in the world it gets Awake/OnEnable at once. Used by AddComponent and the
  // loader.
  Component* attach(std::unique_ptr<Component> c, const TypeInfo* type);

 private:
  friend class Engine;
  friend class Transform;
  friend class Component;
  void updateActiveInHierarchy(bool parentActive);

  std::string name_;
  std::string tag_ = "Untagged";
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  Engine* engine_ = nullptr;
  int sceneIndex_ = 0;
};

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const { return gameObject_ ? &gameObject_->transform() : nullptr; }
  const std::string& name() const { return gameObject_->name(); }
  const std::string& tag() const { return gameObject_->tag(); }
  bool CompareTag(const std::string& t) const { return gameObject_->CompareTag(t); }

  bool enabled() const { return enabled_; }
  void setEnabled(bool value);
  bool isActiveAndEnabled() const { return enabled_ && gameObject_ && gameObject_->activeInHierarchy(); }
  bool started() const { return started_; }
  // Destroyed: its OnDestroy has run and it leaves its object as the destroy batch ends.
  bool destroyed() const { return destroyed_; }
  const TypeInfo* typeInfo() const { return type_; }

  template <class T>
  T* GetComponent() const {
    return gameObject_->GetComponent<T>();
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
  }

  // Timed routines owned by this component: they stop when its object is deactivated or destroyed.
  RoutineId StartCoroutine(Coroutine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Engine calls. Override what the component needs.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnCollisionExit(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

 private:
  friend class GameObject;
  friend class Engine;
  GameObject* gameObject_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enableNotified_ = false;  // OnEnable sent without a matching OnDisable
  bool destroyed_ = false;
};

// Free helpers in the style game code expects.
void Destroy(Object* target, float delaySeconds = 0.0f);
inline void Destroy(GameObject* target, float delaySeconds = 0.0f) {
  Destroy(static_cast<Object*>(target), delaySeconds);
}
void DontDestroyOnLoad(GameObject* target);
template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// ---- template definitions ----

const TypeInfo* findTypeInfo(std::type_index type);

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>);
  return static_cast<T*>(attach(std::make_unique<T>(std::forward<Args>(args)...), findTypeInfo(typeid(T))));
}

template <class T>
T* GameObject::GetComponent() const {
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
  std::vector<T*> out;
  for (auto& c : components_)
    if (!c->destroyed_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (auto* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* child : transform_.children())
    for (T* t : child->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* g = this; g; g = g->parent())
    if (auto* t = g->GetComponent<T>()) return t;
  return nullptr;
}

namespace detail {
void forEachWorldObject(const std::function<void(GameObject*)>& fn);
}

template <class T>
T* FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  detail::forEachWorldObject([&](GameObject* g) {
    if (found || g->destroyPending() || (!includeInactive && !g->activeInHierarchy())) return;
    for (auto& c : g->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && (includeInactive || c->enabled())) {
        found = t;
        return;
      }
  });
  return found;
}

template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive) {
  std::vector<T*> out;
  detail::forEachWorldObject([&](GameObject* g) {
    if (g->destroyPending() || (!includeInactive && !g->activeInHierarchy())) return;
    for (auto& c : g->components())
      if (auto* t = dynamic_cast<T*>(c.get()); t && (includeInactive || c->enabled())) out.push_back(t);
  });
  return out;
}

}  // namespace engine
