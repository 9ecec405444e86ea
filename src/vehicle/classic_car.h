#pragma once
// The component on every car. In a level it turns the driving input into wheel commands every physics step,
// plays the engine, drives the brake and reverse lights, rights a tipped-over car and ends the level from the
// car's side: a barrier or a bomb fails it, the finish wins it. In the menu scenes it only carries the car's
// prices (garage mode).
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

  void Start() override;
  void FixedUpdate() override;
  void Update() override;
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnTriggerEnter(engine::Collider& other) override;

  // Puts the body's centre of mass on the COM marker (scaled by the car's own local scale).
  void CenterOfMass();
  void SoundCheck();
  // The steer angle for this step, in degrees, from the stored control type.
  float SteerInput() const;
  bool BrakeForce() const;
  // The accelerator: 1 drive, -1 reverse, 0 released.
  float ForwardAndReverse() const;
  // Rights the car once it has lain tipped over and slow for more than 3 seconds.
  void ResetCar();
  void BlinkingON();
  void BlinkingOFF();
  // Stop or start every animation of the scene, except those riding on the car (the explosion effect).
  void AnimationStop();
  void AnimationStart();
  void LoadLevelFailedMenu();
  void GameFailed();
  void LoadLevelWonMenu();
  void GameWon();

 private:
  void setSceneAnimations(bool enabled);
};
