#pragma once
// The cover over a suspended game: while the screen is portrait (Engine::suspendInPortrait), a screen that asks
// the player to turn the phone covers everything, advert overlay included, and takes every pointer.
#include "platform/core/engine.h"
#include "platform/core/object.h"

namespace engine {

class PortraitCover final : public EngineSystem {
 public:
  static constexpr int kSortingOrder = 32500;  // above the advert overlay
  void render() override;

 private:
  void build();
  Ref<GameObject> root_;
};

}  // namespace engine
