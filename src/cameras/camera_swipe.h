#pragma once
// The garage camera: one finger over the garage's drag region (the mouse away from a phone) turns the camera
// about its parent, around the car on show. No zoom, nothing kept between visits.
#include "controls/drag_area.h"
#include "platform/core/game_object.h"

class CameraSwipe : public engine::Component {
 public:
  // The garage camera of the loaded scene, looked up again once the cached one is gone.
  static CameraSwipe* Instance();

  engine::Ref<engine::GameObject> target;  // the car on show; the camera turns only while it exists
  float distance = 6;
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float smoothTime = 2;
  float rotationYAxis = 0;
  float rotationXAxis = 0;
  float velocityX = 0;  // degrees per frame
  float velocityY = 0;
  float moveSpeed = 0.01f;  // degrees per pixel of finger movement
  engine::Ref<DragArea> dragArea;

  void Start() override;
  void LateUpdate() override;

  void GetTarget(engine::GameObject* selected);
  bool GetTouchPosition() const;
};
