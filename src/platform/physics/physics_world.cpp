#include "platform/physics/physics_world.h"

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "platform/services/log.h"
#include "platform/render/primitive_mesh.h"
#include "platform/render/render_components.h"
#include "platform/core/runtime.h"

namespace engine {

namespace {

btVector3 bt(Vector3 v) {
  return {v.x, v.y, v.z};
}
btQuaternion bt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
Vector3 toVec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
Quaternion toQuat(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

struct Pose {
  Vector3 p;
  Quaternion q;
  bool operator==(const Pose&) const = default;
};

struct WorldPose {
  Vector3 p;
  Quaternion q;
  Vector3 s{1, 1, 1};
};

// The same composition as Transform::position/rotation/lossyScale, in one walk up the hierarchy.
WorldPose worldPose(const Transform& t) {
  WorldPose local{t.localPosition(), t.localRotation(), t.localScale()};
  if (!t.parent()) return local;
  WorldPose parent = worldPose(*t.parent());
  return {parent.p + parent.q * Vector3::Scale(parent.s, local.p), (parent.q * local.q).normalized(),
          Vector3::Scale(parent.s, local.s)};
}

Vector3 absScale(Vector3 s) {
  return {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
}

// Object user index: what the user pointer of a Bullet object points at.
constexpr int kBodyObject = 1;
constexpr int kColliderObject = 2;

// Contacts closer than this count as touching; a pair must be apart this many steps before it exits.
constexpr float kTouchDistance = 0.01f;
constexpr int kCollisionExitSteps = 3;
constexpr int kWheelIterations = 4;
constexpr float kMinShapeExtent = 0.001f;

struct ShapeKey {
  int kind = -1;  // 0 box, 1 sphere, 2 capsule, 3 mesh, 4 convex mesh
  Vector3 size;
  float radius = 0, height = 0;
  int direction = 0;
  std::string mesh;
  bool operator==(const ShapeKey&) const = default;
};

struct BodyEntry;

enum class ShapeKind { None, Box, Sphere, Capsule, Mesh };

ShapeKind kindOf(const Collider* c) {
  if (dynamic_cast<const BoxCollider*>(c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(c)) return ShapeKind::Capsule;
  if (dynamic_cast<const MeshCollider*>(c)) return ShapeKind::Mesh;
  return ShapeKind::None;
}

struct ColliderEntry {
  Collider* collider = nullptr;
  ShapeKind kind = ShapeKind::None;
  uint64_t serial = 0;
  BodyEntry* body = nullptr;
  bool trigger = false;
  ShapeKey key;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btTriangleMesh> triangles;
  // Static colliders and triggers have their own object; solids of a body are children of its compound.
  std::unique_ptr<btCollisionObject> object;
  Pose local;  // shape frame in the body's frame (body colliders)
  Pose world;  // shape frame last given to Bullet (own objects)
  float volume = 0;
  bool inWorld = false;
  bool assigned = false;
};

// What a wheel's ray found.
struct Contact {
  bool grounded = false;
  btVector3 point, normal, up;
  float distance = 0;
  const btCollisionObject* ground = nullptr;
  int child = -1;
};

struct WheelEntry {
  WheelCollider* wheel = nullptr;
  uint64_t serial = 0;
  BodyEntry* body = nullptr;
  PhysicsWorld::WheelState state;
  Pose local;  // wheel centre at full compression, in the body's frame
  float radius = 0, travel = 0;
  double spin = 0;  // degrees
  float omega = 0;  // radians per second
  // The ray cast after the last step, still true at the next step unless the world changed in between.
  Contact cast;
  uint64_t castRevision = 0;
};

struct BodySnapshot {
  float mass = -1, drag = -1, angularDrag = -1;
  bool useGravity = false, kinematic = false, automaticCenterOfMass = false;
  int constraints = -1;
  Vector3 centerOfMass;
  bool hasWheels = false;
  bool operator==(const BodySnapshot&) const = default;
};

struct BodyEntry {
  Rigidbody* rb = nullptr;
  uint64_t serial = 0;
  std::unique_ptr<btRigidBody> body;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btSphereShape> placeholder;  // the shape of a body without solid colliders
  std::vector<ColliderEntry*> solids;          // in compound child order
  std::vector<ColliderEntry*> triggers;
  std::vector<WheelEntry*> wheels;
  BodySnapshot applied;
  Vector3 com;  // centre of mass in the body's frame
  Pose sim, prevSim, written;
  bool hasMoveTarget = false;
  Pose moveTarget;
  bool structureDirty = true;
  bool hasPendingVelocity = false, hasPendingAngular = false;
  Vector3 pendingVelocity, pendingAngular;
};

// Poses measured on a moving body differ in their last bits from step to step.
bool nearlySame(const Pose& a, const Pose& b) {
  auto close = [](float x, float y, float tolerance) { return std::fabs(x - y) <= tolerance; };
  return close(a.p.x, b.p.x, 1e-4f) && close(a.p.y, b.p.y, 1e-4f) && close(a.p.z, b.p.z, 1e-4f) &&
         close(a.q.x, b.q.x, 1e-5f) && close(a.q.y, b.q.y, 1e-5f) && close(a.q.z, b.q.z, 1e-5f) &&
         close(a.q.w, b.q.w, 1e-5f);
}

btTransform toBt(const Pose& p) {
  return btTransform(bt(p.q), bt(p.p));
}

Pose bodyFrame(const Transform& t) {
  WorldPose w = worldPose(t);
  return {w.p, w.q};
}

// The relative pose of `child` in `frame`.
Pose relative(const Pose& frame, const Pose& child) {
  Quaternion inv = Quaternion::Inverse(frame.q);
  return {inv * (child.p - frame.p), (inv * child.q).normalized()};
}

Pose compose(const Pose& frame, const Pose& local) {
  return {frame.p + frame.q * local.p, (frame.q * local.q).normalized()};
}

// Our drag takes drag x dt of the speed each step; Bullet damps by (1 - d)^dt.
float bulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float keep = 1.0f - drag * dt;
  if (keep <= 0) return 1.0f;
  return 1.0f - std::pow(keep, 1.0f / dt);
}

float invMassAlong(const btRigidBody* b, const btVector3& rel, const btVector3& dir) {
  if (!b || b->getInvMass() == 0) return 0;
  btVector3 c = rel.cross(dir);
  return b->getInvMass() + c.dot(b->getInvInertiaTensorWorld() * c);
}

// Ray for wheels and queries: skips the given body and, unless asked, triggers; remembers the compound child.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {
    m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  }
  const btCollisionObject* skip = nullptr;
  bool hitTriggers = false;
  int childIndex = -1;
  std::function<bool(const btCollisionObject*, int)> accept;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == skip) return false;
    if (!hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
    return ClosestRayResultCallback::needsCollision(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    if (accept && !accept(r.m_collisionObject, child)) return m_closestHitFraction;
    childIndex = child;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

}  // namespace

// ---------------------------------------------------------------- Impl

struct PhysicsWorld::Impl {
  // Pairs worth testing: never two parts of one body, never two static things, and two solids only when
  // one of them is a moving (non-kinematic) body.
  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
      Side sa = side(static_cast<btCollisionObject*>(a->m_clientObject));
      Side sb = side(static_cast<btCollisionObject*>(b->m_clientObject));
      if (sa.body && sa.body == sb.body) return false;
      if (!sa.body && !sb.body) return false;
      if (!sa.trigger && !sb.trigger && !sa.dynamic && !sb.dynamic) return false;
      return true;
    }
  };
  struct Side {
    const BodyEntry* body = nullptr;
    bool trigger = false;
    bool dynamic = false;
  };
  static Side side(const btCollisionObject* o) {
    Side s;
    if (o->getUserIndex() == kBodyObject) {
      s.body = static_cast<const BodyEntry*>(o->getUserPointer());
    } else if (o->getUserIndex() == kColliderObject) {
      auto* c = static_cast<const ColliderEntry*>(o->getUserPointer());
      s.body = c->body;
      s.trigger = c->trigger;
      if (!c->trigger && !c->body) return s;
    }
    s.dynamic = s.body && !s.trigger && !s.body->applied.kinematic;
    return s;
  }

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<WheelEntry>> wheels;
  std::unordered_map<const Collider*, ColliderEntry*> colliderOf;
  std::unordered_map<const Rigidbody*, BodyEntry*> bodyOf;
  std::unordered_map<const WheelCollider*, WheelEntry*> wheelOf;
  uint64_t nextSerial = 1;
  // Counts every change that can move what a wheel stands on, other than the step itself.
  uint64_t revision = 1;
  bool reassign = false;  // a body came or went: colliders and wheels look for their body again
  bool scanned = false;
  int steps = 0;
  Vector3 gravity{0, -9.81f, 0};

  struct PairState {
    ColliderEntry* a;
    ColliderEntry* b;
    bool trigger;
    int apart = 0;
  };
  std::map<std::pair<uint64_t, uint64_t>, PairState> pairs;

  Impl() {
    world.setGravity(bt(gravity));
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (auto& b : bodies)
      if (b->body) world.removeRigidBody(b->body.get());
    for (auto& c : colliders)
      if (c->inWorld) world.removeCollisionObject(c->object.get());
  }

  // ---- membership ----

  Rigidbody* owningBody(GameObject* g) const {
    for (; g; g = g->parent())
      for (auto& comp : g->components())
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && bodyOf.count(rb)) return rb;
    return nullptr;
  }

  void removeOwnObject(ColliderEntry& c) {
    ++revision;
    if (c.inWorld) world.removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
  }

  void detachCollider(ColliderEntry& c) {
    if (c.body) {
      if (c.shape && c.body->compound) c.body->compound->removeChildShape(c.shape.get());
      std::erase(c.body->solids, &c);
      std::erase(c.body->triggers, &c);
      c.body->structureDirty = true;
      c.body = nullptr;
    }
    removeOwnObject(c);
    c.key = {};
    c.shape.reset();
    c.triangles.reset();
  }

  void attachCollider(ColliderEntry& c, BodyEntry* body) {
    c.body = body;
    c.trigger = c.collider->isTrigger;
    if (body) {
      (c.trigger ? body->triggers : body->solids).push_back(&c);
      // Keep component order stable whatever the order of enabling.
      auto bySerial = [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; };
      std::sort(body->solids.begin(), body->solids.end(), bySerial);
      std::sort(body->triggers.begin(), body->triggers.end(), bySerial);
      body->structureDirty = true;
    }
  }

  void reassignAll() {
    reassign = false;
    for (auto& c : colliders) {
      Rigidbody* rb = owningBody(c->collider->gameObject());
      BodyEntry* want = rb ? bodyOf.at(rb) : nullptr;
      if (c->assigned && want == c->body && c->trigger == c->collider->isTrigger) continue;
      detachCollider(*c);
      attachCollider(*c, want);
      c->assigned = true;
    }
    for (auto& w : wheels) {
      Rigidbody* rb = owningBody(w->wheel->gameObject());
      BodyEntry* want = rb ? bodyOf.at(rb) : nullptr;
      if (want == w->body) continue;
      if (w->body) std::erase(w->body->wheels, w.get());
      w->body = want;
      if (want) {
        want->wheels.push_back(w.get());
        std::sort(want->wheels.begin(), want->wheels.end(),
                  [](const WheelEntry* x, const WheelEntry* y) { return x->serial < y->serial; });
      }
    }
  }

  // ---- shapes ----

  // What the collider's shape is made from at its current scale; kind -1 when nothing.
  static ShapeKey keyFor(const ColliderEntry& c, const WorldPose& w) {
    ShapeKey key;
    Vector3 s = absScale(w.s);
    bool onBody = c.body != nullptr;
    switch (c.kind) {
      case ShapeKind::Box:
        key.kind = 0;
        key.size = Vector3::Scale(absScale(static_cast<const BoxCollider*>(c.collider)->size), s);
        break;
      case ShapeKind::Sphere:
        key.kind = 1;
        key.radius =
            std::fabs(static_cast<const SphereCollider*>(c.collider)->radius) * std::max({s.x, s.y, s.z});
        break;
      case ShapeKind::Capsule: {
        auto* capsule = static_cast<const CapsuleCollider*>(c.collider);
        key.kind = 2;
        key.direction = std::clamp(capsule->direction, 0, 2);
        float axisScale = s[key.direction];
        float sideScale = std::max(key.direction == 0 ? s.y : s.x, key.direction == 2 ? s.y : s.z);
        key.radius = std::fabs(capsule->radius) * sideScale;
        key.height = std::fabs(capsule->height) * axisScale;
        break;
      }
      case ShapeKind::Mesh: {
        auto* mesh = static_cast<const MeshCollider*>(c.collider);
        auto* filter = mesh->gameObject()->GetComponent<MeshFilter>();
        key.kind = (mesh->convex || onBody) ? 4 : 3;
        key.mesh = filter ? filter->mesh : std::string();
        key.size = w.s;
        break;
      }
      case ShapeKind::None:
        break;
    }
    return key;
  }

  // Builds the shape for the collider at its current scale; false when it has nothing to build from.
  bool buildShape(ColliderEntry& c, const WorldPose& w) {
    ShapeKey key = keyFor(c, w);
    if (key.kind < 0) return false;
    if (c.shape && key == c.key) return true;
    c.key = key;
    c.shape.reset();
    c.triangles.reset();
    c.volume = 0;
    switch (key.kind) {
      case 0: {
        Vector3 h = key.size * 0.5f;
        h = {std::max(h.x, kMinShapeExtent), std::max(h.y, kMinShapeExtent), std::max(h.z, kMinShapeExtent)};
        auto shape = std::make_unique<btBoxShape>(bt(h));
        shape->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
        c.shape = std::move(shape);
        c.volume = key.size.x * key.size.y * key.size.z;
        break;
      }
      case 1:
        c.shape = std::make_unique<btSphereShape>(std::max(key.radius, kMinShapeExtent));
        c.volume = 4.18879f * key.radius * key.radius * key.radius;
        break;
      case 2: {
        float r = std::max(key.radius, kMinShapeExtent);
        float straight = std::max(key.height - 2 * r, 0.0f);
        if (key.direction == 0)
          c.shape = std::make_unique<btCapsuleShapeX>(r, straight);
        else if (key.direction == 2)
          c.shape = std::make_unique<btCapsuleShapeZ>(r, straight);
        else
          c.shape = std::make_unique<btCapsuleShape>(r, straight);
        c.volume = 4.18879f * r * r * r + 3.14159f * r * r * straight;
        break;
      }
      case 3:
      case 4: {
        const PrimitiveMesh* m = primitiveMesh(key.mesh);
        if (!m) {
          Log::warning("MeshCollider on " + c.collider->gameObject()->path() + ": no primitive mesh \"" +
                       key.mesh + "\" on its MeshFilter");
          return false;
        }
        if (key.kind == 4) {
          auto hull = std::make_unique<btConvexHullShape>();
          for (Vector3 v : m->vertices) hull->addPoint(bt(Vector3::Scale(v, key.size)), false);
          hull->recalcLocalAabb();
          hull->setMargin(0.01f);
          c.shape = std::move(hull);
        } else {
          c.triangles = std::make_unique<btTriangleMesh>();
          for (size_t i = 0; i + 2 < m->indices.size(); i += 3)
            c.triangles->addTriangle(bt(Vector3::Scale(m->vertices[m->indices[i]], key.size)),
                                     bt(Vector3::Scale(m->vertices[m->indices[i + 1]], key.size)),
                                     bt(Vector3::Scale(m->vertices[m->indices[i + 2]], key.size)));
          c.shape = std::make_unique<btBvhTriangleMeshShape>(c.triangles.get(), true);
        }
        btVector3 lo, hi;
        c.shape->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 d = hi - lo;
        c.volume = d.x() * d.y() * d.z();
        break;
      }
      default:
        return false;
    }
    return true;
  }

  // The shape frame of a collider: its object's pose moved by its centre.
  static Pose shapeFrame(const ColliderEntry& c, const WorldPose& w) {
    Vector3 center;
    switch (c.kind) {
      case ShapeKind::Box:
        center = static_cast<const BoxCollider*>(c.collider)->center;
        break;
      case ShapeKind::Sphere:
        center = static_cast<const SphereCollider*>(c.collider)->center;
        break;
      case ShapeKind::Capsule:
        center = static_cast<const CapsuleCollider*>(c.collider)->center;
        break;
      default:
        break;
    }
    if (center == Vector3::zero()) return {w.p, w.q};
    return {w.p + w.q * Vector3::Scale(center, w.s), w.q};
  }

  void applyMaterial(btCollisionObject* o, const Collider* c) {
    // Bullet multiplies the two sides' values; square roots make that their geometric mean.
    o->setFriction(std::sqrt(std::max(0.0f, c->friction)));
    o->setRestitution(std::sqrt(std::clamp(c->bounciness, 0.0f, 1.0f)));
  }

  // A static collider or a trigger: its own Bullet object, following its object's pose. A trigger on a body
  // keeps its place relative to the body's transform and moves with the simulated body.
  void syncOwnObject(ColliderEntry& c) {
    // Static (batched) geometry is placed once: its drawing is merged and does not move either.
    if (c.inWorld && !c.body && c.collider->gameObject()->isStatic) return;
    WorldPose w = worldPose(*c.collider->transform());
    bool newShape = !c.shape || !(keyFor(c, w) == c.key);
    // The object leaves the world before its old shape goes.
    if (newShape && c.inWorld) {
      world.removeCollisionObject(c.object.get());
      c.inWorld = false;
    }
    if (!buildShape(c, w)) {
      removeOwnObject(c);
      return;
    }
    Pose frame = shapeFrame(c, w);
    if (c.body && c.body->body) {
      c.local = relative(bodyFrame(*c.body->rb->transform()), frame);
      frame = compose(objectPoseOf(*c.body), c.local);
    }
    if (!c.object) {
      c.object = std::make_unique<btCollisionObject>();
      c.object->setUserIndex(kColliderObject);
      c.object->setUserPointer(&c);
    }
    int flags = c.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (newShape) c.object->setCollisionShape(c.shape.get());
    c.object->setCollisionFlags(flags);
    applyMaterial(c.object.get(), c.collider);
    bool moved = !(frame == c.world) || newShape;
    if (moved) {
      ++revision;
      c.world = frame;
      c.object->setWorldTransform(toBt(frame));
      c.object->setInterpolationWorldTransform(toBt(frame));
    }
    if (!c.inWorld) {
      // Static things rest until moved; triggers on bodies are checked every step.
      c.object->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
      world.addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
      c.inWorld = true;
    } else if (moved) {
      world.updateSingleAabb(c.object.get());
    }
  }

  // ---- bodies ----

  BodySnapshot snapshot(const BodyEntry& b) const {
    const Rigidbody* rb = b.rb;
    BodySnapshot s;
    s.mass = rb->mass;
    s.drag = rb->drag;
    s.angularDrag = rb->angularDrag;
    s.useGravity = rb->useGravity;
    s.kinematic = rb->isKinematic;
    s.automaticCenterOfMass = rb->automaticCenterOfMass;
    s.constraints = rb->constraints;
    s.centerOfMass = rb->automaticCenterOfMass ? Vector3() : rb->centerOfMass;
    s.hasWheels = !b.wheels.empty();
    return s;
  }

  Pose objectPoseOf(const BodyEntry& b) const {
    const btTransform& t = b.body->getWorldTransform();
    Quaternion q = toQuat(t.getRotation());
    return {toVec(t.getOrigin()) - q * b.com, q};
  }

  void placeBody(BodyEntry& b, const Pose& objectPose) {
    btTransform t(bt(objectPose.q), bt(objectPose.p + objectPose.q * b.com));
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.sim = b.prevSim = objectPose;
  }

  // Rebuilds the compound from the solid colliders, the centre of mass and the mass properties.
  void rebuildBody(BodyEntry& b, const Pose& frame) {
    ++revision;
    Rigidbody* rb = b.rb;
    bool fresh = !b.body;
    Vector3 velocity, angular;
    if (!fresh) {
      velocity = toVec(b.body->getLinearVelocity());
      angular = toVec(b.body->getAngularVelocity());
    }
    if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false);
    while (b.compound->getNumChildShapes() > 0)
      b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);

    std::vector<ColliderEntry*> built;
    Vector3 weighted;
    float volume = 0;
    for (ColliderEntry* c : b.solids) {
      WorldPose w = worldPose(*c->collider->transform());
      if (!buildShape(*c, w)) continue;
      c->local = relative(frame, shapeFrame(*c, w));
      built.push_back(c);
      weighted += c->local.p * c->volume;
      volume += c->volume;
    }
    b.solids = built;
    b.com = rb->automaticCenterOfMass ? (volume > 0 ? weighted / volume : Vector3()) : rb->centerOfMass;
    for (ColliderEntry* c : b.solids)
      b.compound->addChildShape(toBt({c->local.p - b.com, c->local.q}), c->shape.get());
    if (b.solids.empty()) {
      if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
      b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
    }

    BodySnapshot s = snapshot(b);
    bool kinematicChanged = !fresh && s.kinematic != b.applied.kinematic;
    float mass = s.kinematic ? 0.0f : std::max(s.mass, 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!s.kinematic) b.compound->calculateLocalInertia(mass, inertia);

    if (fresh || kinematicChanged) {
      if (b.body) world.removeRigidBody(b.body.get());
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
      b.body = std::make_unique<btRigidBody>(info);
      b.body->setUserIndex(kBodyObject);
      b.body->setUserPointer(&b);
    } else {
      b.body->setCollisionShape(b.compound.get());
      b.body->setMassProps(mass, inertia);
      b.body->updateInertiaTensor();
    }
    b.applied = s;
    applyBodyFields(b);
    Transform& t = *rb->transform();
    bool movedByGame = !(Pose{t.position(), t.rotation()} == b.written);
    Pose place = fresh || movedByGame ? frame : b.sim;
    placeBody(b, place);
    if (fresh || movedByGame) b.written = {t.position(), t.rotation()};
    if (fresh || kinematicChanged) {
      world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      applyActivation(b);
    } else {
      world.updateSingleAabb(b.body.get());
    }
    if (!fresh && !s.kinematic) {
      b.body->setLinearVelocity(bt(velocity));
      b.body->setAngularVelocity(bt(angular));
    }
    if (b.hasPendingVelocity) b.body->setLinearVelocity(bt(b.pendingVelocity));
    if (b.hasPendingAngular) b.body->setAngularVelocity(bt(b.pendingAngular * Mathf::Deg2Rad));
    b.hasPendingVelocity = b.hasPendingAngular = false;
    if (!b.solids.empty()) {
      b.body->setFriction(std::sqrt(std::max(0.0f, b.solids.front()->collider->friction)));
      b.body->setRestitution(std::sqrt(std::clamp(b.solids.front()->collider->bounciness, 0.0f, 1.0f)));
    }
    b.body->setCollisionFlags((b.body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE) |
                              (b.solids.empty() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    b.structureDirty = false;
  }

  BodyEntry* live(const Rigidbody* rb) {
    auto it = bodyOf.find(rb);
    if (it == bodyOf.end()) return nullptr;
    if (!it->second->body || it->second->structureDirty || reassign) flush(false);
    return it->second->body ? it->second : nullptr;
  }

  // Kinematic bodies and cars never sleep. Bullet puts mass-0 bodies to sleep when they are added, so this
  // runs again after adding.
  void applyActivation(BodyEntry& b) {
    btRigidBody* body = b.body.get();
    if (b.applied.kinematic || b.applied.hasWheels)
      body->forceActivationState(DISABLE_DEACTIVATION);
    else if (body->getActivationState() == DISABLE_DEACTIVATION ||
             body->getActivationState() == ISLAND_SLEEPING)
      body->forceActivationState(ACTIVE_TAG);
  }

  void applyBodyFields(BodyEntry& b) {
    const BodySnapshot& s = b.applied;
    btRigidBody* body = b.body.get();
    float dt = Engine::current() ? Engine::current()->fixedDeltaTime : 0.02f;
    int flags = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (s.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body->setCollisionFlags(flags);
    body->setDamping(bulletDamping(s.drag, dt), bulletDamping(s.angularDrag, dt));
    body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    body->setGravity(s.useGravity && !s.kinematic ? bt(gravity) : btVector3(0, 0, 0));
    int c = s.constraints;
    body->setLinearFactor(
        btVector3(c & FreezePositionX ? 0 : 1, c & FreezePositionY ? 0 : 1, c & FreezePositionZ ? 0 : 1));
    body->setAngularFactor(
        btVector3(c & FreezeRotationX ? 0 : 1, c & FreezeRotationY ? 0 : 1, c & FreezeRotationZ ? 0 : 1));
    body->setSleepingThresholds(0.05f, 0.05f);
    applyActivation(b);
    // Fast bodies sweep a sphere inside their smallest extent so they do not pass through thin walls.
    btVector3 lo, hi;
    b.compound->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 ext = hi - lo;
    float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
    body->setCcdMotionThreshold(s.kinematic ? 0 : smallest * 0.5f);
    body->setCcdSweptSphereRadius(smallest * 0.4f);
  }

  // Colliders of a body whose relative pose or scale changed make it rebuild.
  bool bodyShapeChanged(BodyEntry& b, const Pose& frame) {
    for (ColliderEntry* c : b.solids) {
      WorldPose w = worldPose(*c->collider->transform());
      if (!c->shape || !(keyFor(*c, w) == c->key)) return true;
      Pose local = relative(frame, shapeFrame(*c, w));
      if (Vector3::Distance(local.p, c->local.p) > 1e-5f || Quaternion::Angle(local.q, c->local.q) > 1e-3f)
        return true;
    }
    return false;
  }

  // ---- the step ----

  void scan() {
    scanned = true;
    Engine* e = Engine::current();
    if (!e) return;
    e->forEachObject([this](GameObject* g) {
      if (g->destroyPending() || !g->activeInHierarchy()) return;
      for (auto& comp : g->components()) {
        if (!comp->isActiveAndEnabled()) continue;
        if (auto* c = dynamic_cast<Collider*>(comp.get())) addCollider(c);
        if (auto* rb = dynamic_cast<Rigidbody*>(comp.get())) addBody(rb);
        if (auto* w = dynamic_cast<WheelCollider*>(comp.get())) addWheel(w);
      }
    });
  }

  void addCollider(Collider* c) {
    if (colliderOf.count(c)) return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->kind = kindOf(c);
    e->serial = nextSerial++;
    colliderOf[c] = e.get();
    colliders.push_back(std::move(e));
    reassign = true;
  }
  void addBody(Rigidbody* rb) {
    if (bodyOf.count(rb)) return;
    auto e = std::make_unique<BodyEntry>();
    e->rb = rb;
    e->serial = nextSerial++;
    bodyOf[rb] = e.get();
    bodies.push_back(std::move(e));
    reassign = true;
  }
  void addWheel(WheelCollider* w) {
    if (wheelOf.count(w)) return;
    auto e = std::make_unique<WheelEntry>();
    e->wheel = w;
    e->serial = nextSerial++;
    wheelOf[w] = e.get();
    wheels.push_back(std::move(e));
    reassign = true;
  }

  // Brings Bullet in line with the components: membership, shapes, fields and poses written by game code.
  void flush(bool readPoses) {
    if (!scanned) scan();
    for (auto& c : colliders)
      if (c->trigger != c->collider->isTrigger) reassign = true;
    if (reassign) reassignAll();
    for (auto& bp : bodies) {
      BodyEntry& b = *bp;
      Pose frame = bodyFrame(*b.rb->transform());
      if (!b.body || b.structureDirty) {
        rebuildBody(b, frame);
      } else if (readPoses) {
        BodySnapshot s = snapshot(b);
        if (s.kinematic != b.applied.kinematic || s.mass != b.applied.mass ||
            s.automaticCenterOfMass != b.applied.automaticCenterOfMass ||
            s.centerOfMass != b.applied.centerOfMass || bodyShapeChanged(b, frame)) {
          rebuildBody(b, frame);
        } else if (!(s == b.applied)) {
          b.applied = s;
          applyBodyFields(b);
        }
      }
      if (readPoses) readBodyPose(b);
      for (ColliderEntry* t : b.triggers)
        if (readPoses || !t->inWorld) syncOwnObject(*t);
    }
    for (auto& c : colliders)
      if (!c->body && (readPoses || !c->inWorld)) syncOwnObject(*c);
  }

  void readBodyPose(BodyEntry& b) {
    Transform& t = *b.rb->transform();
    Pose now{t.position(), t.rotation()};
    if (b.applied.kinematic) {
      Pose target = b.hasMoveTarget ? b.moveTarget : now;
      if (!(target == b.sim)) ++revision;
      b.body->setWorldTransform(toBt({target.p + target.q * b.com, target.q}));
      b.prevSim = b.sim;
      b.sim = target;
      return;
    }
    followGame(b);
  }

  // A body whose transform game code (or a moving parent) changed since we wrote it moves by as much, keeping
  // its velocity. Both simulated poses move, so interpolation neither smears nor falls back by its lag.
  void followGame(BodyEntry& b) {
    Transform& t = *b.rb->transform();
    Pose now{t.position(), t.rotation()};
    if (now == b.written) return;
    Quaternion turn = (now.q * Quaternion::Inverse(b.written.q)).normalized();
    auto moved = [&](const Pose& p) {
      return Pose{now.p + turn * (p.p - b.written.p), (turn * p.q).normalized()};
    };
    Pose previous = moved(b.prevSim);
    placeBody(b, moved(b.sim));
    b.prevSim = previous;
    b.written = now;
    b.body->activate(true);
    world.updateSingleAabb(b.body.get());
    ++revision;
  }

  void writePose(BodyEntry& b, const Pose& p) {
    Transform& t = *b.rb->transform();
    t.SetPositionAndRotation(p.p, p.q);
    b.written = {t.position(), t.rotation()};
  }

  void writeBack(float alpha, bool interpolate) {
    for (auto& bp : bodies) {
      BodyEntry& b = *bp;
      if (!b.body) continue;
      if (b.applied.kinematic) {
        if (b.hasMoveTarget) writePose(b, b.moveTarget);
        b.hasMoveTarget = false;
        continue;
      }
      b.prevSim = b.sim;
      b.sim = objectPoseOf(b);
      drawBody(b, alpha, interpolate);
    }
  }

  void drawBody(BodyEntry& b, float alpha, bool interpolate) {
    if (b.applied.kinematic) return;
    if (interpolate && b.rb->interpolation == RigidbodyInterpolation::Interpolate)
      writePose(b, {Vector3::LerpUnclamped(b.prevSim.p, b.sim.p, alpha),
                    Quaternion::Slerp(b.prevSim.q, b.sim.q, alpha)});
    else
      writePose(b, b.sim);
  }

  // ---- wheels ----

  // The wheel's mount in the body's frame, measured on the transforms (which move together).
  void wheelGeometry(WheelEntry& w, const Pose& frame) {
    WorldPose pose = worldPose(*w.wheel->transform());
    float scale = std::fabs(pose.s.y);
    w.radius = std::max(0.01f, w.wheel->radius * scale);
    w.travel = std::max(0.0f, w.wheel->suspensionDistance * scale);
    w.local = relative(frame, {pose.p + pose.q * Vector3::Scale(w.wheel->center, pose.s), pose.q});
  }

  Contact castWheel(const BodyEntry& b, const WheelEntry& w) {
    Contact c;
    btTransform origin = toBt(objectPoseOf(b));
    btVector3 anchor = origin * bt(w.local.p);
    btVector3 down = origin.getBasis() * bt(w.local.q * Vector3::down());
    c.up = -down;
    float length = w.travel + w.radius;
    btVector3 to = anchor + down * length;
    RayCallback ray(anchor, to);
    ray.skip = b.body.get();
    world.rayTest(anchor, to, ray);
    if (!ray.hasHit()) return c;
    c.grounded = true;
    c.point = ray.m_hitPointWorld;
    c.normal = ray.m_hitNormalWorld.normalized();
    c.distance = ray.m_closestHitFraction * length;
    c.ground = ray.m_collisionObject;
    c.child = ray.childIndex;
    return c;
  }

  ColliderEntry* colliderAt(const btCollisionObject* o, int child) const {
    if (!o) return nullptr;
    if (o->getUserIndex() == kColliderObject) return static_cast<ColliderEntry*>(o->getUserPointer());
    if (o->getUserIndex() == kBodyObject) {
      auto* b = static_cast<BodyEntry*>(o->getUserPointer());
      if (b->solids.empty()) return nullptr;
      if (child < 0 || child >= static_cast<int>(b->solids.size())) child = 0;
      return b->solids[static_cast<size_t>(child)];
    }
    return nullptr;
  }

  static btRigidBody* movingGround(const btCollisionObject* o) {
    btRigidBody* r = const_cast<btRigidBody*>(btRigidBody::upcast(o));
    return r;
  }

  btVector3 wheelForward(const BodyEntry& b, const WheelEntry& w) const {
    Quaternion steer = Quaternion::AngleAxis(w.wheel->steerAngle, Vector3::up());
    Quaternion q = objectPoseOf(b).q * w.local.q * steer;
    return bt(q * Vector3::forward());
  }

  void solveWheels(BodyEntry& b, float dt) {
    btRigidBody* body = b.body.get();
    if (b.applied.kinematic) {
      // Carried wheels push nothing; they still stand where their mounts are.
      Pose frame = bodyFrame(*b.rb->transform());
      for (WheelEntry* w : b.wheels) wheelGeometry(*w, frame);
      return;
    }
    struct Row {
      WheelEntry* w;
      Contact c;
      btRigidBody* ground;
      btVector3 at, fwd, side;
      float grip = 0, drive = 0, longLimit = 0, latLimit = 0, lamLong = 0, lamLat = 0, load = 0;
    };
    std::vector<Row> rows;
    rows.reserve(b.wheels.size());
    Pose frame = bodyFrame(*b.rb->transform());
    for (WheelEntry* w : b.wheels) {
      Pose mount = w->local;
      float reach = w->travel + w->radius;
      wheelGeometry(*w, frame);
      bool same =
          w->castRevision == revision && nearlySame(mount, w->local) && reach == w->travel + w->radius;
      Row r{w, same ? w->cast : castWheel(b, *w), nullptr, {}, {}, {}};
      if (!r.c.grounded) {
        rows.push_back(r);
        continue;
      }
      r.ground = movingGround(r.c.ground);
      const btVector3& com = body->getCenterOfMassPosition();
      float compression = std::clamp(w->travel + w->radius - r.c.distance, 0.0f, w->travel);
      btVector3 v = body->getVelocityInLocalPoint(r.c.point - com);
      if (r.ground) v -= r.ground->getVelocityInLocalPoint(r.c.point - r.ground->getCenterOfMassPosition());
      // Closing speed along the ground normal, so that speed along a pitched body does not leak into it.
      float facing = std::max(0.2f, r.c.up.dot(r.c.normal));
      float closing = -v.dot(r.c.normal) / facing;
      float force = std::max(0.0f, w->wheel->spring * compression + w->wheel->damper * closing);
      r.load = force;
      r.at = r.c.point + r.c.up * std::min(w->wheel->forceAppPointDistance, w->radius);
      body->applyImpulse(r.c.normal * force * dt, r.at - com);
      if (r.ground && r.ground->getInvMass() > 0)
        r.ground->applyImpulse(-r.c.normal * force * dt, r.at - r.ground->getCenterOfMassPosition());

      btVector3 f = wheelForward(b, *w);
      f -= r.c.normal * f.dot(r.c.normal);
      if (f.length2() < 1e-8f) {
        rows.push_back(r);
        continue;
      }
      r.fwd = f.normalized();
      r.side = r.c.normal.cross(r.fwd).normalized();
      float gripLong = std::max(0.0f, w->wheel->forwardFriction) * force * dt;
      r.grip = gripLong;
      r.drive = std::clamp(w->wheel->motorTorque / w->radius * dt, -gripLong, gripLong);
      float resist = (std::max(0.0f, w->wheel->brakeTorque) / w->radius +
                      std::max(0.0f, w->wheel->rollingResistance) * force) *
                     dt;
      r.longLimit = std::min(resist, std::max(0.0f, gripLong - std::fabs(r.drive)));
      r.latLimit = std::max(0.0f, w->wheel->sidewaysFriction) * force * dt;
      push(body, r.ground, r.at, r.fwd * r.drive);
      rows.push_back(r);
    }
    // Grip rows solved together, each seeing the velocity the others left.
    for (int it = 0; it < kWheelIterations; ++it) {
      for (Row& r : rows) {
        if (!r.c.grounded || r.fwd.length2() == 0) continue;
        btVector3 rel = r.at - body->getCenterOfMassPosition();
        auto relVel = [&] {
          btVector3 v = body->getVelocityInLocalPoint(rel);
          if (r.ground) v -= r.ground->getVelocityInLocalPoint(r.at - r.ground->getCenterOfMassPosition());
          return v;
        };
        auto k = [&](const btVector3& d) {
          float m = invMassAlong(body, rel, d);
          if (r.ground) m += invMassAlong(r.ground, r.at - r.ground->getCenterOfMassPosition(), d);
          return m;
        };
        float kl = k(r.fwd);
        if (kl > 0) {
          float next = std::clamp(r.lamLong - relVel().dot(r.fwd) / kl, -r.longLimit, r.longLimit);
          push(body, r.ground, r.at, r.fwd * (next - r.lamLong));
          r.lamLong = next;
        }
        // Grip across the wheel does not shrink under drive or brake: cars stay steerable at full throttle.
        float limit = r.latLimit;
        float ks = k(r.side);
        if (ks > 0) {
          float next = std::clamp(r.lamLat - relVel().dot(r.side) / ks, -limit, limit);
          push(body, r.ground, r.at, r.side * (next - r.lamLat));
          r.lamLat = next;
        }
      }
    }
    for (Row& r : rows) {
      WheelEntry& w = *r.w;
      w.state.hit.force = r.load;
      w.state.hit.forwardSlip = r.grip > 0 ? std::clamp((r.drive + r.lamLong) / r.grip, -1.0f, 1.0f) : 0.0f;
      w.state.hit.sidewaysSlip = r.latLimit > 0 ? std::clamp(r.lamLat / r.latLimit, -1.0f, 1.0f) : 0.0f;
      if (!r.c.grounded) {
        // A wheel in the air spins up under torque, slows under brake and damping.
        float inertia = std::max(0.01f, 0.5f * w.wheel->mass * w.radius * w.radius);
        float omega = w.omega + w.wheel->motorTorque / inertia * dt;
        float slow =
            (std::max(0.0f, w.wheel->brakeTorque) + std::max(0.0f, w.wheel->wheelDampingRate)) / inertia * dt;
        w.omega = std::fabs(omega) <= slow ? 0.0f : omega - std::copysign(slow, omega);
      }
    }
  }

  static void push(btRigidBody* body, btRigidBody* ground, const btVector3& at, const btVector3& impulse) {
    body->applyImpulse(impulse, at - body->getCenterOfMassPosition());
    if (ground && ground->getInvMass() > 0)
      ground->applyImpulse(-impulse, at - ground->getCenterOfMassPosition());
  }

  // After the step: where each wheel stands, what it touches and how fast it turns.
  void updateWheel(BodyEntry& b, WheelEntry& w, float dt) {
    Contact c = castWheel(b, w);
    w.cast = c;
    w.castRevision = revision;
    auto& s = w.state;
    s.grounded = c.grounded;
    s.bodyObject = b.rb->gameObject();
    float compression = 0;
    if (c.grounded) {
      compression = std::clamp(w.travel + w.radius - c.distance, 0.0f, w.travel);
      ColliderEntry* ground = colliderAt(c.ground, c.child);
      s.hit.collider = ground ? ground->collider : nullptr;
      s.hit.point = toVec(c.point);
      s.hit.normal = toVec(c.normal);
      btVector3 f = wheelForward(b, w);
      f = (f - c.normal * f.dot(c.normal)).normalized();
      btVector3 side = c.normal.cross(f).normalized();
      s.hit.forwardDir = toVec(f);
      s.hit.sidewaysDir = toVec(side);
      btVector3 v = b.body->getVelocityInLocalPoint(c.point - b.body->getCenterOfMassPosition());
      if (btRigidBody* g = movingGround(c.ground))
        v -= g->getVelocityInLocalPoint(c.point - g->getCenterOfMassPosition());
      w.omega = v.dot(f) / w.radius;
    } else {
      s.hit = {};
    }
    w.spin = std::fmod(w.spin + static_cast<double>(w.omega) * dt * Mathf::Rad2Deg, 360.0);
    s.rpm = w.omega * 60.0f / (2.0f * Mathf::PI);
    Vector3 down = w.local.q * Vector3::down();
    s.localPosition = w.local.p + down * (w.travel - compression);
    s.localRotation = (w.local.q * Quaternion::AngleAxis(w.wheel->steerAngle, Vector3::up()) *
                       Quaternion::AngleAxis(static_cast<float>(w.spin), Vector3::right()))
                          .normalized();
  }

  // ---- contacts ----

  struct Touch {
    ColliderEntry* a;
    ColliderEntry* b;
    bool trigger;
    std::vector<ContactPoint> points;  // seen from a: normals point from b to a
  };

  std::map<std::pair<uint64_t, uint64_t>, Touch> touching() {
    std::map<std::pair<uint64_t, uint64_t>, Touch> now;
    int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
      btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      const btCollisionObject* o0 = m->getBody0();
      const btCollisionObject* o1 = m->getBody1();
      bool trigger =
          (o0->getCollisionFlags() | o1->getCollisionFlags()) & btCollisionObject::CF_NO_CONTACT_RESPONSE;
      for (int j = 0; j < m->getNumContacts(); ++j) {
        const btManifoldPoint& pt = m->getContactPoint(j);
        if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance)) continue;
        ColliderEntry* c0 = colliderAt(o0, pt.m_index0);
        ColliderEntry* c1 = colliderAt(o1, pt.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        bool swap = c1->serial < c0->serial;
        ColliderEntry* a = swap ? c1 : c0;
        ColliderEntry* b = swap ? c0 : c1;
        auto& t = now.try_emplace({a->serial, b->serial}, Touch{a, b, c0->trigger || c1->trigger, {}})
                      .first->second;
        // The manifold normal points from body1 to body0.
        btVector3 normal = swap ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        t.points.push_back({toVec(pt.getPositionWorldOnB()), toVec(normal), pt.getDistance()});
      }
    }
    return now;
  }

  struct Event {
    enum Kind { Enter, Exit } kind;
    bool trigger;
    Ref<Collider> a, b;
    std::vector<ContactPoint> points;
    Vector3 velocityA, velocityB;
  };

  Vector3 velocityOf(const ColliderEntry* c) const {
    return c->body && c->body->body ? toVec(c->body->body->getLinearVelocity()) : Vector3();
  }

  std::vector<Event> contactEvents() {
    std::vector<Event> events;
    auto now = touching();
    for (auto& [key, t] : now) {
      auto it = pairs.find(key);
      if (it != pairs.end()) {
        it->second.apart = 0;
        continue;
      }
      pairs.emplace(key, PairState{t.a, t.b, t.trigger, 0});
      events.push_back({Event::Enter, t.trigger, t.a->collider, t.b->collider, t.points, velocityOf(t.a),
                        velocityOf(t.b)});
    }
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (now.count(it->first)) {
        ++it;
        continue;
      }
      PairState& p = it->second;
      if (++p.apart < (p.trigger ? 1 : kCollisionExitSteps)) {
        ++it;
        continue;
      }
      events.push_back(
          {Event::Exit, p.trigger, p.a->collider, p.b->collider, {}, velocityOf(p.a), velocityOf(p.b)});
      it = pairs.erase(it);
    }
    return events;
  }

  static void callComponents(GameObject* g, const std::function<void(Component&)>& fn) {
    if (!g || !g->activeInHierarchy() || g->destroyPending()) return;
    std::vector<Ref<Component>> list;
    for (auto& c : g->components()) list.emplace_back(c.get());
    for (auto& r : list) {
      Component* c = r.get();
      if (!c || !c->isActiveAndEnabled()) continue;
      try {
        fn(*c);
      } catch (const std::exception& e) {
        Log::error("A physics callback on " + g->path() + " threw: " + e.what());
      }
    }
  }

  // The collider's object, then its body's object when that is another one.
  static void toReceivers(Collider& self, const std::function<void(Component&)>& fn) {
    GameObject* own = self.gameObject();
    Rigidbody* rb = self.attachedRigidbody();
    GameObject* bodyObject = rb ? rb->gameObject() : nullptr;
    callComponents(own, fn);
    if (bodyObject && bodyObject != own) callComponents(bodyObject, fn);
  }

  static void deliver(const Event& e) {
    auto side = [&e](const Ref<Collider>& selfRef, const Ref<Collider>& otherRef, Vector3 vSelf,
                     Vector3 vOther, bool flip) {
      Collider* self = selfRef.get();
      Collider* other = otherRef.get();
      if (!self || !other) return;
      if (e.trigger) {
        toReceivers(*self, [&](Component& c) {
          if (!otherRef) return;
          if (e.kind == Event::Enter)
            c.OnTriggerEnter(*otherRef.get());
          else
            c.OnTriggerExit(*otherRef.get());
        });
        return;
      }
      Collision col;
      col.collider = other;
      col.rigidbody = other->attachedRigidbody();
      col.gameObject = other->gameObject();
      col.relativeVelocity = vSelf - vOther;
      col.contacts = e.points;
      if (flip)
        for (auto& p : col.contacts) p.normal = -p.normal;
      toReceivers(*self, [&](Component& c) {
        if (e.kind == Event::Enter)
          c.OnCollisionEnter(col);
        else
          c.OnCollisionExit(col);
      });
    };
    side(e.a, e.b, e.velocityA, e.velocityB, false);
    side(e.b, e.a, e.velocityB, e.velocityA, true);
  }

  // Pairs of a collider that leaves end now.
  void endPairsOf(ColliderEntry* c) {
    std::vector<Event> events;
    for (auto it = pairs.begin(); it != pairs.end();) {
      if (it->second.a != c && it->second.b != c) {
        ++it;
        continue;
      }
      events.push_back({Event::Exit,
                        it->second.trigger,
                        it->second.a->collider,
                        it->second.b->collider,
                        {},
                        velocityOf(it->second.a),
                        velocityOf(it->second.b)});
      it = pairs.erase(it);
    }
    for (auto& e : events) deliver(e);
  }
};

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld* PhysicsWorld::current() {
  Engine* e = Engine::current();
  return e ? e->system<PhysicsWorld>() : nullptr;
}

Vector3 PhysicsWorld::gravity() const {
  return impl_->gravity;
}

void PhysicsWorld::setGravity(Vector3 g) {
  impl_->gravity = g;
  impl_->world.setGravity(bt(g));
  for (auto& b : impl_->bodies)
    if (b->body) impl_->applyBodyFields(*b);
}

int PhysicsWorld::stepCount() const {
  return impl_->steps;
}

void PhysicsWorld::beginFrame() {
  Engine* e = engine();
  if (!e || e->fixedDeltaTime <= 0) return;
  double remaining = e->time() - e->fixedTime();
  if (remaining + 1e-7 >= e->fixedDeltaTime) return;  // the last step of this frame draws
  float alpha = static_cast<float>(std::clamp(remaining / e->fixedDeltaTime, 0.0, 1.0));
  for (auto& b : impl_->bodies) {
    if (!b->body || b->applied.kinematic || b->rb->interpolation != RigidbodyInterpolation::Interpolate)
      continue;
    impl_->followGame(*b);
    impl_->drawBody(*b, alpha, true);
  }
}

void PhysicsWorld::fixedStep(float dt) {
  Impl& m = *impl_;
  m.flush(true);
  for (auto& b : m.bodies)
    if (b->body && !b->wheels.empty()) m.solveWheels(*b, dt);
  m.world.stepSimulation(dt, 0);
  ++m.steps;

  Engine* e = engine();
  double remaining = e ? e->time() - e->fixedTime() : 0.0;
  bool last = remaining + 1e-7 < dt;
  m.writeBack(static_cast<float>(std::clamp(remaining / dt, 0.0, 1.0)), last);
  for (auto& b : m.bodies) {
    if (!b->body) continue;
    for (WheelEntry* w : b->wheels) m.updateWheel(*b, *w, dt);
    for (ColliderEntry* t : b->triggers) m.syncOwnObject(*t);
  }
  for (auto& ev : m.contactEvents()) Impl::deliver(ev);
}

bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                           int layerMask, bool hitTriggers) {
  Impl& m = *impl_;
  m.flush(false);
  Vector3 dir = direction.normalized();
  if (dir == Vector3::zero() || maxDistance <= 0) return false;
  float length = std::min(maxDistance, 1e6f);
  btVector3 from = bt(origin), to = bt(origin + dir * length);
  RayCallback ray(from, to);
  ray.hitTriggers = hitTriggers;
  ray.accept = [&m, layerMask](const btCollisionObject* o, int child) {
    ColliderEntry* c = m.colliderAt(o, child);
    return c && (layerMask & (1 << c->collider->gameObject()->layer)) != 0;
  };
  m.world.rayTest(from, to, ray);
  if (!ray.hasHit()) return false;
  if (hit) {
    ColliderEntry* c = m.colliderAt(ray.m_collisionObject, ray.childIndex);
    hit->collider = c ? c->collider : nullptr;
    hit->point = toVec(ray.m_hitPointWorld);
    hit->normal = toVec(ray.m_hitNormalWorld.normalized());
    hit->distance = ray.m_closestHitFraction * length;
  }
  return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vector3 center, float radius, int layerMask,
                                                   bool hitTriggers) {
  Impl& m = *impl_;
  m.flush(false);
  btSphereShape sphere(std::max(radius, kMinShapeExtent));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* m;
    const btCollisionObject* probe;
    std::map<uint64_t, Collider*> found;
    int layerMask;
    bool hitTriggers;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (!hitTriggers && (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE)) return false;
      return ContactResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
      if (cp.getDistance() > 0) return 0;
      bool first = w0->getCollisionObject() == probe;
      ColliderEntry* c =
          m->colliderAt(first ? w1->getCollisionObject() : w0->getCollisionObject(), first ? index1 : index0);
      if (c && (layerMask & (1 << c->collider->gameObject()->layer))) found.emplace(c->serial, c->collider);
      return 0;
    }
  } cb;
  cb.m = &m;
  cb.probe = &probe;
  cb.layerMask = layerMask;
  cb.hitTriggers = hitTriggers;
  m.world.contactTest(&probe, cb);
  std::vector<Collider*> out;
  for (auto& [serial, c] : cb.found) out.push_back(c);
  return out;
}

// ---- membership ----

void PhysicsWorld::add(Collider* c) {
  impl_->addCollider(c);
}

void PhysicsWorld::remove(Collider* c) {
  Impl& m = *impl_;
  auto it = m.colliderOf.find(c);
  if (it == m.colliderOf.end()) return;
  ColliderEntry* e = it->second;
  m.endPairsOf(e);
  m.detachCollider(*e);
  m.colliderOf.erase(c);
  std::erase_if(m.colliders, [e](const std::unique_ptr<ColliderEntry>& p) { return p.get() == e; });
}

void PhysicsWorld::add(Rigidbody* rb) {
  impl_->addBody(rb);
}

void PhysicsWorld::remove(Rigidbody* rb) {
  Impl& m = *impl_;
  auto it = m.bodyOf.find(rb);
  if (it == m.bodyOf.end()) return;
  BodyEntry* b = it->second;
  ++m.revision;
  if (b->body) m.world.removeRigidBody(b->body.get());
  for (auto& c : m.colliders)
    if (c->body == b) m.detachCollider(*c);
  for (auto& w : m.wheels)
    if (w->body == b) w->body = nullptr;
  m.bodyOf.erase(rb);
  std::erase_if(m.bodies, [b](const std::unique_ptr<BodyEntry>& p) { return p.get() == b; });
  m.reassign = true;
}

void PhysicsWorld::add(WheelCollider* w) {
  impl_->addWheel(w);
}

void PhysicsWorld::remove(WheelCollider* w) {
  Impl& m = *impl_;
  auto it = m.wheelOf.find(w);
  if (it == m.wheelOf.end()) return;
  WheelEntry* e = it->second;
  if (e->body) std::erase(e->body->wheels, e);
  m.wheelOf.erase(w);
  std::erase_if(m.wheels, [e](const std::unique_ptr<WheelEntry>& p) { return p.get() == e; });
}

// ---- bodies ----

bool PhysicsWorld::bodyState(const Rigidbody* rb, BodyState& out) {
  BodyEntry* b = impl_->live(rb);
  if (!b) return false;
  const btRigidBody* body = b->body.get();
  out.velocity = toVec(body->getLinearVelocity());
  out.angularVelocity = toVec(body->getAngularVelocity()) * Mathf::Rad2Deg;
  Pose p = impl_->objectPoseOf(*b);
  out.position = p.p;
  out.rotation = p.q;
  out.worldCenterOfMass = toVec(body->getCenterOfMassPosition());
  out.sleeping = body->getActivationState() == ISLAND_SLEEPING;
  return true;
}

void PhysicsWorld::setVelocity(Rigidbody* rb, Vector3 v) {
  if (BodyEntry* b = impl_->live(rb)) {
    b->body->setLinearVelocity(bt(v));
    b->body->activate(true);
  } else if (auto it = impl_->bodyOf.find(rb); it != impl_->bodyOf.end()) {
    it->second->pendingVelocity = v;
    it->second->hasPendingVelocity = true;
  }
}

void PhysicsWorld::setAngularVelocity(Rigidbody* rb, Vector3 degreesPerSecond) {
  if (BodyEntry* b = impl_->live(rb)) {
    b->body->setAngularVelocity(bt(degreesPerSecond * Mathf::Deg2Rad));
    b->body->activate(true);
  } else if (auto it = impl_->bodyOf.find(rb); it != impl_->bodyOf.end()) {
    it->second->pendingAngular = degreesPerSecond;
    it->second->hasPendingAngular = true;
  }
}

void PhysicsWorld::addForce(Rigidbody* rb, Vector3 force, ForceMode mode) {
  applyForce(rb, force, nullptr, mode);
}

void PhysicsWorld::addForceAtPosition(Rigidbody* rb, Vector3 force, Vector3 position, ForceMode mode) {
  applyForce(rb, force, &position, mode);
}

void PhysicsWorld::applyForce(Rigidbody* rb, Vector3 force, const Vector3* position, ForceMode mode) {
  BodyEntry* b = impl_->live(rb);
  if (!b || b->applied.kinematic) return;
  btRigidBody* body = b->body.get();
  btVector3 rel = position ? bt(*position) - body->getCenterOfMassPosition() : btVector3(0, 0, 0);
  float mass = std::max(b->applied.mass, 1e-4f);
  btVector3 f = bt(force);
  switch (mode) {
    case ForceMode::Force:
      body->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      body->applyForce(f * mass, rel);
      break;
    case ForceMode::Impulse:
      body->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      body->applyImpulse(f * mass, rel);
      break;
  }
  body->activate(true);
}

void PhysicsWorld::addTorque(Rigidbody* rb, Vector3 torque, ForceMode mode) {
  BodyEntry* b = impl_->live(rb);
  if (!b || b->applied.kinematic) return;
  btRigidBody* body = b->body.get();
  btVector3 t = bt(torque);
  btMatrix3x3 inertia = body->getInvInertiaTensorWorld().inverse();
  switch (mode) {
    case ForceMode::Force:
      body->applyTorque(t);
      break;
    case ForceMode::Acceleration:
      body->applyTorque(inertia * t);
      break;
    case ForceMode::Impulse:
      body->applyTorqueImpulse(t);
      break;
    case ForceMode::VelocityChange:
      body->applyTorqueImpulse(inertia * t);
      break;
  }
  body->activate(true);
}

void PhysicsWorld::movePosition(Rigidbody* rb, Vector3 position) {
  BodyEntry* b = impl_->live(rb);
  if (!b) return;
  if (!b->applied.kinematic) {
    b->rb->transform()->setPosition(position);
    return;
  }
  if (!b->hasMoveTarget) b->moveTarget = {b->rb->transform()->position(), b->rb->transform()->rotation()};
  b->moveTarget.p = position;
  b->hasMoveTarget = true;
}

void PhysicsWorld::moveRotation(Rigidbody* rb, Quaternion rotation) {
  BodyEntry* b = impl_->live(rb);
  if (!b) return;
  if (!b->applied.kinematic) {
    b->rb->transform()->setRotation(rotation);
    return;
  }
  if (!b->hasMoveTarget) b->moveTarget = {b->rb->transform()->position(), b->rb->transform()->rotation()};
  b->moveTarget.q = rotation.normalized();
  b->hasMoveTarget = true;
}

void PhysicsWorld::wakeUp(Rigidbody* rb) {
  if (BodyEntry* b = impl_->live(rb)) b->body->activate(true);
}

Vector3 PhysicsWorld::pointVelocity(const Rigidbody* rb, Vector3 worldPoint) {
  BodyEntry* b = impl_->live(rb);
  if (!b) return {};
  return toVec(b->body->getVelocityInLocalPoint(bt(worldPoint) - b->body->getCenterOfMassPosition()));
}

const PhysicsWorld::WheelState* PhysicsWorld::wheelState(const WheelCollider* w) const {
  auto it = impl_->wheelOf.find(w);
  if (it == impl_->wheelOf.end() || !it->second->body) return nullptr;
  return &it->second->state;
}

}  // namespace engine
