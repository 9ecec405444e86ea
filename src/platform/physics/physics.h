#pragma once
// Rigid bodies, colliders, wheels and scene queries. The simulation itself lives in PhysicsWorld
// (physics_world.h); these components only describe what to simulate and forward commands to it.
//
// A Rigidbody simulates its object; every Collider on that object or below it (down to the next Rigidbody)
// becomes part of its shape. A Collider with no Rigidbody above it is static. Triggers never push; they
// report what overlaps them. Bodies and colliders join the simulation at the next physics step (or query)
// after they are enabled, so every creation handler of a load has run by then, and leave it when disabled.
// The lossy scale of a collider's object scales its shape. Field changes are picked up at the next step.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/math.h"

namespace engine {

class Rigidbody;
class WheelCollider;

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // from the other collider towards this one
  float separation = 0;
};

// What a collision callback receives; every field describes the other side.
struct Collision {
  Ref<Collider> collider;
  Ref<Rigidbody> rigidbody;  // empty when the other side is static
  Ref<GameObject> gameObject;
  Vector3 relativeVelocity;  // this side's velocity minus the other's
  std::vector<ContactPoint> contacts;
  Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

struct RaycastHit {
  Ref<Collider> collider;
  Vector3 point;
  Vector3 normal;
  float distance = 0;
  GameObject* gameObject() const;
  Transform* transform() const;
  Rigidbody* rigidbody() const;
};

// A collider's trigger flag, read and written as a bool. Every change anywhere is counted, so the physics
// world looks at the flags of its colliders only after one.
class TriggerFlag {
 public:
  TriggerFlag(bool value = false) : value_(value) {}
  TriggerFlag(const TriggerFlag&) = default;
  TriggerFlag& operator=(const TriggerFlag& o) { return *this = o.value_; }
  TriggerFlag& operator=(bool value) {
    if (value != value_) ++changes_;
    value_ = value;
    return *this;
  }
  operator bool() const { return value_; }
  static uint64_t changes() { return changes_; }

 private:
  bool value_;
  static inline uint64_t changes_ = 0;
};

class Collider : public Component {
 public:
  TriggerFlag isTrigger = false;
  float friction = 0.6f;
  float bounciness = 0.0f;

  // The body this collider belongs to: the nearest Rigidbody on its object or above it.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;
};

class BoxCollider : public Collider {
 public:
  Vector3 center;
  Vector3 size = Vector3::one();
};

class SphereCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  Vector3 center;
  float radius = 0.5f;
  float height = 2.0f;  // end to end, caps included
  int direction = 1;    // axis: 0 X, 1 Y, 2 Z
};

// The primitive mesh of the MeshFilter on the same object, as a static triangle mesh; on a moving body its
// convex hull is used instead.
class MeshCollider : public Collider {
 public:
  bool convex = false;
};

enum class RigidbodyInterpolation { None, Interpolate };
// Bit flags for Rigidbody::constraints.
enum RigidbodyConstraints : int {
  FreezeNone = 0,
  FreezePositionX = 2,
  FreezePositionY = 4,
  FreezePositionZ = 8,
  FreezeRotationX = 16,
  FreezeRotationY = 32,
  FreezeRotationZ = 64,
  FreezePosition = 14,
  FreezeRotation = 112,
  FreezeAll = 126,
};

class Rigidbody : public Component {
 public:
  float mass = 1.0f;  // kilograms
  float drag = 0.0f;  // per second: each step the velocity shrinks by drag x dt
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  RigidbodyInterpolation interpolation = RigidbodyInterpolation::None;
  int constraints = FreezeNone;
  // With automaticCenterOfMass the centre is the volume-weighted middle of the colliders.
  bool automaticCenterOfMass = true;
  Vector3 centerOfMass;  // in the body's own frame (rotated, unscaled), metres from its origin

  // Set at once on the simulated body (or when it is created).
  Vector3 velocity() const;
  void setVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // degrees per second about each world axis
  void setAngularVelocity(Vector3 degreesPerSecond);
  // Turns off the automatic centre of mass.
  void SetCenterOfMass(Vector3 local);
  Vector3 worldCenterOfMass() const;
  // The simulated pose (the transform may show an interpolated one).
  Vector3 position() const;
  Quaternion rotation() const;

  // Kinematic bodies: reach this position by the end of the next step, pushing what is in the way.
  void MovePosition(Vector3 position);
  bool IsSleeping() const;
  void WakeUp();

  void OnEnable() override;
  void OnDisable() override;
};

// The ground under a wheel.
struct WheelHit {
  Ref<Collider> collider;
  Vector3 point;
  Vector3 normal;
  Vector3 forwardDir;
  Vector3 sidewaysDir;
  float force = 0;  // suspension force, newtons
  float forwardSlip = 0;
  float sidewaysSlip = 0;
};

// A wheel of the Rigidbody above it: a ray from the wheel's centre (its object's position plus `center`)
// down along the object's down axis finds the ground; a spring and damper carry the body, and grip at the
// contact drives, brakes and steers it. Commands persist until the next one.
class WheelCollider : public Component {
 public:
  float mass = 20.0f;
  float radius = 0.35f;
  float wheelDampingRate = 0.25f;
  float suspensionDistance = 0.2f;  // travel below the fully compressed centre
  // Height above the contact where grip pushes; higher means less body roll.
  float forceAppPointDistance = 0.0f;
  Vector3 center;
  float spring = 35000.0f;        // N/m
  float damper = 4500.0f;         // N s/m
  float forwardFriction = 1.0f;   // grip coefficient along the wheel
  float sidewaysFriction = 1.0f;  // grip coefficient across the wheel
  float rollingResistance = 0.015f;

  float motorTorque = 0;  // N m, positive drives forward
  float brakeTorque = 0;  // N m
  float steerAngle = 0;   // degrees, positive steers right (clockwise seen from above)

  float rpm() const;  // positive rolling forward
  bool isGrounded() const;
  bool GetGroundHit(WheelHit& hit) const;
  // The wheel's centre and rotation (steer and spin included) on the body as drawn this frame.
  void GetWorldPose(Vector3& pos, Quaternion& quat) const;

  void OnEnable() override;
  void OnDisable() override;
};

namespace Physics {
inline constexpr float Infinity = 1e30f;
Vector3 gravity();
void setGravity(Vector3 g);
// The nearest collider along the ray; triggers count unless hitTriggers is false. layerMask tests
// 1 << GameObject::layer.
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit, int layerMask = ~0,
             bool hitTriggers = true);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity);
// Every collider touching the sphere, in the order they joined the simulation.
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = ~0,
                                     bool hitTriggers = true);
}  // namespace Physics

}  // namespace engine
