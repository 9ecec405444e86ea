#pragma once
// A lift: once the car has driven onto it (the car enables this component), it carries its object to the
// target point and then releases the car.
#include "platform/core/game_object.h"

class Lifting_Process : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;
  float speed = 2;  // world units per second

  void Update() override;
};
