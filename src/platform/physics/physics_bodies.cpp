// Bodies: which body owns each collider, the compound and mass of each body, and the body calls.
#include "platform/physics/physics_world_internal.h"

namespace engine {

// ---------------------------------------------------------------- Impl: bodies

inline Rigidbody* PhysicsWorld::Impl::owningBody(GameObject* g) const {
  // The search starts at the object itself and goes up. A Rigidbody with no entry in bodyOf is
  // passed over, so the collider falls to the next registered body above it, or counts as static
  // when there is none.
  for (; g; g = g->parent())
    for (auto& comp : g->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && bodyOf.count(rb)) return rb;
  return nullptr;
}

// Takes the collider out of everything that refers to its shape before the shape is freed. The
// compound and the body's lists hold plain pointers, so resetting c.shape first would leave them
// dangling.
void PhysicsWorld::Impl::detachCollider(ColliderEntry& c) {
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

void PhysicsWorld::Impl::attachCollider(ColliderEntry& c, BodyEntry* body) {
  c.body = body;
  ownDirty = true;
  // This copy is what assign compares with the collider's flag, so that a later flip of isTrigger
  // moves the collider to the other list.
  c.trigger = c.collider->isTrigger;
  if (body) {
    (c.trigger ? body->triggers : body->solids).push_back(&c);
    // Keep component order stable whatever the order of enabling.
    auto bySerial = [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; };
    // The order has visible effects: rebuildBody adds the child shapes in this order and takes
    // friction and bounciness from the first solid.
    std::sort(body->solids.begin(), body->solids.end(), bySerial);
    std::sort(body->triggers.begin(), body->triggers.end(), bySerial);
    body->structureDirty = true;
  }
}

void PhysicsWorld::Impl::assign(ColliderEntry& c) {
  Rigidbody* rb = owningBody(c.collider->gameObject());
  BodyEntry* want = rb ? bodyOf.at(rb) : nullptr;
  // Nothing is touched when owner and trigger flag are unchanged, so a full pass does not mark
  // every body dirty. The assigned flag is needed because a new collider and a static one both
  // have a null body; without it a new static collider would look finished.
  if (c.assigned && want == c.body && c.trigger == c.collider->isTrigger) return;
  detachCollider(c);
  attachCollider(c, want);
  c.assigned = true;
}

void PhysicsWorld::Impl::assignNew() {
  // Taken in the order they came, as a full pass would. The two lists trade places and keep their room.
  std::vector<ColliderEntry*>& fresh = assigning;
  fresh.clear();
  // The swap leaves unassigned empty, which is also the condition live() tests before it decides
  // to flush.
  fresh.swap(unassigned);
  std::sort(fresh.begin(), fresh.end(),
            [](const ColliderEntry* x, const ColliderEntry* y) { return x->serial < y->serial; });
  for (ColliderEntry* c : fresh) assign(*c);
  fresh.clear();
}

void PhysicsWorld::Impl::reassignAll() {
  reassign = false;
  // The list that trades places with it gets as much room: the scene's first pass held every collider.
  assigning.reserve(unassigned.capacity());
  // The loop below runs over the whole collider list, so the queue of new ones has nothing to add.
  unassigned.clear();
  for (auto& c : colliders) assign(*c);
  for (auto& w : wheels) {
    Rigidbody* rb = owningBody(w->wheel->gameObject());
    BodyEntry* want = rb ? bodyOf.at(rb) : nullptr;
    // A wheel changes lists only when its owner really changed, so no wheel is entered twice. The
    // list is sorted by serial again after each addition.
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

// Bullet puts a body's origin at its centre of mass, so the object's pose is shifted by the
// rotated com. An unrotated object at (0, 1, 0) with com (0, -0.5, 0) gives a Bullet body at (0,
// 0.5, 0). The interpolation transform and both stored poses are set too, so that no trace of the
// old place remains as motion.
void PhysicsWorld::Impl::placeBody(BodyEntry& b, const Pose& objectPose) {
  btTransform t(bt(objectPose.q), bt(objectPose.p + objectPose.q * b.com));
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.sim = b.prevSim = objectPose;
}

// Builds the compound again from the solids, then mass, fields, pose and velocities. The colliders
// are expressed relative to frame. The btRigidBody itself is kept unless it is new or its
// kinematic state flips.
void PhysicsWorld::Impl::rebuildBody(BodyEntry& b, const Pose& frame) {
  ++revision;
  Rigidbody* rb = b.rb;
  bool fresh = !b.body;
  Vector3 velocity, angular;
  // Read now because the body may be replaced further down; a dynamic body gets these values back
  // near the end.
  if (!fresh) {
    velocity = toVec(b.body->getLinearVelocity());
    angular = toVec(b.body->getAngularVelocity());
  }
  // The false switches off the compound's own bounding box tree. The exact ray tests accept only
  // compounds without one.
  if (!b.compound) b.compound = std::make_unique<btCompoundShape>(false);
  while (b.compound->getNumChildShapes() > 0)
    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);

  std::vector<ColliderEntry*>& built = builtSolids;  // becomes the body's list; its old one keeps the room
  built.clear();
  Vector3 weighted;
  float volume = 0;
  for (ColliderEntry* c : b.solids) {
    WorldPose w = worldPose(*c->collider->transform());
    // A collider whose shape cannot be built gets no child shape and no share in the centre of
    // mass.
    if (!buildShape(*c, w)) continue;
    c->local = relative(frame, shapeFrame(*c, w));
    built.push_back(c);
    weighted += c->local.p * c->volume;
    volume += c->volume;
  }
  b.solids.swap(built);
  // The automatic centre is the average position weighted by volume: volume 1 at x = 0 and volume
  // 3 at x = 2 give 6 / 4 = 1.5. With no volume at all it falls back to the object's origin
  // instead of dividing by zero.
  b.com = rb->automaticCenterOfMass ? (volume > 0 ? weighted / volume : Vector3()) : rb->centerOfMass;
  // A second loop, because the children are placed relative to the centre of mass, known only
  // after all volumes are summed. In the example above they land at x = -1.5 and x = 0.5.
  for (ColliderEntry* c : b.solids)
    b.compound->addChildShape(toBt({c->local.p - b.com, c->local.q}), c->shape.get());
  // Bullet needs some shape for bounds and inertia, so a body without solids gets a small sphere.
  // The no-contact-response flag set at the end keeps that sphere from pushing anything.
  if (b.solids.empty()) {
    if (!b.placeholder) b.placeholder = std::make_unique<btSphereShape>(0.05f);
    b.compound->addChildShape(btTransform::getIdentity(), b.placeholder.get());
  }

  BodySnapshot s = snapshot(b);
  // Must be compared before b.applied is overwritten with the new snapshot below.
  bool kinematicChanged = !fresh && s.kinematic != b.applied.kinematic;
  // Bullet treats mass 0 as immovable. The lower limit keeps a dynamic body with a mass of zero or
  // less from turning into that.
  float mass = s.kinematic ? 0.0f : std::max(s.mass, 1e-4f);
  btVector3 inertia(0, 0, 0);
  if (!s.kinematic) b.compound->calculateLocalInertia(mass, inertia);

  if (fresh || kinematicChanged) {
    // The world holds a plain pointer to the body, so it has to leave the world before the
    // assignment below destroys it.
    if (b.body) world.removeRigidBody(b.body.get());
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, b.compound.get(), inertia);
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserIndex(kBodyObject);
    b.body->setUserPointer(&b);
  } else {
    b.body->setCollisionShape(b.compound.get());
    b.body->setMassProps(mass, inertia);
    // setMassProps stores only the inertia in the body's own frame; this call derives the world
    // one from it.
    b.body->updateInertiaTensor();
  }
  b.applied = s;
  applyBodyFields(b);
  Transform& t = *rb->transform();
  // b.written is the pose last known on the transform, so a difference means game code moved the
  // object. Otherwise the simulated pose is kept, since the transform may show an interpolated
  // one.
  bool movedByGame = !(Pose{t.position(), t.rotation()} == b.written);
  Pose place = fresh || movedByGame ? frame : b.sim;
  placeBody(b, place);
  if (fresh || movedByGame) b.written = {t.position(), t.rotation()};
  if (fresh || kinematicChanged) {
    // The filters are given explicitly because Bullet's default puts kinematic bodies in the
    // static group, which does not pair with static objects.
    world.addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    applyActivation(b);
  } else {
    world.updateSingleAabb(b.body.get());
  }
  if (!fresh && !s.kinematic) {
    b.body->setLinearVelocity(bt(velocity));
    b.body->setAngularVelocity(bt(angular));
  }
  // Velocities set while there was no simulated body come last, so they win over the restored
  // ones. The angular one was stored in degrees.
  if (b.hasPendingVelocity) b.body->setLinearVelocity(bt(b.pendingVelocity));
  if (b.hasPendingAngular) b.body->setAngularVelocity(bt(b.pendingAngular * Mathf::Deg2Rad));
  b.hasPendingVelocity = b.hasPendingAngular = false;
  if (!b.solids.empty()) {
    // Bullet by default multiplies the values of the two bodies, so storing square roots yields
    // the geometric mean: 0.36 against 0.64 becomes 0.6 x 0.8 = 0.48. A body has a single value,
    // taken from its first solid.
    b.body->setFriction(std::sqrt(std::max(0.0f, b.solids.front()->collider->friction)));
    b.body->setRestitution(std::sqrt(std::clamp(b.solids.front()->collider->bounciness, 0.0f, 1.0f)));
  }
  b.body->setCollisionFlags((b.body->getCollisionFlags() & ~btCollisionObject::CF_NO_CONTACT_RESPONSE) |
                            (b.solids.empty() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  b.structureDirty = false;
}

// Gives the entry only if it has a simulated body, after flushing pending structure changes so
// that callers act on the current shape and mass. Null means the Rigidbody is not registered or
// the flush built no body for it.
inline BodyEntry* PhysicsWorld::Impl::live(const Rigidbody* rb) {
  auto it = bodyOf.find(rb);
  if (it == bodyOf.end()) return nullptr;
  if (!it->second->body || it->second->structureDirty || reassign || !unassigned.empty()) flush(false);
  return it->second->body ? it->second : nullptr;
}

inline void PhysicsWorld::Impl::applyActivation(BodyEntry& b) {
  btRigidBody* body = b.body.get();
  // Kinematic and wheeled bodies are kept from sleeping. The force variant is needed because
  // setActivationState does not leave DISABLE_DEACTIVATION; a body that loses both properties
  // could otherwise not sleep again.
  if (b.applied.kinematic || b.applied.hasWheels)
    body->forceActivationState(DISABLE_DEACTIVATION);
  else if (body->getActivationState() == DISABLE_DEACTIVATION ||
           body->getActivationState() == ISLAND_SLEEPING)
    body->forceActivationState(ACTIVE_TAG);
}

void PhysicsWorld::Impl::applyBodyFields(BodyEntry& b) {
  const BodySnapshot& s = b.applied;
  btRigidBody* body = b.body.get();
  float dt = engine() ? engine()->fixedDeltaTime : 0.02f;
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
  // A body whose step is longer than the thinnest walls sweeps its move (SweptWorld) so that it does not pass
  // through them; a body without solid parts is a sphere, which Bullet sweeps as one inside its extent.
  btVector3 lo, hi;
  b.compound->getAabb(btTransform::getIdentity(), lo, hi);
  btVector3 ext = hi - lo;
  float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
  body->setCcdMotionThreshold(s.kinematic ? 0 : std::min(smallest * 0.5f, kThinWall));
  body->setCcdSweptSphereRadius(smallest * 0.4f);
}

// ---------------------------------------------------------------- PhysicsWorld: bodies

// ---- bodies ----

bool PhysicsWorld::bodyState(const Rigidbody* rb, BodyState& out) {
  BodyEntry* b = impl_->live(rb);
  // On failure out is left as it was, so the caller must supply its own defaults.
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

// Acts at once on a simulated body; otherwise the value waits in the entry until rebuildBody
// creates one. A Rigidbody without an entry ignores the call.
void PhysicsWorld::setVelocity(Rigidbody* rb, Vector3 v) {
  if (BodyEntry* b = impl_->live(rb)) {
    b->body->setLinearVelocity(bt(v));
    // A sleeping body is not moved by the step, so it has to be woken for the new velocity to
    // show.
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

void PhysicsWorld::movePosition(Rigidbody* rb, Vector3 position) {
  BodyEntry* b = impl_->live(rb);
  if (!b) return;
  if (!b->applied.kinematic) {
    // A body that is not kinematic is simply placed there through its transform, without a move
    // target.
    b->rb->transform()->setPosition(position);
    return;
  }
  // The target starts from the current pose, so moving only the position keeps the rotation. A
  // second call before the target is used changes just its own half.
  if (!b->hasMoveTarget) b->moveTarget = {b->rb->transform()->position(), b->rb->transform()->rotation()};
  b->moveTarget.p = position;
  b->hasMoveTarget = true;
}

void PhysicsWorld::wakeUp(Rigidbody* rb) {
  if (BodyEntry* b = impl_->live(rb)) b->body->activate(true);
}

// ---------------------------------------------------------------- continuous collision

namespace physics_detail {

namespace {

// How far a swept body is let into what it met, so that the next step finds the contact.
constexpr btScalar kSweepInside = 0.02f;
// Deeper than this at the start of a step, an overlap is left to the contacts.
constexpr btScalar kSweepStartOverlap = 0.1f;

struct Box {
  btVector3 center, half;
  btMatrix3x3 axes;  // columns
};

Box boxAt(const btBoxShape& shape, const btTransform& t) {
  return {t.getOrigin(), shape.getHalfExtentsWithMargin(), t.getBasis()};
}

// When box a, moving by `motion` without turning, first meets the resting box b, as a fraction of the move,
// and the normal of b's side there (towards a): the separating axes each give the span of the move during
// which the two overlap along them, and the move meets b where the last of those spans begins. Boxes that
// already overlap a little at the start met before it (a negative fraction), on the side they overlap least:
// a body the last contact turned rather than stopped. False when they never meet on the way.
bool sweepBoxes(const Box& a, const Box& b, const btVector3& motion, btScalar& fraction, btVector3& normal) {
  btVector3 axes[15];
  int n = 0;
  for (int i = 0; i < 3; ++i) axes[n++] = a.axes.getColumn(i);
  for (int i = 0; i < 3; ++i) axes[n++] = b.axes.getColumn(i);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      btVector3 c = a.axes.getColumn(i).cross(b.axes.getColumn(j));
      if (c.length2() > 1e-6f) axes[n++] = c.normalized();
    }
  const btVector3 between = b.center - a.center;
  btScalar enter = -SIMD_INFINITY, leave = SIMD_INFINITY, least = SIMD_INFINITY;
  btVector3 enterAxis(0, 0, 0), leastAxis(0, 0, 0);
  for (int k = 0; k < n; ++k) {
    const btVector3& l = axes[k];
    btScalar r = 0;
    for (int i = 0; i < 3; ++i)
      r += a.half[i] * btFabs(a.axes.getColumn(i).dot(l)) + b.half[i] * btFabs(b.axes.getColumn(i).dot(l));
    const btScalar gap = between.dot(l), v = motion.dot(l);
    if (r - btFabs(gap) < least) {
      least = r - btFabs(gap);
      leastAxis = gap > 0 ? -l : l;
    }
    if (btFabs(v) < 1e-7f) {
      if (btFabs(gap) > r) return false;
      continue;
    }
    btScalar t0 = (gap - r) / v, t1 = (gap + r) / v;
    if (t0 > t1) std::swap(t0, t1);
    if (t0 > enter) {
      enter = t0;
      enterAxis = v > 0 ? -l : l;
    }
    leave = std::min(leave, t1);
    if (enter > leave || enter > 1 || leave < 0) return false;
  }
  if (enter < 0) {
    const btScalar into = -motion.dot(leastAxis);
    if (least > kSweepStartOverlap || into <= 0) return false;
    fraction = -least / into;
    normal = leastAxis;
    return true;
  }
  fraction = enter;
  normal = enterAxis;
  return true;
}

// The first solid thing a part meets on its way that the move goes into (not one it slides along or leaves).
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
  SweepCallback(const btVector3& motion, btScalar allowed)
      : ClosestConvexResultCallback(btVector3(0, 0, 0), motion), motion(motion), allowed(allowed) {}
  btVector3 motion;
  btScalar allowed;

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace
                      ? r.m_hitNormalLocal
                      : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(motion) >= -allowed) return 1;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  // A hit found by the exact box test.
  void offer(const btCollisionObject* o, btScalar fraction, const btVector3& normal) {
    if (fraction >= m_closestHitFraction || normal.dot(motion) >= -allowed) return;
    m_closestHitFraction = fraction;
    m_hitCollisionObject = o;
    m_hitNormalWorld = normal;
  }
};

// Sweeps one part of a body through everything solid its path's box touches.
struct PartSweep : btBroadphaseAabbCallback {
  const btCollisionObject* me;
  const btConvexShape* part;
  btTransform from, to;
  SweepCallback& hit;

  PartSweep(const btCollisionObject* me, const btConvexShape* part, const btTransform& from,
            const btTransform& to, SweepCallback& hit)
      : me(me), part(part), from(from), to(to), hit(hit) {}

  bool process(const btBroadphaseProxy* proxy) override {
    auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (o == me || !o->hasContactResponse()) return true;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->isCompound()) {
      auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int c = 0; c < compound->getNumChildShapes(); ++c)
        against(o, compound->getChildShape(c), o->getWorldTransform() * compound->getChildTransform(c));
    } else {
      against(o, shape, o->getWorldTransform());
    }
    return true;
  }

  void against(btCollisionObject* o, const btCollisionShape* shape, const btTransform& at) {
    if (part->getShapeType() == BOX_SHAPE_PROXYTYPE && shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
      btScalar f;
      btVector3 n;
      if (sweepBoxes(boxAt(*static_cast<const btBoxShape*>(part), from),
                     boxAt(*static_cast<const btBoxShape*>(shape), at), to.getOrigin() - from.getOrigin(), f,
                     n))
        hit.offer(o, f, n);
      return;
    }
    btCollisionWorld::objectQuerySingle(part, from, to, o, shape, at, hit, 0);
  }
};

}  // namespace

void SweptWorld::integrateTransforms(btScalar timeStep) {
  starts_.clear();
  if (getDispatchInfo().m_useContinuous) {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (!body->isActive() || body->isStaticOrKinematicObject() || !body->hasContactResponse()) continue;
      if (!body->getCollisionShape()->isCompound() || body->getCcdSquareMotionThreshold() <= 0) continue;
      if ((body->getLinearVelocity() * timeStep).length2() <= body->getCcdSquareMotionThreshold()) continue;
      starts_.push_back({body, body->getWorldTransform()});
    }
  }
  btDiscreteDynamicsWorld::integrateTransforms(timeStep);

  const btScalar allowed = getDispatchInfo().m_allowedCcdPenetration;
  for (const Start& s : starts_) {
    btRigidBody* body = s.body;
    const btTransform to = body->getWorldTransform();
    const btVector3 motion = to.getOrigin() - s.from.getOrigin();
    if (motion.length2() <= body->getCcdSquareMotionThreshold()) continue;
    // The parts move without turning: the turn of one step is small beside the move that can pass a wall.
    const btTransform moved(s.from.getBasis(), to.getOrigin());
    auto* compound = static_cast<const btCompoundShape*>(body->getCollisionShape());
    SweepCallback hit(motion, allowed);
    for (int c = 0; c < compound->getNumChildShapes(); ++c) {
      const btCollisionShape* part = compound->getChildShape(c);
      if (!part->isConvex()) continue;
      const btTransform& local = compound->getChildTransform(c);
      PartSweep sweep(body, static_cast<const btConvexShape*>(part), s.from * local, moved * local, hit);
      btVector3 lo, hi, lo2, hi2;
      part->getAabb(sweep.from, lo, hi);
      part->getAabb(sweep.to, lo2, hi2);
      lo.setMin(lo2);
      hi.setMax(hi2);
      getBroadphase()->aabbTest(lo, hi, sweep);
    }
    if (!hit.hasHit()) continue;
    // Where the move has gone kSweepInside into it; a body already that deep stays where it is.
    const btScalar into = -motion.dot(hit.m_hitNormalWorld);
    const btScalar f = std::clamp<btScalar>(hit.m_closestHitFraction + kSweepInside / into, 0, 1);
    if (f >= 1) continue;
    // Only the move is cut short: a turn the last contact gave goes on and takes the body off the wall.
    btTransform clamped(to.getBasis(), s.from.getOrigin() + motion * f);
    body->proceedToTransform(clamped);
  }
}

}  // namespace physics_detail

}  // namespace engine
