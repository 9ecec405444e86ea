#pragma once
// Marks its object and everything below it static, so the renderer draws them as merged batches.
#include "platform/core/game_object.h"

class Batching : public engine::Component {
 public:
  void OnEnable() override;
};
