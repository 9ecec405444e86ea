#pragma once
// A turntable: when the car arrives (or at once with is_start) the table and its obstacles turn, carrying
// the car, until the table's heading passes `to` (never with is_loop). Leaving the trigger lets the car go.
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"

class Roulette : public engine::Component {
 public:
  engine::Ref<engine::GameObject> _roulette;
  engine::Ref<engine::GameObject> obstacles_parent;
  engine::Ref<engine::GameObject> target;  // the player's car, found at start
  float to = 0;                            // degrees
  bool is_loop = false;
  bool is_start = false;
  bool enter = false;  // turning
  bool close = false;  // stopped for good

  void Start() override;
  void Update() override;
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  void carOnTable(bool onTable);
};
