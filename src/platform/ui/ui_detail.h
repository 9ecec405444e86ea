#pragma once
// Helpers shared by the UI's layout and event-system files.
#include "platform/core/context.h"
#include "platform/core/engine.h"
#include "platform/core/game_object.h"

namespace engine::ui_detail {

inline bool liveInWorld(const GameObject* g) {
  return g && g->inWorld() && !g->destroyPending() && g->activeInHierarchy();
}

// The context of the engine an object is in; the current engine's for an object outside any world.
inline Context& contextOf(const GameObject* g) {
  Engine* e = g ? g->engine() : nullptr;
  return e ? e->context() : Engine::get().context();
}

}  // namespace engine::ui_detail
