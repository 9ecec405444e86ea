#include "vehicle/classic_car.h"

#include "platform/content/reflect.h"

BARRICADE_COMPONENT(Classic_Car) {
  t.field("CarPrice", &Classic_Car::CarPrice);
  t.field("CarRewardedPrice", &Classic_Car::CarRewardedPrice);
  t.field("garageMode", &Classic_Car::garageMode);
  t.field("WG", &Classic_Car::WG);
  t.field("motorTorque", &Classic_Car::motorTorque);
  t.field("brakeTorque", &Classic_Car::brakeTorque);
  t.field("maxSteeringAngle", &Classic_Car::maxSteeringAngle);
  t.field("COM", &Classic_Car::COM);
  t.field("carBody", &Classic_Car::carBody);
  t.field("speedLimit", &Classic_Car::speedLimit);
  t.field("Brake_Lights", &Classic_Car::Brake_Lights);
  t.field("Reverse_Lights", &Classic_Car::Reverse_Lights);
  t.field("maxTorque", &Classic_Car::maxTorque);
  t.field("smoothTime", &Classic_Car::smoothTime);
  t.field("velocity", &Classic_Car::velocity);
  t.field("maxBrake", &Classic_Car::maxBrake);
  t.field("smoothBrake", &Classic_Car::smoothBrake);
  t.field("speed", &Classic_Car::speed);
  t.field("gameWin", &Classic_Car::gameWin);
  t.field("blinkObject", &Classic_Car::blinkObject);
  t.field("blinkMat", &Classic_Car::blinkMat);
  t.field("originalMaterial", &Classic_Car::originalMaterial);
  t.field("startBlinking", &Classic_Car::startBlinking);
  t.field("Blast", &Classic_Car::Blast);
  t.field("engineSound", &Classic_Car::engineSound);
  t.field("accelInput", &Classic_Car::accelInput);
  t.field("resetTime", &Classic_Car::resetTime);
}
