#pragma once
// A physics test world posing as a level scene (build index 2, after "Splash" and "Menu"), with the game's
// cars, props and materials copied in, an input hub, and a test car driven by a Classic_Car.
#include <array>
#include <filesystem>
#include <string>

#include "controls/hold_buttons.h"
#include "controls/input_ctr.h"
#include "level/game_design.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "state/static_variables.h"
#include "support/physics_test_world.h"
#include "vehicle/classic_car.h"
#include "vehicle/wheel.h"
#include "vehicle/wheel_group.h"

namespace testing_support {

// Every static the car, the props and the driving controls share between levels.
inline void resetDrivingStatics() {
  Static_Variables::ResetValue();
  Classic_Car::autoBrake = false;
  Game_Design::isRevived = false;
  LB_UIController::input = 0;
  LB_UIController::ispress = false;
  RB_UIController::input = 0;
  RB_UIController::ispress = false;
  Input_CTR::Instance.reset();
}

class DrivingWorld : public PhysicsTestWorld {
 public:
  // Loads the scene at `buildIndex`: 0 "Splash", 1 "Menu", 2 "Level".
  explicit DrivingWorld(int buildIndex = 2) {
    resetDrivingStatics();
    namespace fs = std::filesystem;
    for (const char* folder : {"materials", "prefabs/props", "prefabs/cars"}) {
      fs::create_directories(dir.path() / folder);
      fs::copy(fs::path(BARRICADE_ASSETS_DIR) / folder, dir.path() / folder,
               fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    addScene("Splash", "[]");
    addScene("Menu", "[]");
    addScene("Level", "[]");
    engine.loadSceneNow(scenes[buildIndex].name);
    hub = engine.createObject("Input")->AddComponent<Input_CTR>();
  }
  ~DrivingWorld() { resetDrivingStatics(); }

  // One of the game's cars ("car0".."car4").
  Classic_Car* spawnCar(const std::string& name, engine::Vector3 at) {
    engine::GameObject* g =
        engine::Instantiate(engine.assets().prefab("cars/" + name), at, engine::Quaternion::identity());
    return g ? g->GetComponent<Classic_Car>() : nullptr;
  }

  Input_CTR* hub = nullptr;
};

// The plain test car with a wheel part on each wheel collider and the four under a wheel group.
struct WheeledCar : TestCar {
  Wheel_Group* group = nullptr;
  std::array<_Wheel*, 4> parts{};

  WheeledCar(PhysicsTestWorld& w, engine::Vector3 at) : TestCar(w, at) {
    group = root->AddComponent<Wheel_Group>();
    for (int i = 0; i < 4; ++i) {
      parts[i] = wheels[i]->gameObject()->AddComponent<_Wheel>();
      parts[i]->_whellcollider = wheels[i];
    }
    group->FL = parts[0];
    group->FR = parts[1];
    group->RL = parts[2];
    group->RR = parts[3];
  }
};

// The plain test car with its wheels, lights, centre-of-mass marker and engine sound under a Classic_Car.
struct DrivenCar : WheeledCar {
  Classic_Car* car = nullptr;
  engine::GameObject* brakeLights = nullptr;
  engine::GameObject* reverseLights = nullptr;

  DrivenCar(PhysicsTestWorld& w, engine::Vector3 at) : WheeledCar(w, at) {
    root->setTag("Player");
    brakeLights = w.object("Brake_Lights", {0, 0.3f, -2.1f}, root);
    reverseLights = w.object("Reverse_Lights", {0, 0.2f, -2.1f}, root);
    brakeLights->SetActive(false);
    reverseLights->SetActive(false);
    auto* sound = root->AddComponent<engine::AudioSource>();
    sound->clip = std::make_shared<engine::AudioClip>(engine::AudioClip{"engine_loop", 1.0f});
    sound->loop = true;
    sound->playOnAwake = false;
    car = root->AddComponent<Classic_Car>();
    car->WG = group;
    car->COM = w.object("COM", {0, -0.2f, 0.1f}, root);
    car->Brake_Lights = brakeLights;
    car->Reverse_Lights = reverseLights;
    car->maxSteeringAngle = 30;
    car->speedLimit = 20;
  }
  float motor() const { return wheels[0]->motorTorque; }
  float brake() const { return wheels[0]->brakeTorque; }
};

inline int groundedWheels(const Classic_Car& car) {
  int n = 0;
  for (const auto* w : {&car.WG->FL, &car.WG->FR, &car.WG->RL, &car.WG->RR})
    n += (*w)->_whellcollider->isGrounded();
  return n;
}

}  // namespace testing_support
