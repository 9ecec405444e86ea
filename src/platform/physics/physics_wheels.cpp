// Wheels: the ray cast, suspension, drive, brake and grip, and the pose each wheel shows.
#include "platform/physics/physics_world_internal.h"

namespace engine {

// Radius and travel follow the Transform's y scale alone; a radius of 0.35 under a y scale of 2
// becomes 0.7. The radius is kept at 0.01 or more because torque and speed are divided by it
// later. The mount is stored relative to the body's frame, so that it can be put onto the
// simulated pose, which may differ from the drawn one.
inline void PhysicsWorld::Impl::wheelGeometry(WheelEntry& w, const Pose& frame) {
  WorldPose pose = worldPose(*w.wheel->transform());
  float scale = std::fabs(pose.s.y);
  w.radius = std::max(0.01f, w.wheel->radius * scale);
  w.travel = std::max(0.0f, w.wheel->suspensionDistance * scale);
  w.local = relative(frame, {pose.p + pose.q * Vector3::Scale(w.wheel->center, pose.s), pose.q});
}

// Casts from the mount, at the simulated pose, along the suspension for travel plus radius,
// leaving out the wheel's own body. With travel 0.2 and radius 0.3 the ray is 0.5 long; a hit at
// fraction 0.8 gives distance 0.4, which callers turn into a compression of 0.1. A miss still
// carries the ray's ends and up direction.
Contact PhysicsWorld::Impl::castWheel(const BodyEntry& b, const WheelEntry& w) {
  Contact c;
  btTransform origin = toBt(objectPoseOf(b));
  btVector3 anchor = origin * bt(w.local.p);
  btVector3 down = origin.getBasis() * bt(w.local.q * Vector3::down());
  c.up = -down;
  float length = w.travel + w.radius;
  btVector3 to = anchor + down * length;
  c.from = anchor;
  c.to = to;
  RayCallback ray(anchor, to);
  ray.skip = b.body.get();
  castRay(world, anchor, to, ray);
  if (!ray.hasHit()) return c;
  c.grounded = true;
  c.point = ray.m_hitPointWorld;
  c.normal = ray.m_hitNormalWorld.normalized();
  c.distance = ray.m_closestHitFraction * length;
  c.ground = ray.m_collisionObject;
  c.child = ray.childIndex;
  return c;
}

// Null for a plain collision object, such as a static collider, whose ground velocity then counts
// as zero. A rigid body with no inverse mass is still returned: its velocity matters though it
// takes no impulse.
inline btRigidBody* PhysicsWorld::Impl::movingGround(const btCollisionObject* o) {
  btRigidBody* r = const_cast<btRigidBody*>(btRigidBody::upcast(o));
  return r;
}

inline btVector3 PhysicsWorld::Impl::wheelForward(const BodyEntry& b, const WheelEntry& w) const {
  Quaternion q = objectPoseOf(b).q * w.local.q * w.steer();
  return bt(q * Vector3::forward());
}

// Runs before the world's step, so that the impulses given here are integrated in it. Each wheel
// first gets its suspension and drive impulses, then the grip of all wheels is solved together,
// and last the loads and slips go into the wheel states.
void PhysicsWorld::Impl::solveWheels(BodyEntry& b, float dt) {
  btRigidBody* body = b.body.get();
  if (b.applied.kinematic) {
    // Carried wheels push nothing; they still stand where their mounts are.
    Pose frame = bodyFrame(*b.rb->transform());
    for (WheelEntry* w : b.wheels) wheelGeometry(*w, frame);
    return;
  }
  using Row = WheelRow;
  std::vector<Row>& rows = wheelRows;
  rows.clear();
  Pose frame = bodyFrame(*b.rb->transform());
  for (WheelEntry* w : b.wheels) {
    // Copied before wheelGeometry overwrites it: the cast made after the last step is used again
    // only if the mount and reach are still the same.
    Pose mount = w->local;
    float reach = w->travel + w->radius;
    wheelGeometry(*w, frame);
    bool same = castStillHolds(*w) && nearlySame(mount, w->local) && reach == w->travel + w->radius;
    Row r{w, same ? w->cast : castWheel(b, *w), nullptr, {}, {}, {}};
    if (!r.c.grounded) {
      rows.push_back(r);
      continue;
    }
    r.ground = movingGround(r.c.ground);
    const btVector3& com = body->getCenterOfMassPosition();
    // Kept within the travel, so a hit nearer than the wheel's radius counts as fully compressed
    // and no more.
    float compression = std::clamp(w->travel + w->radius - r.c.distance, 0.0f, w->travel);
    btVector3 v = body->getVelocityInLocalPoint(r.c.point - com);
    if (r.ground) v -= r.ground->getVelocityInLocalPoint(r.c.point - r.ground->getCenterOfMassPosition());
    // Closing speed along the ground normal, so that speed along a pitched body does not leak into it.
    float facing = std::max(0.2f, r.c.up.dot(r.c.normal));
    float closing = -v.dot(r.c.normal) / facing;
    // Never negative: on a fast rebound the damper may cancel the spring, but the suspension
    // cannot pull the body to the ground.
    float force = std::max(0.0f, w->wheel->spring * compression + w->wheel->damper * closing);
    r.load = force;
    // Raising the point of attack from the contact towards the mount shortens the lever by which
    // wheel forces roll and pitch the body; it goes no higher than one radius.
    r.at = r.c.point + r.c.up * std::min(w->wheel->forceAppPointDistance, w->radius);
    body->applyImpulse(r.c.normal * force * dt, r.at - com);
    if (r.ground && r.ground->getInvMass() > 0)
      r.ground->applyImpulse(-r.c.normal * force * dt, r.at - r.ground->getCenterOfMassPosition());

    btVector3 f = wheelForward(b, *w);
    // Only the part of the heading that lies in the ground plane is kept, so that drive and brake
    // do not lift or press the body.
    f -= r.c.normal * f.dot(r.c.normal);
    if (f.length2() < 1e-8f) {
      rows.push_back(r);
      continue;
    }
    r.fwd = f.normalized();
    r.side = r.c.normal.cross(r.fwd).normalized();
    float gripLong = std::max(0.0f, w->wheel->forwardFriction) * force * dt;
    r.grip = gripLong;
    // Drive is limited by what the tyre can hold. With load 3000, friction 1 and dt 0.02 the grip
    // is an impulse of 60; a torque of 600 on a radius of 0.3 asks for 40 and gets it all, leaving
    // 20 for braking below.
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
      // Speed gained along d per unit of impulse, both sides counted; dividing a speed by it gives
      // the impulse that cancels that speed.
      auto k = [&](const btVector3& d) {
        float m = invMassAlong(body, rel, d);
        if (r.ground) m += invMassAlong(r.ground, r.at - r.ground->getCenterOfMassPosition(), d);
        return m;
      };
      float kl = k(r.fwd);
      if (kl > 0) {
        // The running total is clamped and only its change is applied, so later rounds can take
        // back what earlier ones gave. With a limit of 20 and 18 already given, a wish for 5 more
        // pushes by 2.
        float next = std::clamp(r.lamLong - relVel().dot(r.fwd) / kl, -r.longLimit, r.longLimit);
        push(body, r.ground, r.at, r.fwd * (next - r.lamLong));
        r.lamLong = next;
      }
      // Grip across the wheel does not shrink under drive or brake: cars stay steerable at full throttle.
      float limit = r.latLimit;
      float ks = k(r.side);
      if (ks > 0) {
        // relVel is read again here, so it already includes the push along the wheel made just
        // above.
        float next = std::clamp(r.lamLat - relVel().dot(r.side) / ks, -limit, limit);
        push(body, r.ground, r.at, r.side * (next - r.lamLat));
        r.lamLat = next;
      }
    }
  }
  for (Row& r : rows) {
    WheelEntry& w = *r.w;
    w.state.hit.force = r.load;
    // Share of the grip in use, signed: drive 40 and a brake impulse of -10 against a grip of 60
    // give 0.5.
    w.state.hit.forwardSlip = r.grip > 0 ? std::clamp((r.drive + r.lamLong) / r.grip, -1.0f, 1.0f) : 0.0f;
    w.state.hit.sidewaysSlip = r.latLimit > 0 ? std::clamp(r.lamLat / r.latLimit, -1.0f, 1.0f) : 0.0f;
    if (!r.c.grounded) {
      // A wheel in the air spins up under torque, slows under brake and damping.
      float inertia = std::max(0.01f, 0.5f * w.wheel->mass * w.radius * w.radius);
      float omega = w.omega + w.wheel->motorTorque / inertia * dt;
      float slow =
          (std::max(0.0f, w.wheel->brakeTorque) + std::max(0.0f, w.wheel->wheelDampingRate)) / inertia * dt;
      // Slowing ends at zero: without the test a strong brake would turn the wheel backwards.
      w.omega = std::fabs(omega) <= slow ? 0.0f : omega - std::copysign(slow, omega);
    }
  }
}

inline void PhysicsWorld::Impl::push(btRigidBody* body, btRigidBody* ground, const btVector3& at,
                                     const btVector3& impulse) {
  body->applyImpulse(impulse, at - body->getCenterOfMassPosition());
  if (ground && ground->getInvMass() > 0)
    ground->applyImpulse(-impulse, at - ground->getCenterOfMassPosition());
}

// Runs after the step and casts from the new pose. The cast is stored with its revision and round,
// so that solveWheels can use it again next step. The load and slips solveWheels wrote are left
// alone while the wheel is grounded and cleared when it is not.
void PhysicsWorld::Impl::updateWheel(BodyEntry& b, WheelEntry& w, float dt) {
  Contact c = castWheel(b, w);
  w.cast = c;
  w.castRevision = revision;
  w.castRound = castRound;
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
    // On the ground the wheel is taken to roll without slipping, so its speed comes from the
    // contact's; in the air the value from solveWheels stands.
    w.omega = v.dot(f) / w.radius;
  } else {
    s.hit = {};
  }
  // Wrapped to one turn, so the angle does not lose precision as the wheel keeps rolling.
  w.spin = std::fmod(w.spin + static_cast<double>(w.omega) * dt * Mathf::Rad2Deg, 360.0);
  s.rpm = w.omega * 60.0f / (2.0f * Mathf::PI);
  Vector3 down = w.local.q * Vector3::down();
  // The wheel's centre hangs below the mount by the unused travel: travel 0.2 with compression
  // 0.05 puts it 0.15 down.
  s.localPosition = w.local.p + down * (w.travel - compression);
  // The roll about the axle, built directly: a turn about x is (sin, 0, 0, cos) of half the angle.
  float half = static_cast<float>(w.spin) * (Mathf::Deg2Rad * 0.5f);
  Quaternion roll(std::sin(half), 0, 0, std::cos(half));
  // Read from the right: the wheel rolls about its axle, then steers, then takes the mount's
  // rotation. Another order would tilt the axle as the wheel rolls.
  s.localRotation = (w.local.q * w.steer() * roll).normalized();
}

// Null for an unknown wheel or one without a body. The pointer leads into the wheel's entry and
// dies with it when the wheel is removed.
const PhysicsWorld::WheelState* PhysicsWorld::wheelState(const WheelCollider* w) const {
  auto it = impl_->wheelOf.find(w);
  if (it == impl_->wheelOf.end() || !it->second->body) return nullptr;
  return &it->second->state;
}

}  // namespace engine
