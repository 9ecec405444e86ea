#pragma once
// The level camera's pinch: two fingers on the camera's drag regions give the change of their distance
// this frame, in pixels, which the orbit camera takes off its zoom target.
#include "platform/core/game_object.h"
#include "platform/input/input.h"

class TouchCamera;

class TouchZoom : public engine::Component {
 public:
  float touchValue = 0.1f;  // the pinch of this frame: positive when the fingers close
  engine::Ref<TouchCamera> touchCamera;

  void Update() override;
  // A drag is going on over one of the camera's drag regions (the touch itself is not looked at).
  bool isOkTouchPosition(const engine::Touch& drag) const;
};
