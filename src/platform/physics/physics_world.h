#pragma once
// The simulation behind the physics components, on Bullet. One fixed step, in order:
//   1. bodies and colliders enabled since the last step join; changed fields and shapes are applied
//   2. poses written by game code are read back: static colliders follow their objects, kinematic bodies
//      move to their target, a dynamic body whose transform was moved is placed there (velocity kept)
//   3. wheels cast their rays and push their bodies (suspension, drive, brake, grip)
//   4. one Bullet step of the fixed dt
//   5. bodies write their poses back; wheels cast again for the pose and the ground they show
//   6. collision and trigger enter/exit callbacks, in a stable order
// Bodies with interpolation draw between their last two simulated poses; the pose for the frame is written
// before Update, after the frame's last step (or at the frame's start when no step runs).
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"

namespace engine {

class PhysicsWorld final : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // The world of the running engine, or nullptr.
  static PhysicsWorld* current();

  Vector3 gravity() const;
  void setGravity(Vector3 g);
  int stepCount() const;

  void beginFrame() override;
  void fixedStep(float dt) override;

  bool raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit* hit, int layerMask,
               bool hitTriggers);
  std::vector<Collider*> overlapSphere(Vector3 center, float radius, int layerMask, bool hitTriggers);

  // ---- what the components call ----
  void add(Collider* c);
  void remove(Collider* c);
  void add(Rigidbody* rb);
  void remove(Rigidbody* rb);
  void add(WheelCollider* w);
  void remove(WheelCollider* w);

  struct BodyState {
    Vector3 velocity, angularVelocity;  // angular in degrees per second
    Vector3 position, worldCenterOfMass;
    Quaternion rotation;
    bool sleeping = false;
  };
  // False when the body is not simulated (not enabled, or no world).
  bool bodyState(const Rigidbody* rb, BodyState& out);
  void setVelocity(Rigidbody* rb, Vector3 v);
  void setAngularVelocity(Rigidbody* rb, Vector3 degreesPerSecond);
  void movePosition(Rigidbody* rb, Vector3 position);
  void wakeUp(Rigidbody* rb);

  struct WheelState {
    bool grounded = false;
    WheelHit hit;
    float rpm = 0;
    Vector3 localPosition;     // wheel centre in the body's frame
    Quaternion localRotation;  // wheel rotation in the body's frame, steer and spin included
    Ref<GameObject> bodyObject;
  };
  const WheelState* wheelState(const WheelCollider* w) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
