#include "controls/drag_area.h"

#include "platform/reflect.h"

BARRICADE_COMPONENT(DragArea) {
  t.field("dragOnSurfaces", &DragArea::dragOnSurfaces);
}
