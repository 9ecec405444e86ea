#pragma once
// The four wheels of one car: drive all four, brake all four, steer the front two.
#include "platform/core/game_object.h"
#include "vehicle/wheel.h"

class Wheel_Group : public engine::Component {
 public:
  engine::Ref<_Wheel> FL, FR, RL, RR;

  void _SetTourqe(float tourqe);
  void _SetBrake(float brake);
  void _SteerAngle(float steerAngle);
  // Road speed of the rear axle in km/h, whichever way the car rolls.
  float _GetRWheelSpeed() const;
};
