#pragma once
#include "platform/core/game_object.h"
#include "platform/ui/ui.h"

// A transparent region that only reports whether a drag that began on it is going on.
class DragArea : public engine::Component,
                 public engine::IBeginDragHandler,
                 public engine::IDragHandler,
                 public engine::IEndDragHandler {
 public:
  bool dragOnSurfaces = false;

  void OnBeginDrag(engine::PointerEventData&) override { dragOnSurfaces = true; }
  void OnDrag(engine::PointerEventData&) override { dragOnSurfaces = true; }
  void OnEndDrag(engine::PointerEventData&) override { dragOnSurfaces = false; }
  // A hidden region holds no drag.
  void OnDisable() override { dragOnSurfaces = false; }
};
