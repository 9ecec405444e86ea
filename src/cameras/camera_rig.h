#pragma once
// A rig whose camera hangs on a pivot below the rig object: the rig follows, the pivot and the camera
// below it give the view.
#include "cameras/target_follow.h"

class CameraRig : public TargetFollow {
 public:
  engine::Ref<engine::GameObject> m_Cam;    // the camera's object, the first camera below the rig
  engine::Ref<engine::GameObject> m_Pivot;  // the camera's parent
  engine::Vector3 m_LastTargetPosition;

  void Awake() override;
};
