#pragma once
// Drives a car's wheels with fixed commands every physics step, for test scenes and measurements:
// brake when `brake` is above 0, else torque until the body reaches `cruiseSpeed` (0: always), and steer.
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "vehicle/wheel_group.h"

class TestDriver : public engine::Component {
 public:
  engine::Ref<Wheel_Group> wheels;
  engine::Ref<engine::Rigidbody> body;
  float torque = 0;
  float brake = 0;
  float steer = 0;
  float cruiseSpeed = 0;

  void FixedUpdate() override;
};
