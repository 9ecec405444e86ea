#pragma once
// The component on every car: the car's prices, handling values and the parts the driving model works with.
#include "platform/audio/audio.h"
#include "platform/content/assets.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "vehicle/wheel_group.h"

class Classic_Car : public engine::Component {
 public:
  int CarPrice = 1;
  int CarRewardedPrice = 1;
  bool garageMode = false;
  engine::Ref<Wheel_Group> WG;
  float motorTorque = 0;
  float brakeTorque = 0;
  float maxSteeringAngle = 0;
  engine::Ref<engine::GameObject> COM;
  engine::Ref<engine::Rigidbody> carBody;
  float speedLimit = 0;
  engine::Ref<engine::GameObject> Brake_Lights;
  engine::Ref<engine::GameObject> Reverse_Lights;
  float maxTorque = 1000;
  float smoothTime = 0.25f;
  float velocity = 0;
  float maxBrake = 500;
  float smoothBrake = 0.3f;
  float speed = 0;
  bool gameWin = false;
  engine::Ref<engine::GameObject> blinkObject;
  engine::MaterialRef blinkMat;
  engine::MaterialRef originalMaterial;
  bool startBlinking = false;
  engine::Prefab Blast;
  engine::Ref<engine::AudioSource> engineSound;
  float accelInput = 60;
  // One hold shared by every car: no torque, brakes at brakeTorque, no steering.
  static inline bool autoBrake = false;
  float resetTime = 0;
};
