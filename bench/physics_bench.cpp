// The cost of one physics step: cars driving in circles among 300 static boxes on a road.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"

using namespace engine;

namespace {

struct Scene {
  Engine engine;
  PhysicsWorld physics;
  std::vector<WheelCollider*> wheels;

  // Batched boxes are static geometry placed once; unbatched ones are checked for movement every step.
  Scene(int cars, int boxes, bool batched) {
    engine.addSystem(&physics);
    GameObject* road = engine.createObject("Road");
    road->AddComponent<MeshFilter>()->mesh = "plane";
    road->transform().setLocalScale({100, 1, 100});
    road->AddComponent<MeshCollider>();
    for (int i = 0; i < boxes; ++i) {
      GameObject* b = engine.createObject("Box");
      // The step of about 2.4 radians is the golden angle, which keeps neighbouring boxes apart.
      // The radius runs from 40 for box 0 to 40 + 0.5 * 299 = 189.5 for the last of 300.
      float angle = i * 2.39996f;  // a sunflower spiral, none on the cars' circles
      float r = 40 + 0.5f * i;
      b->transform().setPosition({r * std::cos(angle), 0.5f, r * std::sin(angle)});
      b->AddComponent<BoxCollider>();
      b->isStatic = batched;
    }
    // Cars stand 6 units apart along x: a single car sits at -27, ten cars span -27 to 27.
    for (int c = 0; c < cars; ++c) addCar({c * 6.0f - 27.0f, 0.6f, 0});
    // Runs before torque and steering are set, so the cars can drop onto their wheels first.
    for (int i = 0; i < 50; ++i) engine.runFrame(engine.fixedDeltaTime);
    for (size_t i = 0; i < wheels.size(); ++i) {
      wheels[i]->motorTorque = 300;
      // addCar appends four wheels per car with the front pair first, so indices 0 and 1 of each
      // group steer while all four drive. The angle is never changed afterwards, which keeps the
      // cars circling.
      if (i % 4 < 2) wheels[i]->steerAngle = 20;
    }
  }

  void addCar(Vector3 at) {
    GameObject* car = engine.createObject("Car");
    car->transform().setPosition(at);
    auto* rb = car->AddComponent<Rigidbody>();
    rb->mass = 1200;
    rb->drag = 0.2f;
    rb->SetCenterOfMass({0, -0.1f, 0});
    GameObject* chassis = engine.createObject("Chassis");
    chassis->transform().SetParent(&car->transform(), false);
    chassis->transform().setLocalPosition({0, 0.25f, 0});
    chassis->AddComponent<BoxCollider>()->size = {1.8f, 0.6f, 4.2f};
    // The front pair (z = 1.3) must stay first, because the constructor picks the steered wheels
    // by their index.
    const Vector3 mounts[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    for (Vector3 m : mounts) {
      GameObject* w = engine.createObject("Wheel");
      w->transform().SetParent(&car->transform(), false);
      w->transform().setLocalPosition(m);
      wheels.push_back(w->AddComponent<WheelCollider>());
    }
  }
};

void stepBench(benchmark::State& state, int cars, int boxes, bool batched) {
  Scene scene(cars, boxes, batched);
  // Calls the physics step directly instead of runFrame, so the rest of the engine's frame and the
  // scene's construction stay out of the timing.
  for (auto _ : state) scene.physics.fixedStep(scene.engine.fixedDeltaTime);
  state.counters["steps"] = static_cast<double>(scene.physics.stepCount());
}

void BM_PhysicsStep_OneCar_300Boxes(benchmark::State& state) {
  stepBench(state, 1, 300, true);
}
void BM_PhysicsStep_TenCars_300Boxes(benchmark::State& state) {
  stepBench(state, 10, 300, true);
}
// Differs from the one-car case above only in the boxes' static flag, so the gap between the two
// results is the price of unbatched boxes.
void BM_PhysicsStep_OneCar_300UnbatchedBoxes(benchmark::State& state) {
  stepBench(state, 1, 300, false);
}
BENCHMARK(BM_PhysicsStep_OneCar_300Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep_TenCars_300Boxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep_OneCar_300UnbatchedBoxes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
