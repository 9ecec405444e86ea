#pragma once
// The camera test scene from the game's assets: the level HUD, the level camera rig wired to the HUD's drag
// region and wheels, and a box tagged "Player" on a ground; with input, UI events and physics.
#include <stdexcept>

#include "cameras/touch_camera.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace testing_support {

class CameraWorld {
 public:
  explicit CameraWorld(engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
    engine::Application::setPlatform(platform);
    world.engine.setAssets(std::make_shared<engine::Assets>(BARRICADE_ASSETS_DIR));
    world.engine.setBuildList({{"CameraTest", "scenes/camera_test.json"}});
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
    world.engine.addSystem(&physics);
  }

  // Loads the scene and runs its first frame (every start).
  void load() {
    if (!world.engine.loadSceneNow("CameraTest")) throw std::runtime_error(world.engine.lastLoadError());
    frame();
    orbit = world.engine.find("Main Camera")->GetComponent<TouchCamera>();
    zoom = world.engine.find("Main Camera")->GetComponent<TouchZoom>();
  }
  void frame(double dt = 1.0 / 60.0) { world.frames(1, dt); }
  engine::GameObject* active(const std::string& name) { return world.engine.find(name); }
  engine::Vector2 centreOf(const engine::GameObject* g) const {
    return g->GetComponent<engine::RectTransform>()->screenRect().center();
  }

  TestWorld world;
  engine::InputSystem input;
  engine::EventSystem events;
  engine::PhysicsWorld physics;  // the ground and walls the lens keeps out of
  engine::InputState& input_ = engine::Input::state();
  TouchCamera* orbit = nullptr;
  TouchZoom* zoom = nullptr;
};

}  // namespace testing_support
