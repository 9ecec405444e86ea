#pragma once
// Null-safe switches for the scene references a controller holds: a reference the scene left unset, or whose
// object is gone, is skipped.
#include <string>

#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

namespace scene_refs {

inline bool isShown(const engine::Ref<engine::GameObject>& object) {
  engine::GameObject* g = object.get();
  return g && g->activeSelf();
}

inline void show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (engine::GameObject* g = object.get()) g->SetActive(visible);
}

inline void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (engine::Text* t = label.get()) t->text = text;
}

}  // namespace scene_refs
