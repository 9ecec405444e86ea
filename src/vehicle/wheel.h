#pragma once
// One wheel of a car: drives its wheel collider, keeps the visible model on it and sets off a bomb it
// rolls onto.
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

class _Wheel : public engine::Component {
 public:
  bool _isblast = false;
  engine::Ref<engine::WheelCollider> _whellcollider;
  engine::Ref<engine::GameObject> _wheelmesh;
  engine::WheelHit _wheelhit;
  engine::Vector3 _pos;
  engine::Quaternion _quat;

  void _SetTorque(float Torque);
  void _SetBrake(float Torque);
  void _SteerAngle(float steerAngle);

  void Update() override;
};
