/*
 * Checks the layer between the car and its wheel colliders: group commands for torque, brake and
 * steering, the rear speed reading, bomb contact and the visible wheel model. Each test builds a
 * wheeled car in a physics world, issues commands or moves the body, and reads the colliders or
 * parts back. Cases that must not influence one another get a local world in place of the
 * fixture's.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "level/blink_materials.h"
#include "state/static_variables.h"
#include "support/driving_world.h"
#include "vehicle/wheel.h"
#include "vehicle/wheel_group.h"

using namespace engine;
using testing_support::PhysicsTestWorld;
using testing_support::WheeledCar;

namespace {

class WheelTest : public ::testing::Test {
 protected:
  // Static state outlives a test, so it is cleared before and after; a raised isexplode must not
  // reach the next one.
  void SetUp() override { Static_Variables::ResetValue(); }
  void TearDown() override { Static_Variables::ResetValue(); }
  PhysicsTestWorld world;
};

TEST_F(WheelTest, TorqueAndBrakeCommandsReachAllFourWheelsAndClearEachOther) {
  WheeledCar car(world, {0, 0.6f, 0});
  // Braking first gives the torque command something to clear; the second brake call then checks
  // the opposite direction.
  car.group->_SetBrake(300);
  car.group->_SetTourqe(800);
  for (auto* w : car.wheels) {
    EXPECT_EQ(w->motorTorque, 800);
    EXPECT_EQ(w->brakeTorque, 0);
  }
  car.group->_SetBrake(300);
  for (auto* w : car.wheels) {
    EXPECT_EQ(w->motorTorque, 0);
    EXPECT_EQ(w->brakeTorque, 300);
  }
}

TEST_F(WheelTest, OnlyTheFrontWheelsSteer) {
  WheeledCar car(world, {0, 0.6f, 0});
  for (float angle : {25.0f, -12.5f}) {
    car.group->_SteerAngle(angle);
    EXPECT_EQ(car.wheels[0]->steerAngle, angle);
    EXPECT_EQ(car.wheels[1]->steerAngle, angle);
    EXPECT_EQ(car.wheels[2]->steerAngle, 0);
    EXPECT_EQ(car.wheels[3]->steerAngle, 0);
  }
}

TEST_F(WheelTest, RearWheelSpeedIsTheRearAxlesRoadSpeedInKilometresPerHourEitherWay) {
  for (float rpm : {300.0f, -300.0f}) {
    PhysicsTestWorld w;
    w.road();
    WheeledCar car(w, {0, 0.465f, 0});
    car.body->isKinematic = true;
    // 300 rpm is 5 turns a second; times 2 x pi x 0.35 m that is about 11.0 m/s, or 39.58 km/h.
    // The reading is the same for -300, so it has no sign.
    float speed = rpm / 60 * 2 * Mathf::PI * 0.35f;  // metres per second at the wheels' rim
    for (int i = 1; i <= 20; ++i) {
      // The kinematic body is moved by hand, about 0.22 m per 0.02 s step, so the wheels turn from
      // road motion alone.
      car.body->MovePosition({0, 0.465f, speed * 0.02f * i});
      w.steps(1);
    }
    EXPECT_NEAR(car.wheels[2]->rpm(), rpm, 0.05f);
    EXPECT_NEAR(car.group->_GetRWheelSpeed(), 39.58f, 0.01f) << rpm;
  }
}

TEST_F(WheelTest, OnlyAColliderNamedPSphere1WithABombSetsTheBombOff) {
  struct Case {
    const char* ground;
    bool hasBomb;
    bool blasts;
  };
  for (const Case& c :
       {Case{"pSphere1", true, true}, Case{"pSphere1", false, false}, Case{"Mine", true, false}}) {
    Static_Variables::ResetValue();
    PhysicsTestWorld w;
    GameObject* holder = w.object("BombHolder", {0, 0, 0});
    // The box is 1 high and centred at -0.5, which puts its top at y = 0 under the wheels.
    GameObject* ground = w.object(c.ground, {0, -0.5f, 0}, holder);
    w.box(ground, {20, 1, 20});
    if (c.hasBomb) ground->AddComponent<Blink_Materials>()->myType = Blink_Materials::Type::Collide;
    // This reference turns false once the object is destroyed, which the raw pointer could not
    // show.
    Ref<GameObject> holderRef(holder);
    WheeledCar car(w, {0, 0.6f, 0});
    w.steps(30);
    EXPECT_EQ(Static_Variables::isexplode, c.blasts) << c.ground << " " << c.hasBomb;
    for (auto* part : car.parts) EXPECT_EQ(part->_isblast, c.blasts);
    EXPECT_EQ(static_cast<bool>(holderRef), !c.blasts);  // a blast takes the bomb's parent away
  }
}

TEST_F(WheelTest, TheWheelModelFollowsTheWheelsPose) {
  world.road();
  WheeledCar car(world, {0, 0.6f, 0});
  // Starts well away from the wheel, so matching poses prove the model was moved.
  GameObject* model = world.object("Model", {5, 5, 5});
  car.parts[0]->_wheelmesh = model;
  car.group->_SteerAngle(20);
  world.steps(30);
  Vector3 pos;
  Quaternion rot;
  car.wheels[0]->GetWorldPose(pos, rot);
  EXPECT_EQ(car.parts[0]->_pos, pos);
  EXPECT_LT(Vector3::Distance(model->transform().position(), pos), 1e-4f);
  EXPECT_LT(Quaternion::Angle(model->transform().rotation(), rot), 0.01f);
  // The car is not driven, so the wheel has barely rolled and its forward direction still shows
  // the 20 degree steer.
  EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), rot * Vector3::forward(), Vector3::up()), 20, 0.1f);
}

}  // namespace
