/*
 * Passes torque, brake and steering to one wheel collider and copies the collider's pose to the
 * visible wheel every frame. Torque and brake each clear the other, so the last command wins.
 * Update also looks at the ground contact to set off a bomb.
 */
#include "vehicle/wheel.h"

#include "level/blink_materials.h"
#include "platform/content/reflect.h"

void _Wheel::_SetTorque(float Torque) {
  if (!_whellcollider) return;
  _whellcollider->motorTorque = Torque;
  _whellcollider->brakeTorque = 0;
}

void _Wheel::_SetBrake(float Torque) {
  if (!_whellcollider) return;
  _whellcollider->motorTorque = 0;
  _whellcollider->brakeTorque = Torque;
}

void _Wheel::_SteerAngle(float steerAngle) {
  if (_whellcollider) _whellcollider->steerAngle = steerAngle;
}

void _Wheel::Update() {
  if (!_whellcollider) return;
  if (!_isblast && _whellcollider->GetGroundHit(_wheelhit)) {
    engine::GameObject* ground = _wheelhit.collider ? _wheelhit.collider->gameObject() : nullptr;
    // The name alone is not enough: the object must also carry Blink_Materials, otherwise nothing
    // happens.
    if (ground && ground->name() == "pSphere1") {
      if (auto* bomb = ground->GetComponent<Blink_Materials>()) {
        // Set before the call, so this wheel sets off no second bomb while the flag stays up.
        _isblast = true;
        bomb->Blast();
      }
    }
  }
  _whellcollider->GetWorldPose(_pos, _quat);
  if (_wheelmesh) {
    _wheelmesh->transform().setRotation(_quat);
    _wheelmesh->transform().setPosition(_pos);
  }
}

BARRICADE_COMPONENT(_Wheel) {
  t.field("_isblast", &_Wheel::_isblast);
  t.field("_whellcollider", &_Wheel::_whellcollider);
  t.field("_wheelmesh", &_Wheel::_wheelmesh);
  t.field("_pos", &_Wheel::_pos);
  t.field("_quat", &_Wheel::_quat);
  t.method("_SetTorque", &_Wheel::_SetTorque);
  t.method("_SetBrake", &_Wheel::_SetBrake);
  t.method("_SteerAngle", &_Wheel::_SteerAngle);
}
