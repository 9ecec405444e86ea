/*
 * Spreads drive and brake commands over the wheels of a car, steers the front pair and measures
 * the rear axle's speed. Empty wheel slots are skipped.
 */
#include "vehicle/wheel_group.h"

#include <cmath>

#include "platform/content/reflect.h"

namespace {
template <class Fn>
void eachWheel(const Wheel_Group& g, Fn&& fn) {
  for (const engine::Ref<_Wheel>* w : {&g.FL, &g.FR, &g.RL, &g.RR})
    if (*w) fn(**w);
}
}  // namespace

void Wheel_Group::_SetTourqe(float tourqe) {
  // The order matters: _Wheel::_SetBrake zeroes the motor torque, so running it second would leave
  // the car without drive.
  eachWheel(*this, [](_Wheel& w) { w._SetBrake(0); });
  eachWheel(*this, [tourqe](_Wheel& w) { w._SetTorque(tourqe); });
}

void Wheel_Group::_SetBrake(float brake) {
  // Likewise, _SetTorque zeroes the brake and has to come first.
  eachWheel(*this, [](_Wheel& w) { w._SetTorque(0); });
  eachWheel(*this, [brake](_Wheel& w) { w._SetBrake(brake); });
}

void Wheel_Group::_SteerAngle(float steerAngle) {
  for (const engine::Ref<_Wheel>* w : {&FL, &FR})
    if (*w && (*w)->_whellcollider) (*w)->_whellcollider->steerAngle = steerAngle;
}

float Wheel_Group::_GetRWheelSpeed() const {
  if (!RR || !RL || !RR->_whellcollider || !RL->_whellcollider) return 0;
  float rpm = RR->_whellcollider->rpm() + RL->_whellcollider->rpm();
  // Mean rpm times circumference gives metres per minute. At 500 rpm and a radius of 0.3 that is
  // about 942, or 56.5 km/h.
  return std::fabs(rpm * 0.5f * (RR->_whellcollider->radius * 6.2831855f) * 60.0f / 1000.0f);
}

BARRICADE_COMPONENT(Wheel_Group) {
  t.field("FL", &Wheel_Group::FL);
  t.field("FR", &Wheel_Group::FR);
  t.field("RL", &Wheel_Group::RL);
  t.field("RR", &Wheel_Group::RR);
  t.method("_SetTourqe", &Wheel_Group::_SetTourqe);
  t.method("_SetBrake", &Wheel_Group::_SetBrake);
  t.method("_SteerAngle", &Wheel_Group::_SteerAngle);
}
