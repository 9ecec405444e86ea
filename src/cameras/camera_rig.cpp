/*
 * Finds the rig's camera when the object awakes and takes that camera's direct parent as the
 * pivot; without a camera both references keep the values they had.
 */
#include "cameras/camera_rig.h"

#include "platform/content/reflect.h"
#include "platform/render/render_components.h"
#include "platform/services/log.h"

void CameraRig::Awake() {
  engine::Camera* cam = GetComponentInChildren<engine::Camera>();
  if (!cam) {
    engine::Log::warning("Camera rig " + gameObject()->path() + " has no camera below it");
    return;
  }
  m_Cam = cam->gameObject();
  m_Pivot = cam->gameObject()->parent();
}

BARRICADE_COMPONENT_DERIVED(CameraRig, TargetFollow) {
  t.field("m_Cam", &CameraRig::m_Cam);
  t.field("m_Pivot", &CameraRig::m_Pivot);
  t.field("m_LastTargetPosition", &CameraRig::m_LastTargetPosition);
}
