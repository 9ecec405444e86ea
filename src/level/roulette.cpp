#include "level/roulette.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "vehicle/classic_car.h"

namespace {
// 6 degrees a second: from heading 0 to 90 takes about 15 seconds.
constexpr float kTurnRate = 5.0f * 1.2f;  // degrees per second of game time
}

void Roulette::Start() {
  target = engine::GameObject::FindWithTag("Player");
  if (is_start) enter = true;
  // The car becomes the table's child while it rides: its place among the children is kept from now.
  if (engine::GameObject* table = _roulette.get())
    table->transform().reserveChildren(table->transform().childCount() + 1);
}

void Roulette::Update() {
  if (!enter) return;
  const float turn = kTurnRate * engine::Time::deltaTime();
  if (engine::GameObject* table = _roulette.get()) table->transform().Rotate({0, turn, 0});
  if (engine::GameObject* obstacles = obstacles_parent.get()) obstacles->transform().Rotate({0, turn, 0});
  if (is_loop) return;
  engine::GameObject* table = _roulette.get();
  // Tested after this frame's turn, so the table rests slightly beyond `to`; at 60 frames a second
  // one step is 0.1 degrees.
  if (table && table->transform().eulerAngles().y > to) {
    enter = false;
    close = true;
  }
}

void Roulette::OnTriggerEnter(engine::Collider&) {
  if (close || enter) return;
  enter = true;
  carOnTable(true);
}

void Roulette::OnTriggerExit(engine::Collider&) {
  carOnTable(false);
}

void Roulette::carOnTable(bool onTable) {
  engine::GameObject* car = target.get();
  if (!car) return;
  engine::Transform* table = onTable && _roulette ? &_roulette->transform() : nullptr;
  // With no table the car keeps its present parent; a null parent is passed on only when the car
  // leaves.
  if (onTable && !table) return;
  // The car is a body: once it is the table's child, the table's turn moves it along (velocity kept).
  car->transform().SetParent(table, true);
  if (auto* driver = car->GetComponent<Classic_Car>()) driver->CenterOfMass();
}

BARRICADE_COMPONENT(Roulette) {
  t.field("_roulette", &Roulette::_roulette);
  t.field("obstacles_parent", &Roulette::obstacles_parent);
  t.field("target", &Roulette::target);
  t.field("to", &Roulette::to);
  t.field("is_loop", &Roulette::is_loop);
  t.field("is_start", &Roulette::is_start);
  t.field("enter", &Roulette::enter);
  t.field("close", &Roulette::close);
}
