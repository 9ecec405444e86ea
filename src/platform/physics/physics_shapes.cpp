// Collider shapes at their current scale, and the own objects of static colliders and triggers.
#include "platform/physics/physics_world_internal.h"

#include "platform/render/primitive_mesh.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"

namespace engine {

ShapeKey PhysicsWorld::Impl::keyFor(const ColliderEntry& c, const WorldPose& w) {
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

bool PhysicsWorld::Impl::buildShape(ColliderEntry& c, const WorldPose& w) {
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

inline void PhysicsWorld::Impl::applyMaterial(btCollisionObject* o, const Collider* c) {
  // Bullet multiplies the two sides' values; square roots make that their geometric mean.
  o->setFriction(std::sqrt(std::max(0.0f, c->friction)));
  o->setRestitution(std::sqrt(std::clamp(c->bounciness, 0.0f, 1.0f)));
}

namespace {
// The mesh a mesh collider's shape is made from: its object's MeshFilter's.
const std::string* filterMesh(const Collider* c) {
  auto* filter = c->gameObject()->GetComponent<MeshFilter>();
  return filter ? &filter->mesh : nullptr;
}
}  // namespace

bool PhysicsWorld::Impl::stillPlaced(const ColliderEntry& c, bool* onlyMoved) {
  const ColliderEntry::Placed& p = c.placed;
  const Collider* k = c.collider;
  if (onlyMoved) *onlyMoved = false;
  if (!p.valid || p.trigger != c.trigger || p.friction != k->friction || p.bounciness != k->bounciness)
    return false;
  c.seenStamp = k->transform()->worldPoseStamp();
  bool same = p.poseStamp == c.seenStamp;
  // A trigger on a body also follows the simulated body.
  if (c.body && (!c.body->body || !(c.body->body->getWorldTransform() == p.bodyPose))) same = false;
  if (!sameShapeFields(c)) return false;
  if (onlyMoved) *onlyMoved = !same;
  return same;
}

bool PhysicsWorld::Impl::sameShapeFields(const ColliderEntry& c) {
  const ColliderEntry::Placed& p = c.placed;
  const Collider* k = c.collider;
  switch (c.kind) {
    case ShapeKind::Box: {
      auto* b = static_cast<const BoxCollider*>(k);
      return p.center == b->center && p.size == b->size;
    }
    case ShapeKind::Sphere: {
      auto* b = static_cast<const SphereCollider*>(k);
      return p.center == b->center && p.radius == b->radius;
    }
    case ShapeKind::Capsule: {
      auto* b = static_cast<const CapsuleCollider*>(k);
      return p.center == b->center && p.radius == b->radius && p.height == b->height &&
             p.direction == b->direction;
    }
    case ShapeKind::Mesh: {
      const std::string* mesh = filterMesh(k);
      return p.convex == static_cast<const MeshCollider*>(k)->convex && p.mesh == (mesh ? *mesh : "");
    }
    case ShapeKind::None:
      break;
  }
  return false;
}

void PhysicsWorld::Impl::notePlaced(ColliderEntry& c) {
  ColliderEntry::Placed& p = c.placed;
  const Collider* k = c.collider;
  p.valid = true;
  p.trigger = c.trigger;
  p.friction = k->friction;
  p.bounciness = k->bounciness;
  p.poseStamp = k->transform()->worldPoseStamp();
  if (c.body && c.body->body) p.bodyPose = c.body->body->getWorldTransform();
  // How far the placed shape reaches from its transform's origin, in any direction.
  p.scale = k->transform()->lossyScale();
  p.reach = 0;
  if (c.object && c.object->getBroadphaseHandle()) {
    const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
    btVector3 o = bt(k->transform()->position());
    btVector3 far = (proxy->m_aabbMax - o).absolute();
    far.setMax((proxy->m_aabbMin - o).absolute());
    p.reach = far.length();
  }
  switch (c.kind) {
    case ShapeKind::Box:
      p.center = static_cast<const BoxCollider*>(k)->center;
      p.size = static_cast<const BoxCollider*>(k)->size;
      break;
    case ShapeKind::Sphere:
      p.center = static_cast<const SphereCollider*>(k)->center;
      p.radius = static_cast<const SphereCollider*>(k)->radius;
      break;
    case ShapeKind::Capsule: {
      auto* b = static_cast<const CapsuleCollider*>(k);
      p.center = b->center;
      p.radius = b->radius;
      p.height = b->height;
      p.direction = b->direction;
      break;
    }
    case ShapeKind::Mesh: {
      const std::string* mesh = filterMesh(k);
      p.convex = static_cast<const MeshCollider*>(k)->convex;
      p.mesh = mesh ? *mesh : "";
      break;
    }
    case ShapeKind::None:
      p.valid = false;
      break;
  }
}

bool PhysicsWorld::Impl::farFromBodies(const ColliderEntry& c) const {
  const ColliderEntry::Placed& p = c.placed;
  if (p.reach <= 0) return false;
  // Where its transform is, worked out again only when it moved since.
  if (c.originStamp != c.seenStamp) {
    const Transform& t = *c.collider->transform();
    c.originStamp = c.seenStamp;
    c.origin = bt(t.position());
    c.sameScale = t.lossyScale() == p.scale;
  }
  if (!c.sameScale) return false;
  const btBroadphaseProxy* proxy = c.object->getBroadphaseHandle();
  const btVector3& o = c.origin;
  for (const auto& [lo, hi] : bodyReach) {
    // Where it is in the world now, and where it can be after the move: within its reach of its origin.
    if (TestAabbAgainstAabb2(proxy->m_aabbMin, proxy->m_aabbMax, lo, hi)) return false;
    btVector3 nearest = o;
    nearest.setMax(lo);
    nearest.setMin(hi);
    if ((nearest - o).length2() <= p.reach * p.reach) return false;
  }
  return true;
}

void PhysicsWorld::Impl::syncStale() {
  for (ColliderEntry* c : stale)
    if (c->stale) {
      syncOwnObject(*c, false);
      c->placedByQuery = c->inWorld;
    }
  stale.clear();
}

void PhysicsWorld::Impl::syncOwnObject(ColliderEntry& c, bool mayWait) {
  // Static (batched) geometry is placed once: its drawing is merged and does not move either.
  if (c.inWorld && !c.body && c.collider->gameObject()->isStatic) return;
  // Nothing it is placed from has changed since it was placed.
  bool onlyMoved = false;
  if (c.inWorld && stillPlaced(c, &onlyMoved)) return;
  // A solid or trigger without a body that only moved, far from every body, can meet nothing: it is placed
  // when a body comes near or the world is queried.
  if (mayWait && onlyMoved && !c.body && farFromBodies(c)) {
    if (!c.stale) stale.push_back(&c);
    c.stale = true;
    // Bullet's broadphase takes a proxy it has not heard of for two steps for one at rest and moves it into
    // its tree of fixed ones, to move it back, a node allocated each way, when it is heard of again. One that
    // moves all the time, placed by a query (a driver's rays) ahead of every other step and waiting in the
    // steps between, would go back and forth: those are told of their old place again.
    if (c.placedByQuery) keepMoving(c);
    c.placedByQuery = false;
    return;
  }
  c.stale = false;
  c.placed.valid = false;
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
    // Wheels do not stand on triggers; a solid that only moves keeps the casts its boxes do not meet.
    if (!c.inWorld) {
      ++revision;
    } else if (!c.trigger) {
      btVector3 lo, hi;
      c.shape->getAabb(toBt(c.world), lo, hi);
      btVector3 nlo, nhi;
      c.shape->getAabb(toBt(frame), nlo, nhi);
      lo.setMin(nlo);
      hi.setMax(nhi);
      noteMoved(lo, hi);
    }
    c.world = frame;
    c.object->setWorldTransform(toBt(frame));
    c.object->setInterpolationWorldTransform(toBt(frame));
  }
  if (!c.inWorld) {
    // Static things rest until moved; triggers on bodies are checked every step.
    c.object->forceActivationState(c.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    world.addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    c.inWorld = true;
    if (!c.body && c.collider->gameObject()->isStatic) ownDirty = true;
  } else if (moved) {
    world.updateSingleAabb(c.object.get());
  }
  notePlaced(c);
}

}  // namespace engine
