/*
 * Swaps a renderer between two shared materials on a timer. Start finds the renderer and its
 * material and sets the cycle length; Update adds frame time and switches once per half, with
 * ismatchanged keeping it from setting the same material each frame. Blast acts whatever the type
 * and is guarded by a flag in Static_Variables.
 */
#include "level/blink_materials.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "state/static_variables.h"

void Blink_Materials::Start() {
  if (myType != Type::Blink) return;
  // The blinking renderer sits on the second child.
  if (engine::Transform* child = transform()->GetChild(1)) {
    meshrender = child->gameObject()->GetComponent<engine::MeshRenderer>();
    if (meshrender) currentmat = meshrender->sharedMaterial();
  }
  // With WaitTime 1 the original material shows for the first second and the other for the next;
  // past 2 the timer restarts at 0.
  ResetPoint = WaitTime * 2;
}

void Blink_Materials::Update() {
  if (myType != Type::Blink) return;
  timer += engine::Time::deltaTime();
  if (timer < WaitTime && !ismatchanged) {
    if (meshrender) meshrender->setSharedMaterial(currentmat);
    ismatchanged = true;
    ischangeablemat = false;
  }
  if (timer > WaitTime && ismatchanged) {
    if (meshrender) meshrender->setSharedMaterial(changeablemat);
    ismatchanged = false;
    ischangeablemat = true;
  }
  if (timer > ResetPoint) timer = 0;
}

void Blink_Materials::Blast() {
  if (Static_Variables::isexplode) return;
  engine::Destroy(gameObject()->parent(), 0.1f);
  Static_Variables::isexplode = true;
}

BARRICADE_COMPONENT(Blink_Materials) {
  t.field("myType", &Blink_Materials::myType, {"Blink", "Collide"});
  t.field("timer", &Blink_Materials::timer);
  t.field("WaitTime", &Blink_Materials::WaitTime);
  t.field("ResetPoint", &Blink_Materials::ResetPoint);
  t.field("meshrender", &Blink_Materials::meshrender);
  t.field("currentmat", &Blink_Materials::currentmat);
  t.field("changeablemat", &Blink_Materials::changeablemat);
  t.field("ismatchanged", &Blink_Materials::ismatchanged);
  t.field("ischangeablemat", &Blink_Materials::ischangeablemat);
  t.method("Blast", &Blink_Materials::Blast);
}
