/*
 * Turns the camera by dragging with a finger or the mouse. Start() takes the starting angles from
 * the transform; LateUpdate() adds each frame's drag to two velocities and hands them, with the
 * angles and limits, to OrbitTurn, which moves the transform. The target only decides whether this
 * runs at all.
 */
#include "cameras/camera_swipe.h"

#include "cameras/touch_camera.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"

using engine::Input;
using engine::Vector3;

namespace {
engine::Ref<CameraSwipe> instance;
// Scales mouse input only: an xSpeed of 100 with an axis reading of 0.5 adds 100 * 0.5 * 0.02 = 1
// to velocityX.
constexpr float kMouseGain = 0.02f;
}  // namespace

CameraSwipe* CameraSwipe::Instance() {
  // The search runs on first use and its result is kept; while nothing is found, every call
  // searches again and returns null.
  if (!instance) instance = engine::FindObjectOfType<CameraSwipe>(true);
  return instance.get();
}

void CameraSwipe::Start() {
  // For example, a pitch read as 350 is stored as -10, while 40 stays 40.
  Vector3 e = transform()->rotation().eulerAngles();
  rotationYAxis = e.y;
  // Euler angles read back in 0..360; a camera tipped up reads as a negative pitch, not one near 360.
  rotationXAxis = e.x > 180.0f ? e.x - 360.0f : e.x;
}

void CameraSwipe::GetTarget(engine::GameObject* selected) {
  target = selected;
}

// False also when no drag area is assigned, which turns off both touch and mouse dragging.
bool CameraSwipe::GetTouchPosition() const {
  const DragArea* area = dragArea.get();
  return area && area->dragOnSurfaces;
}

void CameraSwipe::LateUpdate() {
  if (!target) return;
  const float dt = engine::Time::deltaTime();
  if (engine::Application::isMobilePlatform()) {
    // Exactly one finger steers; with two or more on the screen nothing is added.
    if (Input::touchCount() == 1 && GetTouchPosition()) {
      engine::Touch touch = Input::GetTouch(0);
      // Not multiplied by the frame time, because deltaPosition is already the movement since the
      // last frame.
      velocityX += touch.deltaPosition.x * moveSpeed;
      velocityY += touch.deltaPosition.y * moveSpeed;
    }
  } else if (Input::GetMouseButton(0) && !Input::GetMouseButtonDown(0) && GetTouchPosition()) {
    // As a finger: only a drag that began on the view, and only what it moved since it was pressed.
    velocityX += xSpeed * Input::GetAxis("Mouse X") * kMouseGain;
    velocityY += ySpeed * Input::GetAxis("Mouse Y") * kMouseGain;
  }

  // Runs on frames without input too, since the velocities are kept from one frame to the next.
  OrbitTurn{rotationXAxis, rotationYAxis, velocityX, velocityY, yMinLimit, yMaxLimit, smoothTime}.step(
      *transform(), distance, dt);
}

BARRICADE_COMPONENT(CameraSwipe) {
  t.field("target", &CameraSwipe::target);
  t.field("distance", &CameraSwipe::distance);
  t.field("xSpeed", &CameraSwipe::xSpeed);
  t.field("ySpeed", &CameraSwipe::ySpeed);
  t.field("yMinLimit", &CameraSwipe::yMinLimit);
  t.field("yMaxLimit", &CameraSwipe::yMaxLimit);
  t.field("smoothTime", &CameraSwipe::smoothTime);
  // Start() overwrites both angles from the transform, so values set before it do not last.
  t.field("rotationYAxis", &CameraSwipe::rotationYAxis);
  t.field("rotationXAxis", &CameraSwipe::rotationXAxis);
  t.field("velocityX", &CameraSwipe::velocityX);
  t.field("velocityY", &CameraSwipe::velocityY);
  t.field("moveSpeed", &CameraSwipe::moveSpeed);
  t.field("dragArea", &CameraSwipe::dragArea);
}
