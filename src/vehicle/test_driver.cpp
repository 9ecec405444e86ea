/*
 * Feeds a wheel group fixed drive, brake and steering values.
 */
#include "vehicle/test_driver.h"

#include "platform/content/reflect.h"

void TestDriver::FixedUpdate() {
  if (!wheels) return;
  // With cruiseSpeed 10, a body at 10 or faster gets zero torque and no brake; without a body the
  // torque is never cut.
  if (brake > 0)
    wheels->_SetBrake(brake);
  else if (cruiseSpeed > 0 && body && body->velocity().magnitude() >= cruiseSpeed)
    wheels->_SetTourqe(0);
  else
    wheels->_SetTourqe(torque);
  wheels->_SteerAngle(steer);
}

BARRICADE_COMPONENT(TestDriver) {
  t.field("wheels", &TestDriver::wheels);
  t.field("body", &TestDriver::body);
  t.field("torque", &TestDriver::torque);
  t.field("brake", &TestDriver::brake);
  t.field("steer", &TestDriver::steer);
  t.field("cruiseSpeed", &TestDriver::cruiseSpeed);
}
