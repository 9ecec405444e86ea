/*
 * Drives a four-wheeled car over a road in a simulated world and checks how it accelerates,
 * brakes, coasts, steers, rests and reports its wheels' contacts and poses. The fixture builds the
 * car and lets it settle, so its tests start from rest; drive() sets torque, brake and steer,
 * which stay in force while the world advances in steps of 0.02 s. A separate test replays one
 * fixed drive in fresh worlds and hashes the poses, which catches changes too small for the
 * tolerances used elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/physics/physics.h"
#include "support/physics_test_world.h"

using namespace engine;
using testing_support::PhysicsTestWorld;
using testing_support::TestCar;

namespace {

class WheelColliderTest : public ::testing::Test {
 protected:
  WheelColliderTest() {
    world.road();
    world.steps(50);  // the car settles on its springs
  }
  // Members are initialised in this order and before the constructor body: the car needs the
  // world, and the road and settling steps need both.
  PhysicsTestWorld world;
  TestCar car{world, {0, 0.6f, 0}};

  // Steps until the car reaches the speed; returns the steps taken, or -1.
  int driveTo(float speed, float torque, int maxSteps = 500) {
    // Set once and left on: after the return the torque keeps pushing until the test calls drive()
    // again.
    car.drive(torque);
    for (int i = 1; i <= maxSteps; ++i) {
      world.steps(1);
      if (car.speed() >= speed) return i;
    }
    return -1;
  }
};

TEST_F(WheelColliderTest, ATestCarReachesTenMetresPerSecondWithinSecondsOnFourWheels) {
  int steps = driveTo(10, 1000);
  ASSERT_GT(steps, 0);
  EXPECT_LT(steps * 0.02f, 2.0f);
  // Starts at the full count, so a single step with a wheel off the road lowers it for good.
  int fewest = 4;
  for (int i = 0; i < 100; ++i) {
    world.steps(1);
    fewest = std::min(fewest, car.grounded());
  }
  EXPECT_EQ(fewest, 4);
  EXPECT_GT(car.speed(), 20);
  EXPECT_NEAR(car.root->transform().position().x, 0, 1e-3f);  // straight ahead
}

TEST_F(WheelColliderTest, BrakesStopTheCarAndHoldItStill) {
  ASSERT_GT(driveTo(10, 1000), 0);
  float start = car.root->transform().position().z;
  car.drive(0, 1500);
  int steps = 0;
  while (car.speed() > 0.05f && steps < 500) {
    world.steps(1);
    ++steps;
  }
  float distance = car.root->transform().position().z - start;
  EXPECT_GT(distance, 4.0f);  // limited by grip: 10^2 / (2 g) = 5.1 m
  EXPECT_LT(distance, 7.0f);
  // A further second passes before the position is recorded, so the check measures creep at
  // standstill and not the end of the stop.
  world.steps(50);
  Vector3 held = car.root->transform().position();
  world.steps(50);
  EXPECT_LT(car.speed(), 0.01f);
  EXPECT_LT(Vector3::Distance(car.root->transform().position(), held), 1e-3f);
}

TEST_F(WheelColliderTest, WithoutTorqueOrBrakeTheCarRollsFreely) {
  ASSERT_GT(driveTo(10, 1000), 0);
  car.drive(0, 0);
  float v0 = car.speed();
  world.steps(100);
  EXPECT_GT(car.speed(), v0 - 0.5f);  // rolling resistance only
  EXPECT_LT(car.speed(), v0);
}

TEST_F(WheelColliderTest, AFixedPositiveSteerCirclesClockwiseOnTheGeometricRadius) {
  const float steer = 15;
  float heading = 0, yawTurned = 0;
  for (int i = 0; i < 400; ++i) {
    // Torque below 5 m/s and none above it keeps the speed near 5 m/s without a brake.
    car.drive(car.speed() < 5 ? 400.0f : 0.0f, 0, steer);
    world.steps(1);
    float now = car.root->transform().eulerAngles().y;
    // The first 200 steps (4 s) cover pulling away and are left out. DeltaAngle takes the short
    // way round, so going from 359 to 1 degrees adds 2, not -358.
    if (i >= 200) yawTurned += Mathf::DeltaAngle(heading, now);
    heading = now;
  }
  float yawRate = yawTurned * Mathf::Deg2Rad / (200 * 0.02f);
  EXPECT_GT(yawRate, 0);  // heading grows: clockwise seen from above
  float radius = car.speed() / yawRate;
  // tan 15° is 0.268, so the expected circle is about 3.7 wheelbases in radius.
  EXPECT_NEAR(radius, TestCar::wheelbase / std::tan(steer * Mathf::Deg2Rad), 1.0f);
}

TEST_F(WheelColliderTest, AtRestTheCarDoesNotJitter) {
  float fastest = 0, lowest = 1e9f, highest = -1e9f;
  for (int i = 0; i < 150; ++i) {
    world.steps(1);
    fastest = std::max(fastest, car.speed());
    float y = car.root->transform().position().y;
    lowest = std::min(lowest, y);
    highest = std::max(highest, y);
  }
  EXPECT_LT(fastest, 0.01f);
  EXPECT_LT(highest - lowest, 1e-4f);
  EXPECT_EQ(car.grounded(), 4);
}

TEST_F(WheelColliderTest, TheGroundHitNamesTheColliderUnderEachWheelAndSkipsTriggers) {
  // The plank covers x from -1.05 to -0.55 with its top at 0.04, so it lifts wheels 0 and 2 and
  // leaves 1 and 3 on the road.
  GameObject* plank = world.object("Plank", {-0.8f, 0.02f, 0});
  world.box(plank, {0.5f, 0.04f, 6});
  GameObject* zone = world.object("Zone", {0, 0, 0});
  world.box(zone, {10, 10, 10})->isTrigger = true;
  world.steps(50);
  const char* expected[4] = {"Plank", "Road", "Plank", "Road"};
  float load = 0;
  for (int i = 0; i < 4; ++i) {
    WheelHit hit;
    ASSERT_TRUE(car.wheels[i]->GetGroundHit(hit)) << i;
    ASSERT_TRUE(hit.collider) << i;
    EXPECT_EQ(hit.collider->gameObject()->name(), expected[i]);
    EXPECT_GT(hit.normal.y, 0.99f);
    load += hit.force;
  }
  EXPECT_NEAR(load, 1200 * 9.81f, 60);
}

TEST_F(WheelColliderTest, TheWorldPoseCarriesSteerAndSpin) {
  car.drive(0, 0, 30);
  world.steps(1);
  Vector3 pos;
  Quaternion front, rear;
  car.wheels[0]->GetWorldPose(pos, front);
  EXPECT_NEAR(pos.y, 0.35f, 2e-3f);  // the wheel's centre is one radius above the road
  // Forward turned by 30° about y is (sin 30°, 0, cos 30°) = (0.5, 0, 0.866).
  Vector3 ahead = front * Vector3::forward();
  EXPECT_NEAR(ahead.x, 0.5f, 1e-3f);  // steered right
  EXPECT_NEAR(ahead.z, std::sqrt(3.0f) / 2, 1e-3f);
  car.wheels[2]->GetWorldPose(pos, rear);
  EXPECT_NEAR(Quaternion::Angle(rear, Quaternion::identity()), 0, 0.1f);

  car.drive(0, 0, 0);
  car.body->setVelocity({0, 0, 2});
  float z0 = car.root->transform().position().z;
  world.steps(20);
  // Rolling without slip turns the wheel by distance / radius: about 0.8 m / 0.35 m = 2.29 rad, or
  // 131°.
  float rolled = (car.root->transform().position().z - z0) / 0.35f * Mathf::Rad2Deg;
  car.wheels[2]->GetWorldPose(pos, rear);
  Quaternion expectedSpin =
      car.root->transform().rotation() * Quaternion::AngleAxis(rolled, Vector3::right());
  EXPECT_LT(Quaternion::Angle(rear, expectedSpin), 0.5f);
  EXPECT_GT(car.wheels[2]->rpm(), 0);
}

// Folds the bit patterns of the body's and wheels' poses after each step into one value. Bytes
// enter lowest first by shifting, so the machine's byte order plays no part, and the smallest
// difference in any float counts.
uint64_t hashDrive() {
  PhysicsTestWorld w;
  w.road();
  TestCar c(w, {0, 0.6f, 0});
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    for (int i = 0; i < 4; ++i) {
      h ^= (bits >> (8 * i)) & 0xff;
      h *= 1099511628211ull;
    }
  };
  for (int step = 0; step < 400; ++step) {
    float t = step * 0.02f;
    c.drive(step < 300 ? 800.0f : 0.0f, step < 300 ? 0.0f : 1200.0f, 25 * std::sin(t));
    w.steps(1);
    Vector3 p = c.root->transform().position();
    Quaternion q = c.root->transform().rotation();
    for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    for (auto* wheel : c.wheels) {
      wheel->GetWorldPose(p, q);
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) mix(f);
    }
  }
  return h;
}

// A car driven by fixed input: any change to the physics or the step order changes this value. When a change
// is meant, check the driving figures again and store the new value.
TEST(PhysicsDeterminism, AFixedDriveGivesTheStoredHash) {
  uint64_t first = hashDrive();
  // A second run in the same process separates results that vary from run to run from a steady
  // change against the stored value.
  EXPECT_EQ(hashDrive(), first);
  EXPECT_EQ(first, 0x0bd3cd3f4d21f089ull) << std::hex << first;
}

}  // namespace
