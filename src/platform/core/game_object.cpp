/*
 * Implements the object tree: transforms with parent links and cached world poses, game objects
 * that own components, and the coroutine and destroy calls game code uses. Local pose values are
 * the source of truth; world values are derived down the parent chain and kept until a pose stamp
 * on the way changes. Objects also work outside a world, as while they are being built: then only
 * links and flags change, whereas in the world the engine is told, so that its root list and
 * component handlers keep up.
 */
#include "platform/core/game_object.h"

#include <algorithm>
#include <atomic>

#include "platform/content/registry.h"
#include "platform/core/check.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"

namespace engine {

namespace {
// Atomic, so objects made on several threads still get distinct ids; counting starts at 1.
std::atomic<uint64_t> nextInstanceId{1};
}

Object::Object() : id_(nextInstanceId++), anchor_(std::make_shared<detail::Anchor>()) {}

Object::~Object() {
  // The anchor is shared, so a holder can outlive the object and still read that it is gone.
  anchor_->alive = false;
}

// ---- Transform ----

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

void Transform::SetSiblingIndex(int index) {
  // A root has no parent list to be ordered in, so the call does nothing.
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::find(s.begin(), s.end(), this));
  // Clamped after the removal, so the index is the final place: in A, B, C, moving A to 2 gives B,
  // C, A.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

void Transform::SetAsLastSibling() {
  // Any index past the end is clamped to the last place.
  SetSiblingIndex(1 << 30);
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  // Starts at the transform itself, so it counts as its own child; SetParent relies on this to
  // refuse a transform as its own parent.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

Transform* Transform::Find(const std::string& path) const {
  const Transform* t = this;
  size_t start = 0;
  while (t && start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const Transform* next = nullptr;
    // Each part of the path looks at direct children only, inactive ones included, and the first
    // with that name wins. "a/b" needs a child a with a child b; a missing part ends the search
    // with null.
    for (Transform* c : t->children_)
      if (c->owner_->name() == part) {
        next = c;
        break;
      }
    t = next;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return const_cast<Transform*>(t == this ? nullptr : t);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  BARRICADE_CHECK(!parent || !parent->IsChildOf(this),
                  "Cannot make " + owner_->name() + " a child of its own descendant");
  // Read before the links change, as the world pose depends on the old parent.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  GameObject* g = owner_;
  Engine* e = g->engine_;
  if (parent_) {
    auto& s = parent_->children_;
    s.erase(std::find(s.begin(), s.end(), this));
  } else if (e) {
    e->detachFromParentOrRoots(g);
  }
  parent_ = parent;
  touched();
  if (parent_) {
    parent_->children_.push_back(this);
  } else if (e) {
    e->roots_.push_back(g);
  }
  // A transform detached to the top level keeps the scene index it had.
  if (parent_ && parent_->owner_->inWorld()) g->sceneIndex_ = parent_->owner_->sceneIndex_;

  // Without this the local values stay, and the object jumps to the same offset under its new
  // parent.
  if (worldPositionStays) {
    setRotation(worldRot);
    setPosition(worldPos);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // World scale 2 under a parent of scale 4 gives local 0.5. On an axis where the parent's scale
    // is nearly 0 no quotient is usable, so the world value is taken as it is.
    auto safeDiv = [](float a, float b) { return std::fabs(b) < 1e-8f ? a : a / b; };
    setLocalScale({safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)});
  }
  // The new parent may be inactive, so the effective state is worked out again even though
  // activeSelf_ did not change.
  bool parentActive = !parent_ || parent_->owner_->activeInHierarchy();
  if (e)
    e->hierarchyActiveChanged(g, parentActive && g->activeSelf_);
  else
    g->updateActiveInHierarchy(parentActive);
}

namespace {
// Calls fn on t's root, then down the chain to t, with the newest pose stamp from the root to each; without
// recursion, so deep chains do not use up the stack.
template <class Fn>
void downFromRoot(const Transform* t, Fn&& fn) {
  // Chains of up to 32 transforms need no heap memory; the 33rd moves the whole chain to the
  // vector.
  constexpr size_t kShort = 32;
  const Transform* chain[kShort];
  std::vector<const Transform*> longChain;
  size_t n = 0;
  for (const Transform* x = t; x; x = x->parent()) {
    if (n < kShort) {
      chain[n] = x;
    } else {
      if (n == kShort) longChain.assign(chain, chain + kShort);
      longChain.push_back(x);
    }
    ++n;
  }
  const Transform* const* at = n <= kShort ? chain : longChain.data();
  uint64_t newest = 0;
  // The chain was gathered from t upwards, so it is walked backwards to meet parents first. With
  // stamps 5, 9, 7 from root to leaf, newest is 5, 9, 9: the leaf is rebuilt because its parent
  // changed.
  for (size_t i = n; i-- > 0;) {
    newest = std::max(newest, at[i]->poseStamp());
    fn(*at[i], i + 1 < n ? at[i + 1] : nullptr, newest);
  }
}
}  // namespace

// Each is the product down the chain, as parent * local, kept by every transform on the way until a pose
// on its way up changes.
const Matrix4x4& Transform::worldMatrix() const {
  // The cache holds as long as its stamp equals the newest one on the whole chain.
  if (worldMatrixStamp_ == worldPoseStamp()) return worldMatrix_;
  downFromRoot(this, [](const Transform& t, const Transform* parent, uint64_t stamp) {
    if (t.worldMatrixStamp_ == stamp) return;
    Matrix4x4 local = Matrix4x4::TRS(t.localPosition_, t.localRotation_, t.localScale_);
    // The parent's matrix is already up to date here, as it was visited just before.
    t.worldMatrix_ = parent ? parent->worldMatrix_ * local : local;
    t.worldMatrixStamp_ = stamp;
  });
  return worldMatrix_;
}

const Quaternion& Transform::worldRotation() const {
  if (worldRotationStamp_ == worldPoseStamp()) return worldRotation_;
  downFromRoot(this, [](const Transform& t, const Transform* parent, uint64_t stamp) {
    if (t.worldRotationStamp_ == stamp) return;
    // Normalized at each level, so rounding errors do not pile up down a deep chain.
    t.worldRotation_ = parent ? (parent->worldRotation_ * t.localRotation_).normalized() : t.localRotation_;
    t.worldRotationStamp_ = stamp;
  });
  return worldRotation_;
}

Matrix4x4 Transform::localToWorldMatrix() const {
  return worldMatrix();
}

Vector3 Transform::position() const {
  // Uses the parent's matrix, so the transform's own need not be rebuilt to read its position.
  return parent_ ? parent_->worldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
  return parent_ ? worldRotation() : localRotation_;
}

Vector3 Transform::lossyScale() const {
  // A product per axis up the chain; the parents' rotations play no part in it.
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vector3 p) {
  setLocalPosition(parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p);
}

void Transform::setRotation(Quaternion q) {
  // Solves parent * local = q for the local rotation.
  setLocalRotation(parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q);
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  // Both calls depend only on the parent's pose, so their order does not matter.
  setPosition(p);
  setRotation(q);
}

void Transform::Rotate(Vector3 eulers, bool relativeToSelf) {
  Quaternion r = Quaternion::Euler(eulers);
  if (relativeToSelf)
    setLocalRotation((localRotation_ * r).normalized());
  else
    setRotation((r * rotation()).normalized());
}

// ---- GameObject ----

GameObject::GameObject(std::string name) : name_(std::move(name)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::parent() const {
  return transform_.parent() ? transform_.parent()->gameObject() : nullptr;
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  // Under an inactive parent the object stays inactive; its own flag is kept and counts once the
  // parent is active.
  bool parentActive = !transform_.parent() || transform_.parent()->gameObject()->activeInHierarchy();
  if (engine_)
    engine_->hierarchyActiveChanged(this, parentActive && value);
  else
    updateActiveInHierarchy(parentActive);
}

void GameObject::updateActiveInHierarchy(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  // A child switched off itself stays inactive whatever its parent does.
  for (Transform* c : transform_.children()) c->gameObject()->updateActiveInHierarchy(activeInHierarchy_);
}

Component* GameObject::attach(std::unique_ptr<Component> c, const TypeInfo* type) {
  Component* raw = c.get();
  // The back links come before registration and Awake, whose handlers may use them.
  raw->gameObject_ = this;
  raw->type_ = type;
  components_.push_back(std::move(c));
  // Outside a world Awake waits until the engine adopts the object.
  if (engine_) {
    engine_->registerComponent(raw);
    engine_->awakeComponent(raw);
  }
  return raw;
}

Component* GameObject::AddComponent(const std::string& typeName) {
  const TypeInfo* info = Registry::instance().find(typeName);
  // Unknown types and those without a create function give null.
  BARRICADE_CHECK_RETURN(info && info->create, nullptr,
                         "AddComponent: unknown component type \"" + typeName + "\"");
  return attach(info->create(), info);
}

std::string GameObject::path() const {
  std::string p = name_;
  for (const GameObject* g = parent(); g; g = g->parent()) p = g->name_ + "/" + p;
  return p;
}

bool GameObject::matchesNameOrPath(const std::string& nameOrPath) const {
  if (nameOrPath.find('/') == std::string::npos) return name_ == nameOrPath;
  std::string p = path();
  const std::string suffix = "/" + nameOrPath;
  // "Pausepanel/resume" matches "Canvas/Pausepanel/resume" but not "Canvas/MyPausepanel/resume",
  // since the suffix begins with a slash and so takes whole names only.
  return p == nameOrPath ||
         (p.size() > suffix.size() && p.compare(p.size() - suffix.size(), suffix.size(), suffix) == 0);
}

GameObject* GameObject::Find(const std::string& nameOrPath) {
  Engine* e = Engine::current();
  return e ? e->find(nameOrPath) : nullptr;
}

GameObject* GameObject::FindWithTag(const std::string& tag) {
  // Visits the whole world to return one object, so a caller in a per-frame handler does better to
  // keep the result.
  auto all = FindGameObjectsWithTag(tag);
  return all.empty() ? nullptr : all.front();
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(const std::string& tag) {
  std::vector<GameObject*> out;
  if (Engine* e = Engine::current())
    e->forEachObject([&](GameObject* g) {
      if (g->activeInHierarchy() && !g->destroyPending() && g->tag() == tag) out.push_back(g);
    });
  return out;
}

// ---- Component ----

void Component::setEnabled(bool value) {
  // Setting the same value again must not repeat the engine's enable or disable handling.
  if (enabled_ == value) return;
  enabled_ = value;
  if (gameObject_ && gameObject_->engine_) gameObject_->engine_->setComponentEnabled(this, value);
}

RoutineId Component::StartCoroutine(Coroutine routine) {
  Engine* e = gameObject_ ? gameObject_->engine_ : nullptr;
  // Routine ids start at 1, so the 0 returned on failure names no routine.
  BARRICADE_CHECK_RETURN(e, 0, "StartCoroutine on a component that is not in the world");
  return e->startRoutine(this, std::move(routine));
}

void Component::StopCoroutine(RoutineId id) {
  if (gameObject_ && gameObject_->engine_) gameObject_->engine_->stopRoutine(id);
}

void Component::StopAllCoroutines() {
  if (gameObject_ && gameObject_->engine_) gameObject_->engine_->stopRoutines(this);
}

// ---- free helpers ----

void Destroy(Object* target, float delaySeconds) {
  if (!target) return;
  // Goes to the current engine; without one the call has no effect.
  if (Engine* e = Engine::current()) e->destroy(target, delaySeconds);
}

void DontDestroyOnLoad(GameObject* target) {
  if (Engine* e = Engine::current()) e->dontDestroyOnLoad(target);
}

namespace detail {
void forEachWorldObject(const std::function<void(GameObject*)>& fn) {
  if (Engine* e = Engine::current()) e->forEachObject(fn);
}
}  // namespace detail

}  // namespace engine
