#pragma once
// A test world with physics, stepped one fixed step per frame, and a plain four-wheeled test car built from
// engine components only.
#include <array>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_components.h"
#include "support/test_world.h"

namespace testing_support {

class PhysicsTestWorld : public TestWorld {
 public:
  PhysicsTestWorld() { engine.addSystem(&physics); }

  // Runs frames of exactly one fixed step each.
  void steps(int n) { frames(n, engine.fixedDeltaTime); }

  engine::GameObject* object(const std::string& name, engine::Vector3 position,
                             engine::GameObject* parent = nullptr) {
    engine::GameObject* g = engine.createObject(name);
    if (parent) g->transform().SetParent(&parent->transform(), false);
    g->transform().setLocalPosition(position);
    return g;
  }
  engine::BoxCollider* box(engine::GameObject* g, engine::Vector3 size) {
    auto* c = g->AddComponent<engine::BoxCollider>();
    c->size = size;
    return c;
  }
  // A 1000 x 1000 m static road with its top at y = 0.
  engine::GameObject* road(const std::string& name = "Road") {
    engine::GameObject* g = object(name, {0, 0, 0});
    g->AddComponent<engine::MeshFilter>()->mesh = "plane";
    g->transform().setLocalScale({100, 1, 100});
    g->AddComponent<engine::MeshCollider>();
    return g;
  }

  engine::PhysicsWorld physics;
};

// 1200 kg, 1.8 x 0.6 x 4.2 m body, wheelbase 2.6 m, track 1.6 m, wheels of radius 0.35 m; FL, FR, RL, RR.
struct TestCar {
  engine::GameObject* root = nullptr;
  engine::Rigidbody* body = nullptr;
  std::array<engine::WheelCollider*, 4> wheels{};
  static constexpr float wheelbase = 2.6f;

  TestCar(PhysicsTestWorld& w, engine::Vector3 position, const std::string& name = "Car") {
    root = w.object(name, position);
    body = root->AddComponent<engine::Rigidbody>();
    body->mass = 1200;
    body->SetCenterOfMass({0, -0.1f, 0});
    w.box(w.object("Chassis", {0, 0.25f, 0}, root), {1.8f, 0.6f, 4.2f});
    const engine::Vector3 at[4] = {{-0.8f, 0, 1.3f}, {0.8f, 0, 1.3f}, {-0.8f, 0, -1.3f}, {0.8f, 0, -1.3f}};
    const char* names[4] = {"FL", "FR", "RL", "RR"};
    for (int i = 0; i < 4; ++i)
      wheels[i] = w.object(names[i], at[i], root)->AddComponent<engine::WheelCollider>();
  }
  void drive(float torque, float brake = 0, float steer = 0) {
    for (int i = 0; i < 4; ++i) {
      wheels[i]->motorTorque = torque;
      wheels[i]->brakeTorque = brake;
      if (i < 2) wheels[i]->steerAngle = steer;
    }
  }
  float speed() const { return body->velocity().magnitude(); }
  int grounded() const {
    int n = 0;
    for (auto* w : wheels) n += w->isGrounded();
    return n;
  }
};

}  // namespace testing_support
