// The physics world: membership, the fixed step and its queries.
#include "platform/physics/physics_world_internal.h"

namespace engine {

// ---------------------------------------------------------------- Impl: the step

PhysicsWorld::Impl::Impl() {
  world.setGravity(bt(gravity));
  world.getPairCache()->setOverlapFilterCallback(&filter);
  // Bullet then refreshes only the boxes of active objects in a step, so code that moves an object
  // by hand must update its box too, as followGame does.
  world.setForceUpdateAllAabbs(false);
  movedSinceCast.reserve(kMaxMovedBoxes);
  // Room for a busy step's contacts from the start, so that the first collisions take nothing from the heap.
  touchPoints.reserve(64);
  events.list.reserve(16);
  events.points.reserve(64);
  sparePairs.reserve(64);
  // The trees' walk stacks, which Bullet sizes on their first overlap test, from the start.
  for (btDbvt& tree : broadphase.m_sets) tree.m_stkStack.reserve(256);
  // A map node can only be made by inserting, so 32 dummy pairs under distinct keys {0,0} to
  // {31,31} go in and are then extracted as spares. addPair overwrites both key and state before
  // using one.
  for (uint64_t i = 0; i < 32; ++i) pairs.emplace(std::pair<uint64_t, uint64_t>{i, i}, PairState{});
  while (!pairs.empty()) sparePairs.push_back(pairs.extract(pairs.begin()));
  warmCollisionDelivery();
}

// The entries are declared after the world and so are destroyed before it. Taking their objects
// out here keeps Bullet from holding pointers to freed ones.
PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies)
    if (b->body) world.removeRigidBody(b->body.get());
  for (auto& c : colliders)
    if (c->inWorld) world.removeCollisionObject(c->object.get());
}

// Picks up components that were already active before the first flush. The add calls ignore what
// they already know, so a component that registered itself gets no second entry.
void PhysicsWorld::Impl::scan() {
  scanned = true;
  Engine* e = engine();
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

void PhysicsWorld::Impl::addCollider(Collider* c) {
  if (colliderOf.count(c)) return;
  std::unique_ptr<ColliderEntry> e;
  if (spareEntries.empty()) {
    e = std::make_unique<ColliderEntry>();
  } else {
    e = std::move(spareEntries.back());
    spareEntries.pop_back();
  }
  e->collider = c;
  e->kind = kindOf(c);
  // A reused entry still gets a new serial. Pairs are keyed by serial and overlap results sorted
  // by it, so a recycled entry is never taken for the collider it held before.
  e->serial = nextSerial++;
  if (spareNodes.empty()) {
    colliderOf.emplace(c, e.get());
  } else {
    auto node = std::move(spareNodes.back());
    spareNodes.pop_back();
    // A node's key may be changed only while it is out of the map; putting the node back allocates
    // no new one.
    node.key() = c;
    node.mapped() = e.get();
    colliderOf.insert(std::move(node));
  }
  unassigned.push_back(e.get());
  ownDirty = true;
  colliders.push_back(std::move(e));
  // Room to keep every collider's entry and node at once, so a removal never takes the heap.
  if (spareEntries.capacity() < colliders.capacity()) spareEntries.reserve(colliders.capacity());
  if (spareNodes.capacity() < colliders.capacity()) spareNodes.reserve(colliders.capacity());
}

void PhysicsWorld::Impl::addBody(Rigidbody* rb) {
  if (bodyOf.count(rb)) return;
  auto e = std::make_unique<BodyEntry>();
  e->rb = rb;
  e->serial = nextSerial++;
  bodyOf[rb] = e.get();
  bodies.push_back(std::move(e));
  // Colliders and wheels already known may belong under the new body, so all of them look again at
  // the next flush, which also builds the Bullet body.
  reassign = true;
}

void PhysicsWorld::Impl::addWheel(WheelCollider* w) {
  if (wheelOf.count(w)) return;
  auto e = std::make_unique<WheelEntry>();
  e->wheel = w;
  e->serial = nextSerial++;
  wheelOf[w] = e.get();
  wheels.push_back(std::move(e));
  reassign = true;
}

// A step passes true and reads every field and pose. A query passes false: membership is settled
// and missing objects are built, but poses written by game code since the last step are left for
// the next one.
void PhysicsWorld::Impl::flush(bool readPoses) {
  if (!scanned) scan();
  // The flags are compared only when the global count has moved. A flipped flag changes whether
  // the collider is a solid or a trigger, hence the full reassignment.
  if (triggerChangesSeen != TriggerFlag::changes()) {
    triggerChangesSeen = TriggerFlag::changes();
    for (auto& c : colliders)
      if (c->trigger != c->collider->isTrigger) reassign = true;
  }
  if (reassign)
    reassignAll();
  else if (!unassigned.empty())
    assignNew();
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    Pose frame = bodyFrame(*b.rb->transform());
    if (!b.body || b.structureDirty) {
      rebuildBody(b, frame);
    } else if (readPoses) {
      BodySnapshot s = snapshot(b);
      // Mass, centre of mass and shape go into the compound and its inertia, so a change there
      // rebuilds the body; drag, gravity use or constraints are just applied again. The walk over
      // all solids comes last, after the cheap comparisons.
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
  // Done after the bodies have taken their poses and before the own objects are synced, because
  // those are tested against these boxes to see whether they may wait. A box from 0 to 1 on an
  // axis becomes -8 to 9.
  if (readPoses) {
    bodyReach.clear();
    for (auto& b : bodies) {
      if (!b->body) continue;
      btVector3 lo, hi;
      b->body->getAabb(lo, hi);
      btVector3 grow(kNear, kNear, kNear);
      bodyReach.emplace_back(lo - grow, hi + grow);
    }
    std::erase_if(stale, [](const ColliderEntry* c) { return !c->stale; });
  }
  if (ownDirty) {
    // Placed static (batched) colliders never move again: only the others are looked at each step.
    own.clear();
    for (auto& c : colliders)
      if (!c->body && !(c->inWorld && c->collider->gameObject()->isStatic)) own.push_back(c.get());
    stale.reserve(own.size());  // only these can wait
    ownDirty = false;
  }
  // In a step a far collider may be left waiting. In a query only objects not yet in the world are
  // handled, and those may not wait.
  for (ColliderEntry* c : own)
    if (!c->body && (readPoses || !c->inWorld)) syncOwnObject(*c, readPoses);
}

inline void PhysicsWorld::Impl::readBodyPose(BodyEntry& b) {
  Transform& t = *b.rb->transform();
  Pose now{t.position(), t.rotation()};
  if (b.applied.kinematic) {
    Pose target = b.hasMoveTarget ? b.moveTarget : now;
    if (!(target == b.sim)) ++revision;
    // Bullet's body origin is the centre of mass, not the transform's origin. With no rotation, a
    // target at (1, 0, 0) and a centre of (0, 0.5, 0) put the body at (1, 0.5, 0).
    b.body->setWorldTransform(toBt({target.p + target.q * b.com, target.q}));
    b.prevSim = b.sim;
    b.sim = target;
    return;
  }
  followGame(b);
}

void PhysicsWorld::Impl::followGame(BodyEntry& b) {
  Transform& t = *b.rb->transform();
  Pose now{t.position(), t.rotation()};
  // Exact comparison works because writePose stores what the transform returned, not what it was
  // given, so rounding through a parent doesn't count as a move.
  if (now == b.written) return;
  Quaternion turn = (now.q * Quaternion::Inverse(b.written.q)).normalized();
  auto moved = [&](const Pose& p) {
    return Pose{now.p + turn * (p.p - b.written.p), (turn * p.q).normalized()};
  };
  // Both poses keep their offset from the written one. If 2.0 was written, with previous 1.8 and
  // simulated 2.1, and game code sets 5.0, they become 4.8 and 5.1. This one is worked out before
  // placeBody and stored after it, so the pair stays intact.
  Pose previous = moved(b.prevSim);
  placeBody(b, moved(b.sim));
  b.prevSim = previous;
  b.written = now;
  // A sleeping body would otherwise hang at its new place without being simulated.
  b.body->activate(true);
  world.updateSingleAabb(b.body.get());
  ++revision;
}

inline void PhysicsWorld::Impl::writePose(BodyEntry& b, const Pose& p) {
  Transform& t = *b.rb->transform();
  t.SetPositionAndRotation(p.p, p.q);
  b.written = {t.position(), t.rotation()};
}

inline void PhysicsWorld::Impl::writeBack(float alpha, bool interpolate) {
  for (auto& bp : bodies) {
    BodyEntry& b = *bp;
    if (!b.body) continue;
    if (b.applied.kinematic) {
      // A move target lasts for one step. Without one the transform is itself the source of the
      // pose, so nothing is written.
      if (b.hasMoveTarget) writePose(b, b.moveTarget);
      b.hasMoveTarget = false;
      continue;
    }
    b.prevSim = b.sim;
    b.sim = objectPoseOf(b);
    drawBody(b, alpha, interpolate);
  }
}

// Alpha 0 shows the previous pose and 1 the newest: from 1 to 2 at alpha 0.25 gives 1.25. Without
// interpolation the newest is written as it is.
inline void PhysicsWorld::Impl::drawBody(BodyEntry& b, float alpha, bool interpolate) {
  if (b.applied.kinematic) return;
  if (interpolate && b.rb->interpolation == RigidbodyInterpolation::Interpolate)
    writePose(b, {Vector3::LerpUnclamped(b.prevSim.p, b.sim.p, alpha),
                  Quaternion::Slerp(b.prevSim.q, b.sim.q, alpha)});
  else
    writePose(b, b.sim);
}

// ---------------------------------------------------------------- PhysicsWorld

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {
  impl_->owner_ = this;
}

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
  // Bullet keeps a gravity on each body, so the bodies already built have their fields applied
  // again.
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
  // With a fixed step of 0.02 and 0.005 left over, alpha is 0.25.
  float alpha = static_cast<float>(std::clamp(remaining / e->fixedDeltaTime, 0.0, 1.0));
  for (auto& b : impl_->bodies) {
    if (!b->body || b->applied.kinematic || b->rb->interpolation != RigidbodyInterpolation::Interpolate)
      continue;
    // Must come before drawing, which overwrites the transform and would lose a move made by game
    // code since the last write.
    impl_->followGame(*b);
    impl_->drawBody(*b, alpha, true);
  }
}

void PhysicsWorld::fixedStep(float dt) {
  Impl& m = *impl_;
  m.flush(true);
  for (auto& b : m.bodies)
    if (b->body && !b->wheels.empty()) m.solveWheels(*b, dt);
  // With 0 substeps Bullet advances by exactly dt, instead of cutting time into its own fixed
  // steps and carrying over the rest.
  m.world.stepSimulation(dt, 0);
  ++m.steps;

  Engine* e = engine();
  double remaining = e ? e->time() - e->fixedTime() : 0.0;
  // Uses the same tolerance as beginFrame, so both agree on whether another step is due. With dt
  // 0.02, 0.025 left means one more step and plain poses now; 0.005 left means this step blends.
  bool last = remaining + 1e-7 < dt;
  m.writeBack(static_cast<float>(std::clamp(remaining / dt, 0.0, 1.0)), last);
  // Every wheel casts again now; moves from here on count against these casts.
  m.movedSinceCast.clear();
  // Raised before the wheels cast, so that casts of earlier rounds no longer match in
  // castStillHolds.
  ++m.castRound;
  for (auto& b : m.bodies) {
    if (!b->body) continue;
    for (WheelEntry* w : b->wheels) m.updateWheel(*b, *w, dt);
    for (ColliderEntry* t : b->triggers) m.syncOwnObject(*t);
  }
  // Taken out while delivering: a callback may step this world again.
  Impl::Events events = std::move(m.events);
  // The whole list is made before the first callback runs, so what a callback changes doesn't
  // alter this step's events.
  m.contactEvents(events);
  for (auto& ev : events.list) Impl::deliver(ev, events.points);
  events.list.clear();
  events.points.clear();
  m.events = std::move(events);
}

bool PhysicsWorld::raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit,
                           int layerMask, bool hitTriggers) {
  Impl& m = *impl_;
  m.flush(false);
  // Colliders left waiting far from the bodies may still lie in the query's way, so they are
  // placed first.
  m.syncStale();
  Vector3 dir = direction.normalized();
  if (dir == Vector3::zero() || maxDistance <= 0) return false;
  // Keeps the end point finite when the caller passes an infinite distance.
  float length = std::min(maxDistance, 1e6f);
  btVector3 from = bt(origin), to = bt(origin + dir * length);
  RayCallback ray(from, to);
  ray.hitTriggers = hitTriggers;
  // The layer is checked for each hit part, since one body's colliders can sit on different
  // layers. A refused hit leaves the closest fraction alone, so the ray goes on to what lies
  // behind. Layer 3 needs bit 8 in the mask.
  ray.accept = [&m, layerMask](const btCollisionObject* o, int child) {
    ColliderEntry* c = m.colliderAt(o, child);
    return c && (layerMask & (1 << c->collider->gameObject()->layer)) != 0;
  };
  castRay(m.world, from, to, ray);
  if (!ray.hasHit()) return false;
  if (hit) {
    ColliderEntry* c = m.colliderAt(ray.m_collisionObject, ray.childIndex);
    hit->collider = c ? c->collider : nullptr;
    hit->point = toVec(ray.m_hitPointWorld);
    hit->normal = toVec(ray.m_hitNormalWorld.normalized());
    // The fraction is of the capped length: 0.25 of 40 gives 10.
    hit->distance = ray.m_closestHitFraction * length;
  }
  return true;
}

std::vector<Collider*> PhysicsWorld::overlapSphere(Vector3 center, float radius, int layerMask,
                                                   bool hitTriggers) {
  Impl& m = *impl_;
  m.flush(false);
  m.syncStale();
  btSphereShape sphere(std::max(radius, kMinShapeExtent));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(center)));
  struct Callback : btCollisionWorld::ContactResultCallback {
    Impl* m;
    const btCollisionObject* probe;
    // Keyed by serial, so a collider touched at several points is listed once and the result comes
    // in the order colliders joined.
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
      // Bullet also reports points that are near but still apart; their distance is positive.
      if (cp.getDistance() > 0) return 0;
      // The probe can be on either side, and the part index must come from the same side as the
      // other object.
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
  // The entry and its map node are kept for the next collider added: colliders of timed props come and go.
  m.spareNodes.push_back(m.colliderOf.extract(it));
  // These lists hold bare pointers, and the entry will soon stand for another collider, so it must
  // leave all of them.
  std::erase(m.unassigned, e);
  std::erase(m.stale, e);
  std::erase(m.own, e);
  auto entry = std::find_if(m.colliders.begin(), m.colliders.end(),
                            [e](const std::unique_ptr<ColliderEntry>& p) { return p.get() == e; });
  if (entry == m.colliders.end()) return;
  std::unique_ptr<ColliderEntry> spare = std::move(*entry);
  m.colliders.erase(entry);
  // Goes first because the assignment below replaces members in declaration order, which would
  // free the shape while the object still points to it.
  spare->object.reset();
  *spare = ColliderEntry{};
  m.spareEntries.push_back(std::move(spare));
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
  // Cleared so that removing such a wheel later doesn't reach into the freed body entry.
  for (auto& w : m.wheels)
    if (w->body == b) w->body = nullptr;
  m.bodyOf.erase(rb);
  std::erase_if(m.bodies, [b](const std::unique_ptr<BodyEntry>& p) { return p.get() == b; });
  // The colliders and wheels let go here look for another body at the next flush.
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
  // The body's list holds a bare pointer that each step follows, so it goes before the entry is
  // freed.
  if (e->body) std::erase(e->body->wheels, e);
  m.wheelOf.erase(w);
  std::erase_if(m.wheels, [e](const std::unique_ptr<WheelEntry>& p) { return p.get() == e; });
}

}  // namespace engine
