/*
 * Connects the physics components to the current PhysicsWorld and registers their fields. Enabling
 * a component adds it to that world and disabling removes it; setters pass commands on, while
 * getters look the state up on each call, so the components hold no simulated velocity or pose
 * themselves. PhysicsWorld::current() may be null, so each use checks it: commands are then
 * dropped and reads fall back to the transform or a default. The scene queries follow the same
 * pattern, and the registrations at the end list the fields that describe each component.
 */
#include "platform/physics/physics.h"

#include "platform/content/reflect.h"
#include "platform/physics/physics_world.h"

namespace engine {

// Goes through a plain bool so that the value is stored by TriggerFlag's own assignment, which
// keeps the change count right. Reading true over false adds one change; reading true over true
// adds none.
template <>
struct FieldCodec<TriggerFlag> {
  static constexpr const char* kind = FieldCodec<bool>::kind;
  static void read(const json& j, TriggerFlag& v, LoadContext& ctx) {
    // Starts from the current value, so the flag keeps it if the bool codec leaves b alone.
    bool b = v;
    FieldCodec<bool>::read(j, b, ctx);
    v = b;
  }
  static json write(const TriggerFlag& v, SaveContext& s) { return FieldCodec<bool>::write(v, s); }
};

GameObject* RaycastHit::gameObject() const {
  return collider ? collider->gameObject() : nullptr;
}

Transform* RaycastHit::transform() const {
  return collider ? collider->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
  return collider ? collider->attachedRigidbody() : nullptr;
}

// ---- Collider ----

Rigidbody* Collider::attachedRigidbody() const {
  // The walk starts at the collider's own object, so with a body on both a child and its parent,
  // the child's colliders belong to the child's body. Nothing is cached, so reparenting shows in
  // the next call.
  for (GameObject* g = gameObject(); g; g = g->parent())
    if (auto* rb = g->GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

void Collider::OnEnable() {
  if (auto* w = PhysicsWorld::current()) w->add(this);
}

void Collider::OnDisable() {
  if (auto* w = PhysicsWorld::current()) w->remove(this);
}

// ---- Rigidbody ----

namespace {
PhysicsWorld::BodyState stateOf(const Rigidbody* rb, bool* ok = nullptr) {
  PhysicsWorld::BodyState s;
  PhysicsWorld* w = PhysicsWorld::current();
  bool found = w && w->bodyState(rb, s);
  if (!found && rb->transform()) {
    s.position = rb->transform()->position();
    s.rotation = rb->transform()->rotation();
    // Rotated but not scaled, as centerOfMass is in unscaled metres: an unrotated body at (1, 0,
    // 0) with centre (0, 0.5, 0) gives (1, 0.5, 0).
    s.worldCenterOfMass = s.position + s.rotation * rb->centerOfMass;
  }
  if (ok) *ok = found;
  return s;
}
}  // namespace

void Rigidbody::OnEnable() {
  if (auto* w = PhysicsWorld::current()) w->add(this);
}

void Rigidbody::OnDisable() {
  if (auto* w = PhysicsWorld::current()) w->remove(this);
}

Vector3 Rigidbody::velocity() const {
  return stateOf(this).velocity;
}

void Rigidbody::setVelocity(Vector3 v) {
  if (auto* w = PhysicsWorld::current()) w->setVelocity(this, v);
}

Vector3 Rigidbody::angularVelocity() const {
  return stateOf(this).angularVelocity;
}

void Rigidbody::setAngularVelocity(Vector3 degreesPerSecond) {
  if (auto* w = PhysicsWorld::current()) w->setAngularVelocity(this, degreesPerSecond);
}

void Rigidbody::SetCenterOfMass(Vector3 local) {
  // Cleared along with setting the centre, since while the flag is on the centre comes from the
  // colliders instead.
  automaticCenterOfMass = false;
  centerOfMass = local;
}

Vector3 Rigidbody::worldCenterOfMass() const {
  return stateOf(this).worldCenterOfMass;
}

Vector3 Rigidbody::position() const {
  return stateOf(this).position;
}

Quaternion Rigidbody::rotation() const {
  return stateOf(this).rotation;
}

void Rigidbody::MovePosition(Vector3 position) {
  if (auto* w = PhysicsWorld::current()) w->movePosition(this, position);
}

bool Rigidbody::IsSleeping() const {
  return stateOf(this).sleeping;
}

void Rigidbody::WakeUp() {
  if (auto* w = PhysicsWorld::current()) w->wakeUp(this);
}

// ---- WheelCollider ----

namespace {
// Null without a world, and callers also allow for a wheel the world has no state for. The state
// belongs to the world, so they read it at once and don't keep the pointer.
const PhysicsWorld::WheelState* wheelStateOf(const WheelCollider* wheel) {
  auto* w = PhysicsWorld::current();
  return w ? w->wheelState(wheel) : nullptr;
}
}  // namespace

void WheelCollider::OnEnable() {
  if (auto* w = PhysicsWorld::current()) w->add(this);
}

void WheelCollider::OnDisable() {
  if (auto* w = PhysicsWorld::current()) w->remove(this);
}

float WheelCollider::rpm() const {
  const auto* s = wheelStateOf(this);
  return s ? s->rpm : 0.0f;
}

bool WheelCollider::isGrounded() const {
  const auto* s = wheelStateOf(this);
  return s && s->grounded;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  const auto* s = wheelStateOf(this);
  // In the air hit is left untouched, so the caller must check the result before reading it.
  if (!s || !s->grounded) return false;
  hit = s->hit;
  return true;
}

void WheelCollider::GetWorldPose(Vector3& pos, Quaternion& quat) const {
  const auto* s = wheelStateOf(this);
  if (!s || !s->bodyObject) {
    // Not simulated yet: the wheel hangs at full travel below its mount.
    const Transform* t = transform();
    // Only steering turns the wheel here; there is no spin to show yet.
    quat = t->rotation() * Quaternion::AngleAxis(steerAngle, Vector3::up());
    // The travel is scaled by the object's height scale: 0.2 at scale 2 puts the wheel 0.4 below
    // its mount.
    pos = t->TransformPoint(center) +
          t->rotation() * Vector3::down() * (suspensionDistance * t->lossyScale().y);
    return;
  }
  // Uses the drawn transform rather than the simulated pose, so the wheel stays in place on a body
  // shown interpolated. The product is normalised to keep rounding out of the rotation.
  const Transform& body = s->bodyObject->transform();
  Quaternion r = body.rotation();
  pos = body.position() + r * s->localPosition;
  quat = (r * s->localRotation).normalized();
}

// ---- queries ----

namespace Physics {

Vector3 gravity() {
  auto* w = PhysicsWorld::current();
  return w ? w->gravity() : Vector3(0, -9.81f, 0);
}

void setGravity(Vector3 g) {
  // Without a world the value is not kept, and gravity() goes on returning its default.
  if (auto* w = PhysicsWorld::current()) w->setGravity(g);
}

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, int layerMask,
             bool hitTriggers) {
  auto* w = PhysicsWorld::current();
  return w && w->raycast(origin, direction, maxDistance, &hit, layerMask, hitTriggers);
}

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance) {
  auto* w = PhysicsWorld::current();
  // No hit details are wanted; all layers and triggers count, so a trigger volume alone makes this
  // true.
  return w && w->raycast(origin, direction, maxDistance, nullptr, ~0, true);
}

std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask, bool hitTriggers) {
  auto* w = PhysicsWorld::current();
  return w ? w->overlapSphere(center, radius, layerMask, hitTriggers) : std::vector<Collider*>{};
}

}  // namespace Physics

// ---- registry ----

BARRICADE_COMPONENT(Collider) {
  t.field("isTrigger", &Collider::isTrigger);
  t.field("friction", &Collider::friction);
  t.field("bounciness", &Collider::bounciness);
}

BARRICADE_COMPONENT_DERIVED(BoxCollider, Collider) {
  t.field("center", &BoxCollider::center);
  t.field("size", &BoxCollider::size);
}

BARRICADE_COMPONENT_DERIVED(SphereCollider, Collider) {
  t.field("center", &SphereCollider::center);
  t.field("radius", &SphereCollider::radius);
}

BARRICADE_COMPONENT_DERIVED(CapsuleCollider, Collider) {
  t.field("center", &CapsuleCollider::center);
  t.field("radius", &CapsuleCollider::radius);
  t.field("height", &CapsuleCollider::height);
  t.field("direction", &CapsuleCollider::direction);
}

BARRICADE_COMPONENT_DERIVED(MeshCollider, Collider) {
  t.field("convex", &MeshCollider::convex);
}

// Velocity and simulated pose are not listed, because the world holds them.
BARRICADE_COMPONENT(Rigidbody) {
  t.field("mass", &Rigidbody::mass);
  t.field("drag", &Rigidbody::drag);
  t.field("angularDrag", &Rigidbody::angularDrag);
  t.field("useGravity", &Rigidbody::useGravity);
  t.field("isKinematic", &Rigidbody::isKinematic);
  // The names follow the order of RigidbodyInterpolation's values, 0 then 1; a new value needs its
  // name at the same place.
  t.field("interpolation", &Rigidbody::interpolation, {"None", "Interpolate"});
  // A plain int of combined flags: freezing rotation about X and Z is 16 + 64 = 80.
  t.field("constraints", &Rigidbody::constraints);
  t.field("automaticCenterOfMass", &Rigidbody::automaticCenterOfMass);
  t.field("centerOfMass", &Rigidbody::centerOfMass);
  t.method("WakeUp", &Rigidbody::WakeUp);
}

BARRICADE_COMPONENT(WheelCollider) {
  t.field("mass", &WheelCollider::mass);
  t.field("radius", &WheelCollider::radius);
  t.field("wheelDampingRate", &WheelCollider::wheelDampingRate);
  t.field("suspensionDistance", &WheelCollider::suspensionDistance);
  t.field("forceAppPointDistance", &WheelCollider::forceAppPointDistance);
  t.field("center", &WheelCollider::center);
  t.field("spring", &WheelCollider::spring);
  t.field("damper", &WheelCollider::damper);
  t.field("forwardFriction", &WheelCollider::forwardFriction);
  t.field("sidewaysFriction", &WheelCollider::sidewaysFriction);
  t.field("rollingResistance", &WheelCollider::rollingResistance);
  t.field("motorTorque", &WheelCollider::motorTorque);
  t.field("brakeTorque", &WheelCollider::brakeTorque);
  t.field("steerAngle", &WheelCollider::steerAngle);
}

}  // namespace engine
