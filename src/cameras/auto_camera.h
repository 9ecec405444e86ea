#pragma once
// The level's chase camera: the rig closes on the car's position and turns toward where the car is going.
// With velocity following it faces the direction of travel once the car is faster than a lower limit (the
// car's nose below it); without, it holds back from turning while the car spins faster than a limit.
#include "cameras/camera_rig.h"

class AutoCamera : public CameraRig {
 public:
  float m_MoveSpeed = 10;    // per second
  float m_TurnSpeed = 1;     // per second
  float m_RollSpeed = 0.2f;  // per second
  bool m_FollowVelocity = true;
  bool m_FollowTilt = true;
  float m_SpinTurnLimit = 90;            // degrees per second
  float m_TargetVelocityLowerLimit = 4;  // metres per second
  float m_SmoothTurnTime = 0.2f;         // seconds
  float m_LastFlatAngle = 0;             // degrees
  float m_CurrentTurnAmount = 0;         // 0..1, scales the turn rate
  float m_TurnSpeedVelocityChange = 0;
  engine::Vector3 m_RollUp = engine::Vector3::up();

  void Start() override;
  void FollowTarget(float deltaTime) override;
};
