#pragma once
// Inside the physics world: the Bullet objects kept per collider, body and wheel. Only physics_world.cpp,
// physics_shapes.cpp, physics_bodies.cpp, physics_wheels.cpp and physics_contacts.cpp include this.
#include <btBulletDynamicsCommon.h>

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/handler.h"
#include "platform/physics/physics_world.h"

namespace engine {

namespace physics_detail {

inline btVector3 bt(Vector3 v) {
  return {v.x, v.y, v.z};
}
inline btQuaternion bt(Quaternion q) {
  return {q.x, q.y, q.z, q.w};
}
inline Vector3 toVec(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline Quaternion toQuat(const btQuaternion& q) {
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

// Where a transform is in the world, from the world matrix and rotation the transform keeps while nothing on
// its way up moves: colliders sharing a moving parent (a swinging arm's parts) work it out once.
inline WorldPose worldPose(const Transform& t) {
  return {t.position(), t.rotation(), t.lossyScale()};
}

inline Vector3 absScale(Vector3 s) {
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
// A step longer than this (5 m/s at 50 steps a second) may carry a body through the thinnest walls and bars.
constexpr float kThinWall = 0.1f;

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

inline ShapeKind kindOf(const Collider* c) {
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
  // What the own object of a static collider or a trigger was last placed from; while all of it still holds,
  // placing it again would change nothing, so the pose and shape are not worked out again.
  struct Placed {
    bool valid = false;
    uint64_t poseStamp = 0;  // Transform::worldPoseStamp of its object
    Vector3 center, size;
    float radius = 0, height = 0, friction = 0, bounciness = 0;
    int direction = 0;
    bool convex = false, trigger = false;
    std::string mesh;
    btTransform bodyPose;  // a trigger on a body: the simulated body's pose
    Vector3 scale;         // its transform's lossy scale
    float reach = 0;       // the farthest its Bullet box reaches from its transform's origin
  } placed;
  bool stale = false;          // moved, not yet placed again: far from every body
  bool placedByQuery = false;  // placed while stale, by a query, since it last waited
  // The world pose stamp of its transform as last seen, and its origin and whether its scale is the placed
  // one as of originStamp.
  mutable uint64_t seenStamp = 0, originStamp = UINT64_MAX;
  mutable btVector3 origin;
  mutable bool sameScale = false;
};

// What a wheel's ray found.
struct Contact {
  btVector3 from, to;  // the ray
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
  // The steering turn about the mount's up, worked out again only when the steer angle changes.
  mutable float steerFor = NAN;
  mutable Quaternion steerTurn;
  const Quaternion& steer() const {
    if (!(wheel->steerAngle == steerFor)) {
      steerTurn = Quaternion::AngleAxis(wheel->steerAngle, Vector3::up());
      steerFor = wheel->steerAngle;
    }
    return steerTurn;
  }
  // The ray cast after the last step, still true at the next step unless the world changed in between.
  Contact cast;
  uint64_t castRevision = 0, castRound = 0;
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
inline bool nearlySame(const Pose& a, const Pose& b) {
  auto close = [](float x, float y, float tolerance) { return std::fabs(x - y) <= tolerance; };
  return close(a.p.x, b.p.x, 1e-4f) && close(a.p.y, b.p.y, 1e-4f) && close(a.p.z, b.p.z, 1e-4f) &&
         close(a.q.x, b.q.x, 1e-5f) && close(a.q.y, b.q.y, 1e-5f) && close(a.q.z, b.q.z, 1e-5f) &&
         close(a.q.w, b.q.w, 1e-5f);
}

inline btTransform toBt(const Pose& p) {
  return btTransform(bt(p.q), bt(p.p));
}

inline Pose bodyFrame(const Transform& t) {
  WorldPose w = worldPose(t);
  return {w.p, w.q};
}

// The relative pose of `child` in `frame`.
inline Pose relative(const Pose& frame, const Pose& child) {
  Quaternion inv = Quaternion::Inverse(frame.q);
  return {inv * (child.p - frame.p), (inv * child.q).normalized()};
}

inline Pose compose(const Pose& frame, const Pose& local) {
  return {frame.p + frame.q * local.p, (frame.q * local.q).normalized()};
}

// Our drag takes drag x dt of the speed each step; Bullet damps by (1 - d)^dt.
inline float bulletDamping(float drag, float dt) {
  if (drag <= 0 || dt <= 0) return 0;
  float keep = 1.0f - drag * dt;
  if (keep <= 0) return 1.0f;
  return 1.0f - std::pow(keep, 1.0f / dt);
}

inline float invMassAlong(const btRigidBody* b, const btVector3& rel, const btVector3& dir) {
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

// Casts a ray through the world into the callback, as btCollisionWorld::rayTest does: boxes and spheres,
// alone or as a body's parts, are met exactly; any other shape goes to Bullet's own test.
void castRay(btCollisionWorld& world, const btVector3& from, const btVector3& to, RayCallback& ray);
// The exact tests: where along from..to the ray enters the shape placed at t, and the world normal there.
bool rayBox(const btBoxShape& box, const btTransform& t, const btVector3& from, const btVector3& to,
            btScalar& fraction, btVector3& normal);
bool raySphere(const btSphereShape& sphere, const btTransform& t, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal);
// Bullet clamps the motion of a fast body only when its shape is convex, and every body here is a compound:
// after Bullet moves the bodies, each one that moved further than its CCD motion threshold sweeps its solid
// parts along the move and is put back where the first one meets something, just inside it, so the next
// step's contacts stop it there instead of letting it pass a wall thinner than its step.
class SweptWorld : public btDiscreteDynamicsWorld {
 public:
  SweptWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
             btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    starts_.reserve(16);
  }

 protected:
  void integrateTransforms(btScalar timeStep) override;

 private:
  struct Start {
    btRigidBody* body;
    btTransform from;
  };
  std::vector<Start> starts_;  // kept for its room
};

}  // namespace physics_detail

using namespace physics_detail;

// Small members used from several files are defined here; the inline ones are used only in their own file.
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

  // Bullet's default pools of 4096 contact manifolds and collision algorithms are 4.4 MB, all written at
  // start; a level keeps far fewer alive, and past the pools Bullet allocates each on its own.
  static btDefaultCollisionConstructionInfo pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  btDefaultCollisionConfiguration config{pools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  SweptWorld world{&dispatcher, &broadphase, &solver, &config};
  Filter filter;

  std::vector<std::unique_ptr<ColliderEntry>> colliders;
  std::vector<std::unique_ptr<BodyEntry>> bodies;
  std::vector<std::unique_ptr<WheelEntry>> wheels;
  std::unordered_map<const Collider*, ColliderEntry*> colliderOf;
  // Entries and map nodes of removed colliders, for the next ones added.
  std::vector<std::unique_ptr<ColliderEntry>> spareEntries;
  std::vector<decltype(colliderOf)::node_type> spareNodes;
  std::unordered_map<const Rigidbody*, BodyEntry*> bodyOf;
  std::unordered_map<const WheelCollider*, WheelEntry*> wheelOf;
  uint64_t nextSerial = 1;
  // Counts every change that can move what a wheel stands on, other than the step itself and the moves
  // below.
  uint64_t revision = 1;
  // Boxes around solid things that moved since the wheels last cast (each around the thing before and after
  // the move); a wheel's cast still holds while its ray's box meets none of them. Emptied, starting a new
  // round, when the wheels cast after a step.
  std::vector<std::pair<btVector3, btVector3>> movedSinceCast;
  uint64_t castRound = 1;
  void noteMoved(const btVector3& lo, const btVector3& hi) {
    if (movedSinceCast.size() >= kMaxMovedBoxes) {
      // Many moves without a step in between: casting again is cheaper than looking through them.
      movedSinceCast.clear();
      ++revision;
      return;
    }
    movedSinceCast.emplace_back(lo, hi);
  }
  bool castStillHolds(const WheelEntry& w) const {
    if (w.castRevision != revision || w.castRound != castRound) return false;
    btVector3 lo = w.cast.from, hi = w.cast.from;
    lo.setMin(w.cast.to);
    hi.setMax(w.cast.to);
    for (const auto& [mlo, mhi] : movedSinceCast)
      if (TestAabbAgainstAabb2(lo, hi, mlo, mhi)) return false;
    return true;
  }
  static constexpr size_t kMaxMovedBoxes = 64;
  bool reassign = false;  // a body came or went: colliders and wheels look for their body again
  uint64_t triggerChangesSeen = UINT64_MAX;  // TriggerFlag::changes() when the flags were last compared
  std::vector<ColliderEntry*> unassigned;    // colliders added since, still to find their body
  std::vector<ColliderEntry*> assigning;     // assignNew's list of them, kept for its room
  // Colliders with their own object that are looked at each step: not on a body, not placed static ones.
  std::vector<ColliderEntry*> own;
  bool ownDirty = true;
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
  std::vector<decltype(pairs)::node_type> sparePairs;  // nodes of pairs that came apart, for new ones
  void addPair(const std::pair<uint64_t, uint64_t>& key, const PairState& state) {
    if (sparePairs.empty()) {
      pairs.emplace(key, state);
      return;
    }
    auto node = std::move(sparePairs.back());
    sparePairs.pop_back();
    node.key() = key;
    node.mapped() = state;
    pairs.insert(std::move(node));
  }
  decltype(pairs)::iterator endPair(decltype(pairs)::iterator it) {
    auto next = std::next(it);
    sparePairs.push_back(pairs.extract(it));
    return next;
  }

  Impl();
  ~Impl();
  // The engine of the world this belongs to, once the world is added to one.
  Engine* engine() const { return owner_ ? owner_->engine() : nullptr; }
  PhysicsWorld* owner_ = nullptr;

  // ---- membership ----

  inline Rigidbody* owningBody(GameObject* g) const;

  void removeOwnObject(ColliderEntry& c) {
    ++revision;
    ownDirty = true;
    if (c.inWorld) world.removeCollisionObject(c.object.get());
    c.inWorld = false;
    c.object.reset();
  }

  void detachCollider(ColliderEntry& c);
  void attachCollider(ColliderEntry& c, BodyEntry* body);
  void reassignAll();
  void assign(ColliderEntry& c);
  void assignNew();

  // ---- shapes ----

  // What the collider's shape is made from at its current scale; kind -1 when nothing.
  static ShapeKey keyFor(const ColliderEntry& c, const WorldPose& w);

  // Builds the shape for the collider at its current scale; false when it has nothing to build from.
  bool buildShape(ColliderEntry& c, const WorldPose& w);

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

  inline void applyMaterial(btCollisionObject* o, const Collider* c);

  // A static collider or a trigger: its own Bullet object, following its object's pose. A trigger on a body
  // keeps its place relative to the body's transform and moves with the simulated body.
  void syncOwnObject(ColliderEntry& c, bool mayWait = false);
  static bool stillPlaced(const ColliderEntry& c, bool* onlyMoved = nullptr);
  static bool sameShapeFields(const ColliderEntry& c);
  // Colliders that moved far from every body wait here; `bodyReach` holds each body's box grown by kNear
  // metres, worked out at each step.
  std::vector<ColliderEntry*> stale;
  std::vector<std::pair<btVector3, btVector3>> bodyReach;
  static constexpr float kNear = 8.0f;
  bool farFromBodies(const ColliderEntry& c) const;
  void syncStale();
  // Tells the broadphase again of where a collider is, so that it still counts as moving.
  void keepMoving(ColliderEntry& c) {
    btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    const btVector3 lo = proxy->m_aabbMin, hi = proxy->m_aabbMax;
    broadphase.setAabb(proxy, lo, hi, &dispatcher);
  }
  static void notePlaced(ColliderEntry& c);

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

  void placeBody(BodyEntry& b, const Pose& objectPose);
  std::vector<ColliderEntry*> builtSolids;  // rebuildBody's list of the solids it built, kept for its room

  // Rebuilds the compound from the solid colliders, the centre of mass and the mass properties.
  void rebuildBody(BodyEntry& b, const Pose& frame);
  inline BodyEntry* live(const Rigidbody* rb);

  // Kinematic bodies and cars never sleep. Bullet puts mass-0 bodies to sleep when they are added, so this
  // runs again after adding.
  inline void applyActivation(BodyEntry& b);
  void applyBodyFields(BodyEntry& b);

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

  void scan();
  void addCollider(Collider* c);
  void addBody(Rigidbody* rb);
  void addWheel(WheelCollider* w);

  // Brings Bullet in line with the components: membership, shapes, fields and poses written by game code.
  void flush(bool readPoses);
  inline void readBodyPose(BodyEntry& b);

  // A body whose transform game code (or a moving parent) changed since we wrote it moves by as much, keeping
  // its velocity. Both simulated poses move, so interpolation neither smears nor falls back by its lag.
  void followGame(BodyEntry& b);
  inline void writePose(BodyEntry& b, const Pose& p);
  inline void writeBack(float alpha, bool interpolate);
  inline void drawBody(BodyEntry& b, float alpha, bool interpolate);

  // ---- wheels ----

  // The wheel's mount in the body's frame, measured on the transforms (which move together).
  inline void wheelGeometry(WheelEntry& w, const Pose& frame);
  Contact castWheel(const BodyEntry& b, const WheelEntry& w);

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

  // One wheel's row in the grip solve of its body.
  struct WheelRow {
    WheelEntry* w;
    Contact c;
    btRigidBody* ground;
    btVector3 at, fwd, side;
    float grip = 0, drive = 0, longLimit = 0, latLimit = 0, lamLong = 0, lamLat = 0, load = 0;
  };
  std::vector<WheelRow> wheelRows;  // kept between steps, so a step takes nothing from the heap

  static inline btRigidBody* movingGround(const btCollisionObject* o);
  inline btVector3 wheelForward(const BodyEntry& b, const WheelEntry& w) const;
  void solveWheels(BodyEntry& b, float dt);
  static inline void push(btRigidBody* body, btRigidBody* ground, const btVector3& at,
                          const btVector3& impulse);

  // After the step: where each wheel stands, what it touches and how fast it turns.
  void updateWheel(BodyEntry& b, WheelEntry& w, float dt);

  // ---- contacts ----

  // One contact point of a touching pair; a step's points are sorted by pair, in the order Bullet gave them.
  struct TouchPoint {
    std::pair<uint64_t, uint64_t> key;  // the two colliders' serials, lower first
    ColliderEntry* a;
    ColliderEntry* b;
    bool trigger;
    uint32_t order;
    ContactPoint point;  // seen from a: the normal points from b to a
  };
  // The points of every pair touching after this step. Kept between steps, so that a step of resting
  // contacts takes nothing from the heap.
  std::vector<TouchPoint> touchPoints;
  void findTouching();
  bool touchingNow(const std::pair<uint64_t, uint64_t>& key) const;

  struct Event {
    enum Kind { Enter, Exit } kind;
    bool trigger;
    Ref<Collider> a, b;
    size_t firstPoint = 0, pointCount = 0;  // an enter's contact points, in the events' list of points
    Vector3 velocityA, velocityB;
  };
  // A step's events and their contact points, kept for their room; taken out while they are delivered.
  struct Events {
    std::vector<Event> list;
    std::vector<ContactPoint> points;
  };

  inline Vector3 velocityOf(const ColliderEntry* c) const;
  // The enters and exits of this step, in pair order, into `events` (emptied first).
  void contactEvents(Events& events);
  Events events;  // the last step's, kept for their room
  static void warmCollisionDelivery();
  template <class Fn>
  static void callComponents(GameObject* g, Handler handler, const Fn& fn);

  // The collider's object, then its body's object when that is another one.
  template <class Fn>
  static void toReceivers(Collider& self, Handler handler, const Fn& fn);
  static void deliver(const Event& e, const std::vector<ContactPoint>& points);

  // Pairs of a collider that leaves end now.
  void endPairsOf(ColliderEntry* c);
};

}  // namespace engine
