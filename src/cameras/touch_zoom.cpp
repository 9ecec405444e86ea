/*
 * Measures a two-finger pinch on each Update and leaves it in touchValue, which TouchCamera takes
 * off its wanted distance in LateUpdate.
 */
#include "cameras/touch_zoom.h"

#include "cameras/touch_camera.h"
#include "platform/content/reflect.h"

using engine::Input;
using engine::Touch;
using engine::Vector2;

bool TouchZoom::isOkTouchPosition(const Touch& drag) const {
  const TouchCamera* camera = touchCamera.get();
  return camera && camera->isOkTouchPosition(drag);
}

void TouchZoom::Update() {
  if (Input::touchCount() != 2) {
    touchValue = 0;
    return;
  }
  Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
  // A pinch that is not allowed this frame leaves nothing behind for the camera to apply again.
  if (!isOkTouchPosition(a) && !isOkTouchPosition(b)) {
    touchValue = 0;
    return;
  }
  // The camera exists here: without one isOkTouchPosition is false for both fingers and Update has
  // already returned.
  if (touchCamera->steeringHeld()) {
    touchValue = 0;
    return;
  }
  TouchCamera::HideLevelHelp();
  Vector2 previousA = a.position - a.deltaPosition, previousB = b.position - b.deltaPosition;
  // Fingers now 200 pixels apart that were 220 apart before this frame's movement give 20.
  touchValue = Vector2::Distance(previousA, previousB) - Vector2::Distance(a.position, b.position);
}

BARRICADE_COMPONENT(TouchZoom) {
  t.field("touchValue", &TouchZoom::touchValue);
  t.field("touchCamera", &TouchZoom::touchCamera);
}
