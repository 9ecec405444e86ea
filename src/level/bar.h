#pragma once
// A barrier shown and hidden in turn on real-time waits, so it keeps cycling while the game is paused.
#include "platform/core/coroutine.h"
#include "platform/core/game_object.h"

class Bar : public engine::Component {
 public:
  engine::Ref<engine::GameObject> total_bar;
  float enableTime = 5;
  float disableime = 5;

  void Start() override;

 private:
  engine::Coroutine Cycle();
};
