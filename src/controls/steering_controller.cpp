/*
 * Lets a finger turn an on-screen wheel and passes the turn to the input hub as a value rounded to
 * hundredths. Pointer events only record whether the wheel is held and where the finger is; Update
 * does the turning, once a frame. It finds the wheel's parts when needed, follows a moved layout,
 * changes the angle, then publishes the result, and this order matters because each step uses what
 * the one before it set. Once released, the wheel steps back to the centre.
 */
#include "controls/steering_controller.h"

#include <cmath>
#include <limits>

#include "controls/input_ctr.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/services/log.h"

using engine::EventTriggerType;
using engine::PointerEventData;
using engine::Vector2;

// The angle between straight up and d, in degrees from 0 to 180. It has no sign: left and right
// give the same value, so the caller must tell the sides apart.
float Steering_Controller::angleFromUp(Vector2 d) {
  const Vector2 up{0, 1};
  float m = std::sqrt(up.sqrMagnitude() * d.sqrMagnitude());
  // A finger exactly on the centre has no direction, and dividing by its zero length would give
  // NaN.
  if (m < 1e-15f) return 0;
  // Rounding can push the cosine slightly past 1 or -1, where acos has no result, hence the clamp.
  return std::acos(engine::Mathf::Clamp(Vector2::Dot(up, d) / m, -1.0f, 1.0f)) * 57.29578f;
}

void Steering_Controller::Awake() {
  steeringWheelTexture = GetComponent<engine::Image>();
  isValidTouch = false;
}

// The angle itself is kept, so a wheel shown again runs back to the centre from where it was.
void Steering_Controller::OnDisable() {
  steeringWheelPressed = false;
  isValidTouch = false;
  input = 0;
  // A hidden wheel writes nothing more: the car would keep the last turn it was given.
  if (Input_CTR* hub = Input_CTR::Instance.get()) hub->Steerinput = 0;
}

void Steering_Controller::Update() {
  isValidTouch = steeringWheelPressed;
  // Setup waits for the first frame and is skipped once the rectangle is known, so the event
  // handlers are not added again.
  if (!steeringWheelRect && steeringWheelTexture) SteeringWheelInit();
  followLayout();
  SteeringWheelControlling();
  input = GetSteeringWheelInput();
  if (Input_CTR* hub = Input_CTR::Instance.get()) hub->Steerinput = input;
}

void Steering_Controller::SteeringWheelInit() {
  engine::Image* image = steeringWheelTexture.get();
  steeringWheelObject = image->gameObject();
  steeringWheelRect = image->rectTransform();
  steeringWheelCanvasGroup = image->gameObject()->GetComponent<engine::CanvasGroup>();
  if (engine::RectTransform* rect = steeringWheelRect.get()) {
    engine::Vector3 p = rect->position();
    steeringWheelCenter = {p.x, p.y};
  }
  SteeringWheelEventsInit();
}

void Steering_Controller::followLayout() {
  engine::RectTransform* rect = steeringWheelRect.get();
  if (!rect) return;
  engine::Vector3 p = rect->position();
  // Shifts under half a unit on both axes count as no move.
  if (std::fabs(p.x - steeringWheelCenter.x) < 0.5f && std::fabs(p.y - steeringWheelCenter.y) < 0.5f) return;
  steeringWheelCenter = {p.x, p.y};
  // A finger held through the change turns the wheel from where it is now, not by the jump of the centre.
  if (steeringWheelPressed) steeringWheelTempAngle = angleFromUp(steeringWheelTouchPos - steeringWheelCenter);
}

void Steering_Controller::SteeringWheelEventsInit() {
  engine::GameObject* wheel = steeringWheelObject.get();
  eventTrigger = wheel->GetComponent<engine::EventTrigger>();
  if (!eventTrigger) {
    engine::Log::warning("Steering wheel " + wheel->path() + " has no EventTrigger; one is added");
    eventTrigger = wheel->AddComponent<engine::EventTrigger>();
  }
  engine::EventTrigger* trigger = eventTrigger.get();
  trigger->add(EventTriggerType::PointerDown, this, [this](PointerEventData& e) {
    steeringWheelPressed = true;
    e.Use();
    steeringWheelTouchPos = e.position;
    // Taking the starting angle here means that the press alone does not turn the wheel; only
    // later movement does.
    steeringWheelTempAngle = angleFromUp(steeringWheelTouchPos - steeringWheelCenter);
  });
  // Only the position is stored, so several drag events within one frame add up to a single turn
  // in Update.
  trigger->add(EventTriggerType::Drag, this, [this](PointerEventData& e) {
    e.Use();
    steeringWheelTouchPos = e.position;
  });
  trigger->add(EventTriggerType::EndDrag, this, [this](PointerEventData&) { steeringWheelPressed = false; });
  // A finger lifted without dragging produces no end of drag; the lift alone releases the wheel.
  trigger->add(EventTriggerType::PointerUp, this,
               [this](PointerEventData&) { steeringWheelPressed = false; });
}

void Steering_Controller::SteeringWheelControlling() {
  engine::RectTransform* rect = steeringWheelRect.get();
  if (!steeringWheelCanvasGroup || !rect) {
    if (engine::GameObject* wheel = steeringWheelObject.get()) wheel->SetActive(false);
    return;
  }
  if (engine::GameObject* wheel = steeringWheelObject.get(); wheel && !wheel->activeSelf())
    wheel->SetActive(true);

  if (steeringWheelPressed) {
    steeringWheelNewAngle = angleFromUp(steeringWheelTouchPos - steeringWheelCenter);
    // Near the centre a tiny movement swings the angle widely, so it turns nothing there. The
    // reference angle below is still updated, so leaving this zone causes no jump.
    if (Vector2::Distance(steeringWheelCenter, steeringWheelTouchPos) > steeringWheelCenterDeadZoneRadius) {
      float delta = steeringWheelNewAngle - steeringWheelTempAngle;
      // Clockwise movement raises the unsigned angle on the right half and lowers it on the left.
      // From 30 to 40 on the right adds 10; from 120 to 100 on the left gives a delta of -20, and
      // subtracting that adds 20.
      if (steeringWheelTouchPos.x > steeringWheelCenter.x)
        steeringWheelAngle += delta;
      else
        steeringWheelAngle -= delta;
    }
    // Turning past full lock is not saved up, so the wheel answers at once when the finger turns
    // back.
    steeringWheelAngle = engine::Mathf::Clamp(steeringWheelAngle, -steeringWheelMaximumsteerAngle,
                                              steeringWheelMaximumsteerAngle);
    steeringWheelTempAngle = steeringWheelNewAngle;
  } else {
    if (std::fabs(steeringWheelAngle) < std::numeric_limits<float>::denorm_min() * 8) {
      // Already centred.
    } else if (std::fabs(steeringWheelAngle) < std::fabs(steeringWheelResetPosSpeed)) {
      // A full step from here would overshoot and swing around the centre. With a step of 5, an
      // angle of 12 goes to 7, then 2, then 0.
      steeringWheelAngle = 0;
      return;  // the image is redrawn at 0 on the next frame
    } else {
      steeringWheelAngle += steeringWheelAngle > 0 ? -steeringWheelResetPosSpeed : steeringWheelResetPosSpeed;
    }
  }
  // The stored angle grows clockwise while a positive turn about z runs anticlockwise, hence the
  // minus sign.
  rect->transform()->setRotation(engine::Quaternion::Euler(0, 0, -steeringWheelAngle));
}

// With a maximum of 270, an angle of 100 gives 37.04, which rounds to 37 and returns 0.37. Full
// lock gives 1 or -1.
float Steering_Controller::GetSteeringWheelInput() const {
  float r = steeringWheelAngle / steeringWheelMaximumsteerAngle * 100.0f;
  return static_cast<float>(engine::Mathf::RoundToInt(r)) / 100.0f;
}

// The wheel's own parts are found at its first frame; only the settings and the state are fields.
BARRICADE_COMPONENT(Steering_Controller) {
  t.field("steeringWheelTempAngle", &Steering_Controller::steeringWheelTempAngle);
  t.field("steeringWheelNewAngle", &Steering_Controller::steeringWheelNewAngle);
  t.field("steeringWheelPressed", &Steering_Controller::steeringWheelPressed);
  t.field("steeringWheelCenter", &Steering_Controller::steeringWheelCenter);
  t.field("steeringWheelTouchPos", &Steering_Controller::steeringWheelTouchPos);
  t.field("isValidTouch", &Steering_Controller::isValidTouch);
  t.field("input", &Steering_Controller::input);
  t.field("steeringWheelAngle", &Steering_Controller::steeringWheelAngle);
  // The steering value is divided by this setting, so it must be above 0.
  t.field("steeringWheelMaximumsteerAngle", &Steering_Controller::steeringWheelMaximumsteerAngle);
  t.field("steeringWheelResetPosSpeed", &Steering_Controller::steeringWheelResetPosSpeed);
  t.field("steeringWheelCenterDeadZoneRadius", &Steering_Controller::steeringWheelCenterDeadZoneRadius);
}
