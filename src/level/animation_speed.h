#pragma once
// Sets the playback speed of each listed animation to the speed at the same index.
#include <vector>

#include "platform/render/animation.h"
#include "platform/core/game_object.h"

class Animation_Speed : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Animation>> currentAnimator;
  std::vector<float> animatorSpeed;

  void Start() override;
};
