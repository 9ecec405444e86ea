/*
 * Walks the object's subtree depth first each time the component is enabled, flagging every object
 * static.
 */
#include "level/batching.h"

#include "platform/content/reflect.h"

namespace {
void markStatic(engine::GameObject* g) {
  g->isStatic = true;
  for (engine::Transform* child : g->transform().children()) markStatic(child->gameObject());
}
}  // namespace

void Batching::OnEnable() {
  markStatic(gameObject());
}

BARRICADE_COMPONENT(Batching) {}
