#pragma once
// The level's orbit camera: a drag over the HUD's drag regions turns the camera about its parent, a pinch
// (TouchZoom) or the mouse wheel moves it in and out. The turn carries on briefly after the finger lifts.
// The angles and the zoom are kept in the settings store from one level to the next.
#include "cameras/touch_zoom.h"
#include "controls/drag_area.h"
#include "controls/steering_controller.h"
#include "platform/core/game_object.h"
#include "platform/input/input.h"

// The turn both orbit cameras share, one frame of dt: yaw and pitch move by the angular velocities (the pitch
// kept within its limits), the camera is placed `distance` from its parent looking at it, and the velocities
// die away by dt * smoothTime.
struct OrbitTurn {
  float& rotationXAxis;
  float& rotationYAxis;
  float& velocityX;
  float& velocityY;
  float yMinLimit, yMaxLimit, smoothTime;
  void step(engine::Transform& camera, float distance, float dt);
};

class TouchCamera : public engine::Component {
 public:
  engine::Ref<engine::GameObject> target;  // the orbit runs only while it exists
  float distance = 7.5f;                   // from the orbit centre (the parent) now
  float xSpeed = 120;                      // mouse gain, yaw
  float ySpeed = 120;                      // mouse gain, pitch
  float yMinLimit = -20;                   // pitch limits, degrees
  float yMaxLimit = 80;
  float distanceMin = 0.5f;
  float distanceMax = 15;
  float smoothTime = 2;  // per second: how fast the turn dies away
  float rotationYAxis = 0;
  float rotationXAxis = 0;
  float velocityX = 0;  // degrees per frame
  float velocityY = 0;
  float tDistance = 15;  // where the zoom is going
  engine::Ref<TouchZoom> touchZoom;
  engine::Ref<DragArea> dragAreaLeft;
  engine::Ref<DragArea> dragAreaRight;
  engine::Ref<Steering_Controller> steeringLeft;
  engine::Ref<Steering_Controller> steeringRight;
  engine::Ref<DragArea> relaxAreaLeft;  // a drag that began here blocks orbiting
  engine::Ref<DragArea> relaxAreaRight;
  bool enorbit = true;

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  // A drag is going on over one of the two drag regions (the touch itself is not looked at).
  bool isOkTouchPosition(const engine::Touch& drag) const;
  static float ClampAngle(float angle, float min, float max);

  // Either steering wheel has a finger on it this frame.
  bool steeringHeld() const;
  // A drag is going on over one of the relax regions.
  bool relaxDragged() const;
  // A drag over a drag region may turn the view: none over a relax region, no wheel held.
  bool dragOrbits() const;
  // Where the lens goes on its way from the orbit centre to `wanted` (world positions): in front of the
  // first wall or ground it would pass into, and above the ground under it.
  static engine::Vector3 unobstructed(engine::Vector3 centre, engine::Vector3 wanted);
  // Hides the level's help panel, when the scene has a level controller.
  static void HideLevelHelp();
};
