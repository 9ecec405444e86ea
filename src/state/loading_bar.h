#pragma once
// The bar under the loading text: its fill spans the shared load progress of its frame.
#include "platform/ui/ui.h"

class LoadingBar : public engine::Component {
 public:
  engine::Ref<engine::RectTransform> fill;  // a child stretched from the frame's left edge
  void Update() override;
};
