#pragma once
// The driving-input hub of a level: pedal, brake, gear and wheel values that the car reads every physics
// step, and the HUD state that follows the stored control type, drive position and vibration switch.
#include <array>
#include <string>

#include "platform/content/assets.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

class Input_CTR : public engine::Component {
 public:
  enum class ControlType { Steering = 0, Button = 1, Accel = 2 };

  // The hub of the current scene: the first one created; reads empty once its scene is gone.
  static inline engine::Ref<Input_CTR> Instance;

  ControlType current_ControlType = ControlType::Steering;
  bool isbarke = false;
  float Steerinput = 0;
  float ForwardInput = 0;
  std::array<engine::Ref<engine::GameObject>, 2> Forward;
  std::array<engine::Ref<engine::GameObject>, 2> Reverse;
  engine::Ref<engine::Button> Steering, Arrow, Accel, Vibrate;
  // [0] not selected or off, [1] selected or on.
  std::array<engine::SpriteRef, 2> Steering_Spr, Arrow_Spr, Accel_Spr, Vib_spr;
  std::array<engine::Ref<engine::GameObject>, 4> d_spr;
  std::array<engine::Ref<engine::GameObject>, 4> r_spr;
  std::array<engine::Ref<engine::GameObject>, 2> Button_Control;
  std::array<engine::Ref<engine::GameObject>, 2> Steering_Wheel;
  bool isReverse = false;
  engine::Ref<engine::GameObject> Left_Steering, Right_Steering;
  engine::Ref<engine::Button> Left, Right;
  std::array<engine::SpriteRef, 2> Left_spr, Right_spr;
  // [0] shown while vibration is off, [1] while it is on.
  std::array<engine::Ref<engine::GameObject>, 2> _textDes;

  void Awake() override;
  void Start() override;

  // Advances the stored control type 0 -> 1 -> 2 -> 0 and shows it; other stored values do nothing.
  void ChangeControl();
  void Vibration();
  // "left" or "right"; any other text does nothing.
  void drivePosition(const std::string& name);
  void GetSpeedDirection();
  void GetSpeed();
  void GetSpeedZero();
  void BrakePress();
  void BrakeRelease();

 private:
  void showControl(int type);
  void showDrivePosition(int position);
  void showVibration(int on);
  void showGear(bool reverse);
};
