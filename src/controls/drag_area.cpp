/*
 * Registers DragArea's drag flag for reflection under its own name.
 */
#include "controls/drag_area.h"

#include "platform/content/reflect.h"

BARRICADE_COMPONENT(DragArea) {
  t.field("dragOnSurfaces", &DragArea::dragOnSurfaces);
}
