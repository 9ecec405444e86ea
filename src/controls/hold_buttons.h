#pragma once
// Left and right hold buttons of the button control type: holding one ramps a steering amount up to 1,
// releasing it lets the amount fall back to 0, once per physics step. Each class shares one amount and one
// pressed flag among all its instances; the car reads both classes.
#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

template <class Self>
class HoldButton : public engine::Component,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler {
 public:
  static inline float input = 0;       // 0..1, shared by every instance of the class
  static inline bool ispress = false;  // from a press until the amount has fallen below 0

  float sensitivity = 5;  // rise per second while held
  float gravity = 5;      // fall per second while not held
  bool pressing = false;

  void OnPointerDown(engine::PointerEventData&) override {
    ispress = true;
    pressing = true;
  }
  void OnPointerUp(engine::PointerEventData&) override { pressing = false; }

  void FixedUpdate() override { step(engine::Time::fixedDeltaTime()); }
  void OnDisable() override {
    input = 0;
    ispress = false;
    pressing = false;
  }

  // One ramp step of dt seconds.
  void step(float dt) {
    input = pressing ? input + dt * sensitivity : input - dt * gravity;
    if (input < 0) {
      ispress = false;
      input = 0;
    } else if (input > 1) {
      input = 1;
    }
  }
};

class LB_UIController : public HoldButton<LB_UIController> {};
class RB_UIController : public HoldButton<RB_UIController> {};
