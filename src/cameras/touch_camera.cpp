#include "cameras/touch_camera.h"

#include <cmath>

#include "level/game_design.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/services/log.h"
#include "state/static_variables.h"

using engine::Input;
using engine::Quaternion;
using engine::Touch;
using engine::TouchPhase;
using engine::Vector3;
using engine::Mathf::Clamp;
using engine::Mathf::Clamp01;
using engine::Mathf::Lerp;

namespace {

constexpr float kTouchGain = 0.005f;  // degrees per pixel of finger movement
constexpr float kMouseGain = 0.02f;   // times the speed and the mouse axis
constexpr float kPinchGain = 0.05f;   // distance per pixel of pinch
constexpr float kScrollGain = 5.0f;   // distance per unit of the scroll axis (0.5 a wheel notch)
constexpr float kZoomEasing = 5.0f;   // per second
// Longer than a short string holds in place: made once, not on every frame's look at the wheel.
const std::string kScrollAxis = "Mouse ScrollWheel";
// How far the lens keeps from a wall or the ground: beyond the corners of its near plane (0.3 m, 64 degrees).
constexpr float kLensClearance = 0.5f;
constexpr float kLookThroughStep = 0.01f;  // past a moving body the ray goes on from just beyond it
constexpr int kMostBodiesLookedThrough = 8;

// The first static or kinematic collider along the ray, looking through moving bodies (the car itself):
// the distance to it, or a negative value.
float firstObstacle(Vector3 from, Vector3 direction, float reach) {
  float travelled = 0;
  for (int i = 0; i < kMostBodiesLookedThrough && travelled < reach; ++i) {
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(from + direction * travelled, direction, reach - travelled, hit, ~0, false))
      return -1;
    const engine::Rigidbody* body = hit.rigidbody();
    if (!body || body->isKinematic) return travelled + hit.distance;
    travelled += hit.distance + kLookThroughStep;
  }
  return -1;
}

bool dragging(const engine::Ref<DragArea>& area) {
  const DragArea* a = area.get();
  return a && a->dragOnSurfaces;
}

bool held(const engine::Ref<Steering_Controller>& wheel) {
  const Steering_Controller* w = wheel.get();
  return w && w->isValidTouch;
}

// A stored value that is not a number gives way to the default.
float storedOr(const StoredValue<float>& stored, const char* what) {
  // Turns away infinities as well as NaN. A NaN yaw would survive every addition in OrbitTurn and
  // be stored again by OnDisable.
  float v = stored.get();
  if (std::isfinite(v)) return v;
  engine::Log::warning(std::string("The stored camera ") + what + " is not a number; the default is used");
  return stored.defaultValue();
}

}  // namespace

float TouchCamera::ClampAngle(float angle, float min, float max) {
  // Corrects by one turn at most: 370 becomes 10, while 350 stays and is clamped to the upper
  // limit.
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  return Clamp(angle, min, max);
}

bool TouchCamera::isOkTouchPosition(const Touch&) const {
  return dragging(dragAreaLeft) || dragging(dragAreaRight);
}

bool TouchCamera::steeringHeld() const {
  return held(steeringLeft) || held(steeringRight);
}

bool TouchCamera::relaxDragged() const {
  return dragging(relaxAreaLeft) || dragging(relaxAreaRight);
}

bool TouchCamera::dragOrbits() const {
  return isOkTouchPosition(Touch{}) && !relaxDragged() && !steeringHeld();
}

Vector3 TouchCamera::unobstructed(Vector3 centre, Vector3 wanted) {
  Vector3 offset = wanted - centre;
  const float length = offset.magnitude();
  if (!(length > 1e-4f)) return wanted;
  const Vector3 direction = offset / length;
  Vector3 lens = wanted;
  if (float hit = firstObstacle(centre, direction, length + kLensClearance); hit >= 0)
    lens = centre + direction * Clamp(hit - kLensClearance, 0.0f, length);
  // Kept above what lies under it, by the same clearance.
  const Vector3 down{0, -1, 0};
  if (float below = firstObstacle(lens - down * kLensClearance, down, 2 * kLensClearance); below >= 0)
    lens.y += 2 * kLensClearance - below;
  return lens;
}

void TouchCamera::HideLevelHelp() {
  if (Game_Design* level = Game_Design::Instance()) level->HideHelp();
}

void TouchCamera::Start() {
  rotationXAxis = storedOr(Static_Variables::iRotationXAxis, "pitch");
  rotationYAxis = storedOr(Static_Variables::iRotationYAxis, "yaw");
  // Only the wanted distance is restored. The real one starts from its field value and glides
  // there, and the clamps in LateUpdate pull in a stored value outside the limits.
  tDistance = storedOr(Static_Variables::iCameraDistance, "distance");
}

void TouchCamera::OnDisable() {
  // A camera that never started holds no view of its own to keep.
  if (!started()) return;
  Static_Variables::iRotationXAxis = rotationXAxis;
  Static_Variables::iRotationYAxis = rotationYAxis;
  // Stores where the zoom is going, so one still under way is not cut short.
  Static_Variables::iCameraDistance = tDistance;
}

void TouchCamera::LateUpdate() {
  if (!enorbit || !target) return;
  const float dt = engine::Time::deltaTime();
  const bool phone = engine::Application::isMobilePlatform();

  if (phone) {
    const int touches = Input::touchCount();
    if (touches == 1) {
      Touch touch = Input::GetTouch(0);
      if (isOkTouchPosition(touch) && !relaxDragged() && !steeringHeld() &&
          touch.phase == TouchPhase::Moved) {
        velocityX += touch.deltaPosition.x * kTouchGain;
        velocityY += touch.deltaPosition.y * kTouchGain;
      }
    }
    if (touches > 0) HideLevelHelp();
  } else if (Input::GetMouseButton(0)) {
    // As a finger: only a drag that began on the view, and only what it moved since it was pressed.
    if (dragOrbits() && !Input::GetMouseButtonDown(0)) {
      velocityX += xSpeed * Input::GetAxis("Mouse X") * kMouseGain;
      velocityY += ySpeed * Input::GetAxis("Mouse Y") * kMouseGain;
    }
    HideLevelHelp();
  }

  const TouchZoom* zoom = touchZoom.get();
  tDistance = Clamp(tDistance - kPinchGain * (zoom ? zoom->touchValue : 0.0f), distanceMin, distanceMax);
  // Away from a phone the mouse wheel zooms as well.
  if (!phone)
    tDistance = Clamp(tDistance - kScrollGain * Input::GetAxis(kScrollAxis), distanceMin, distanceMax);
  distance = Lerp(distance, tDistance, Clamp01(kZoomEasing * dt));

  OrbitTurn{rotationXAxis, rotationYAxis, velocityX, velocityY, yMinLimit, yMaxLimit, smoothTime}.step(
      *transform(), distance, dt);
  // The angles and the distance stay as they are; only the lens is brought out of the ground and walls.
  if (const engine::Transform* centre = transform()->parent()) {
    const Vector3 wanted = transform()->position();
    const Vector3 lens = unobstructed(centre->position(), wanted);
    if (lens != wanted) transform()->setPosition(lens);
  }
}

void OrbitTurn::step(engine::Transform& camera, float distance, float dt) {
  rotationYAxis += velocityX;
  // Positive velocityY lowers the pitch. Reaching a limit does not clear the velocity, which just
  // decays; yaw has no limit.
  rotationXAxis = TouchCamera::ClampAngle(rotationXAxis - velocityY, yMinLimit, yMaxLimit);
  Quaternion rotation = Quaternion::Euler(rotationXAxis, rotationYAxis, 0);
  camera.setLocalRotation(rotation);
  // Turning the offset with the camera keeps the parent's origin straight ahead: at zero angles
  // and distance 7.5 the camera sits at (0, 0, -7.5). The target's position plays no part.
  camera.setLocalPosition(rotation * Vector3{0, 0, -distance});
  // Decays after the move, so the first frame turns by the full velocity. With smoothTime 2 at 60
  // frames per second 1/30 is lost per frame, so 0.5 degrees per frame adds up to about 15
  // degrees. Clamp01 stops a long frame from reversing the turn.
  velocityX = Lerp(velocityX, 0, Clamp01(dt * smoothTime));
  velocityY = Lerp(velocityY, 0, Clamp01(dt * smoothTime));
}

BARRICADE_COMPONENT(TouchCamera) {
  t.field("target", &TouchCamera::target);
  t.field("distance", &TouchCamera::distance);
  t.field("xSpeed", &TouchCamera::xSpeed);
  t.field("ySpeed", &TouchCamera::ySpeed);
  t.field("yMinLimit", &TouchCamera::yMinLimit);
  t.field("yMaxLimit", &TouchCamera::yMaxLimit);
  t.field("distanceMin", &TouchCamera::distanceMin);
  t.field("distanceMax", &TouchCamera::distanceMax);
  t.field("smoothTime", &TouchCamera::smoothTime);
  t.field("rotationYAxis", &TouchCamera::rotationYAxis);
  t.field("rotationXAxis", &TouchCamera::rotationXAxis);
  t.field("velocityX", &TouchCamera::velocityX);
  t.field("velocityY", &TouchCamera::velocityY);
  t.field("tDistance", &TouchCamera::tDistance);
  t.field("touchZoom", &TouchCamera::touchZoom);
  t.field("dragAreaLeft", &TouchCamera::dragAreaLeft);
  t.field("dragAreaRight", &TouchCamera::dragAreaRight);
  t.field("steeringLeft", &TouchCamera::steeringLeft);
  t.field("steeringRight", &TouchCamera::steeringRight);
  t.field("relaxAreaLeft", &TouchCamera::relaxAreaLeft);
  t.field("relaxAreaRight", &TouchCamera::relaxAreaRight);
  t.field("enorbit", &TouchCamera::enorbit);
}
