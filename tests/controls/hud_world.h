#pragma once
// A test world running the level HUD test scene from the game's own assets, with input and UI events.
#include "controls/input_ctr.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace testing_support {

class HudWorld {
 public:
  HudWorld() {
    engine::Application::setPlatform(engine::RuntimePlatform::Android);
    world.engine.setAssets(std::make_shared<engine::Assets>(BARRICADE_ASSETS_DIR));
    world.engine.setBuildList({{"HudTest", "scenes/hud_test.json"}});
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
  }

  // Loads the scene and runs its first frame (the hub's set-up).
  Input_CTR& load() {
    if (!world.engine.loadSceneNow("HudTest")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    return *Input_CTR::Instance;
  }
  void frame() { world.frames(1); }
  engine::GameObject* active(const std::string& name) { return world.engine.find(name); }
  engine::Vector2 centreOf(const engine::GameObject* g) const {
    return g->GetComponent<engine::RectTransform>()->screenRect().center();
  }
  void press(int finger, const engine::GameObject* g) {
    input_.fingerDown(finger, centreOf(g));
    frame();
  }
  void release(int finger, const engine::GameObject* g) {
    input_.fingerUp(finger, centreOf(g));
    frame();
  }

  TestWorld world;
  engine::InputSystem input;
  engine::EventSystem events;
  engine::InputState& input_ = engine::Input::state();
};

}  // namespace testing_support
