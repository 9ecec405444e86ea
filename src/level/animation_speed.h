#pragma once
// Sets the playback speed of each listed animation to the speed at the same index.
#include <vector>

#include "platform/core/game_object.h"
#include "platform/render/animation.h"

class Animation_Speed : public engine::Component {
 public:
  std::vector<engine::Ref<engine::Animation>> currentAnimator;
  std::vector<float> animatorSpeed;

  void Start() override;
};
