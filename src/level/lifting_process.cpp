#include "level/lifting_process.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "vehicle/classic_car.h"

namespace {
constexpr float kArrived = 1e-6f;  // squared distance at which two positions count as one (a millimetre)
}

void Lifting_Process::Update() {
  engine::GameObject* goal = target.get();
  if (!goal) return;
  const engine::Vector3 at = transform()->position();
  const engine::Vector3 to = goal->transform().position();
  if ((at - to).sqrMagnitude() >= kArrived) {
    transform()->setPosition(engine::Vector3::MoveTowards(at, to, speed * engine::Time::deltaTime()));
  } else if (Classic_Car::autoBrake) {
    // At the top: let the car drive off. Stays so, releasing any later hold while the lift is up.
    Classic_Car::autoBrake = false;
  }
}

BARRICADE_COMPONENT(Lifting_Process) {
  t.field("target", &Lifting_Process::target);
  t.field("speed", &Lifting_Process::speed);
}
