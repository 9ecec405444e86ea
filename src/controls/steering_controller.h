#pragma once
// The on-screen steering wheel: a finger turns the wheel image about its centre up to a maximum angle
// either way; released, it spins back a fixed step per frame. Writes -1..1 (two decimals) to the hub.
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"

class Steering_Controller : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> steeringWheelRect;
  engine::Ref<engine::CanvasGroup> steeringWheelCanvasGroup;
  float steeringWheelTempAngle = 0;
  float steeringWheelNewAngle = 0;
  bool steeringWheelPressed = false;
  engine::Vector2 steeringWheelCenter;
  engine::Vector2 steeringWheelTouchPos;
  engine::Ref<engine::EventTrigger> eventTrigger;
  engine::Ref<engine::GameObject> steeringWheelObject;
  engine::Ref<engine::Image> steeringWheelTexture;
  bool isValidTouch = false;
  float input = 0;
  float steeringWheelAngle = 0;  // degrees, positive clockwise (steer right)
  float steeringWheelMaximumsteerAngle = 270;
  float steeringWheelResetPosSpeed = 20;  // degrees per frame
  float steeringWheelCenterDeadZoneRadius = 5;

  void Awake() override;
  void Update() override;
  void OnDisable() override;

  float GetSteeringWheelInput() const;
  bool isSteeringWheelPressed() const { return steeringWheelPressed; }

  // Unsigned angle in degrees between up (0, 1) and d.
  static float angleFromUp(engine::Vector2 d);

 private:
  void SteeringWheelInit();
  void SteeringWheelEventsInit();
  void SteeringWheelControlling();
  // Takes the wheel's centre again once the wheel has moved on the screen: a new screen size, safe area or
  // banner band lays the HUD out again.
  void followLayout();
};
