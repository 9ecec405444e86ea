/*
 * Rides cars on a lift and a turntable, first with bare components built in code and then with the
 * loaded prefabs under a car on its wheels. On the lift side the shared signal is the static
 * Classic_Car::autoBrake, which stays set during the ride and is cleared once the lift is at its
 * target. On the turntable side the car becomes a child of the table while it turns, and the enter
 * and close flags tell whether the table is turning or has finished. The tests move time on by
 * frames or physics steps and compare heights, headings and parents.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "level/lifting_process.h"
#include "level/roulette.h"
#include "support/driving_world.h"

using namespace engine;
using testing_support::DrivenCar;
using testing_support::DrivingWorld;

namespace {

// Yaw in degrees. It starts over after a full turn, so it cannot tell how many turns were made.
float heading(const GameObject* g) {
  return g->transform().eulerAngles().y;
}

// Degrees between the object's up and the world's up: zero when level, whatever the heading.
float tilt(const GameObject* g) {
  return Vector3::Angle(g->transform().up(), Vector3::up());
}

TEST(LiftingProcess, MovesAtItsSpeedStopsOnTheTargetAndReleasesTheCarThere) {
  DrivingWorld world;
  GameObject* here = world.object("Here", {3, 1, 0});
  auto* idle = world.object("IdleLift", {3, 1, 0})->AddComponent<Lifting_Process>();
  idle->target = here;
  Classic_Car::autoBrake = true;
  world.frames(1);
  EXPECT_FALSE(Classic_Car::autoBrake);  // already at its target: released on the first frame
  // This lift sits on its target and would clear the shared autoBrake on each frame, which would
  // spoil the check below that the brake holds during the other lift's ride.
  idle->setEnabled(false);

  GameObject* top = world.object("Top", {0, 6, 0});
  auto* lift = world.object("Lift", {0, 0, 0})->AddComponent<Lifting_Process>();
  lift->target = top;
  Classic_Car::autoBrake = true;
  world.run(1.0);
  EXPECT_NEAR(lift->transform()->position().y, 2, 0.05);
  EXPECT_TRUE(Classic_Car::autoBrake);
  // At 2 units a second the 6 units take 3 s; stopping the clock at 3.5 s leaves half a second in
  // which an overshoot would show.
  world.run(2.5);
  EXPECT_LT(Vector3::Distance(lift->transform()->position(), top->transform().position()), 1e-5f);
  EXPECT_LE(lift->transform()->position().y, 6);
  EXPECT_FALSE(Classic_Car::autoBrake);
  Classic_Car::autoBrake = true;  // held again while the lift is up
  world.frames(1);
  EXPECT_FALSE(Classic_Car::autoBrake);
}

TEST(LiftingProcess, TheLiftPrefabCarriesEveryCarUpOnItsDeckAndLetsItDriveOff) {
  for (const char* name : {"car0", "car1", "car2", "car3", "car4"}) {
    SCOPED_TRACE(name);
    DrivingWorld world;
    GameObject* lift =
        Instantiate(world.engine.assets().prefab("props/lift"), Vector3{0, 0, 0}, Quaternion::identity());
    GameObject* platform = lift->transform().Find("Platform")->gameObject();
    auto* process = platform->GetComponent<Lifting_Process>();
    ASSERT_TRUE(process);
    EXPECT_FALSE(process->enabled());
    EXPECT_EQ(process->target->name(), "Top");

    Classic_Car* car = world.spawnCar(name, {0, 0.6f, 0});
    GameObject* body = car->gameObject();
    // One physics step with the car over the deck has to be enough to hold the brake and enable
    // the lift, which was loaded disabled.
    world.steps(1);
    EXPECT_TRUE(Classic_Car::autoBrake);
    EXPECT_TRUE(process->enabled());
    // Both extremes start out of range so the first measured frame replaces them. The loop's limit
    // of 300 frames is five seconds, so a lift that never releases the car fails the check after
    // it instead of hanging the test.
    float lowest = 1e9f, highest = -1e9f, worstTilt = 0;
    // Frames at 60 per second: the lift moves each frame, the physics steps 50 times a second.
    for (int i = 0; i < 300 && Classic_Car::autoBrake; ++i) {
      world.frames(1);
      if (i < 30) continue;  // settling on the springs
      const float gap = body->transform().position().y - platform->transform().position().y;
      lowest = std::min(lowest, gap);
      highest = std::max(highest, gap);
      worstTilt = std::max(worstTilt, tilt(body));
      EXPECT_EQ(testing_support::groundedWheels(*car), 4) << "frame " << i;
    }
    EXPECT_FALSE(Classic_Car::autoBrake);
    EXPECT_NEAR(platform->transform().position().y, 6, 1e-4);
    EXPECT_GT(lowest, 0.2f);  // the body never sinks onto the deck
    // A nearly constant gap means the car rides with the deck instead of bouncing, although the
    // two move at different rates.
    EXPECT_LT(highest - lowest, 0.12f);
    EXPECT_LT(worstTilt, 2.0f);

    // Despite its name, GetSpeed sets the car going; it must then roll forward while still at deck
    // height.
    world.hub->GetSpeed();
    world.run(1.0, 0.02);
    EXPECT_GT(body->transform().position().z, 0.5f);
    EXPECT_GT(body->transform().position().y, 5.5f);
  }
}

// A turntable built in code: a Roulette on the root turning the Table and the Obstacles under it.
struct Turntable {
  Roulette* roulette;
  GameObject* table;
  GameObject* obstacles;
  // With `start` true the table turns without a car having entered; with false it waits for
  // OnTriggerEnter.
  Turntable(DrivingWorld& w, float to, bool loop, bool start, Vector3 at = {}) {
    GameObject* root = w.object("Turntable", at);
    table = w.object("Table", {0, 0, 0}, root);
    obstacles = w.object("Obstacles", {0, 0, 0}, root);
    roulette = root->AddComponent<Roulette>();
    roulette->_roulette = table;
    roulette->obstacles_parent = obstacles;
    roulette->to = to;
    roulette->is_loop = loop;
    roulette->is_start = start;
  }
};

TEST(Roulette, TheTableTurnsSixDegreesASecondAndStopsOnlyOnceItsHeadingPassesTo) {
  struct Case {
    float to;
    bool loop;
    bool stops;
  };
  // After 72 s at 6 degrees a second a table has turned 432 degrees unless it stopped. Only the
  // first case stops: 30 is passed after about 5 s, a heading that wraps at 360 never passes 360
  // or 400, and a looping table runs on past its 10.
  for (const Case k :
       {Case{30, false, true}, Case{360, false, false}, Case{400, false, false}, Case{10, true, false}}) {
    SCOPED_TRACE("to " + std::to_string(k.to) + (k.loop ? " looping" : ""));
    DrivingWorld world;
    Turntable t(world, k.to, k.loop, true);
    world.run(2.0, 0.1);
    EXPECT_NEAR(heading(t.table), 12, 0.7);
    EXPECT_NEAR(heading(t.obstacles), heading(t.table), 1e-3);
    world.run(70, 0.1);  // more than a full turn
    EXPECT_EQ(t.roulette->close, k.stops);
    EXPECT_EQ(t.roulette->enter, !k.stops);
    if (k.stops) {
      EXPECT_GT(heading(t.table), k.to);
      // A 0.1 s frame turns the table 0.6 degrees, so it may stop up to that far past `to`.
      EXPECT_LT(heading(t.table), k.to + 0.7f);
    }
  }
}

TEST(Roulette, AnEntryStartsTheTableWithTheCarOnItAndAnyExitLetsTheCarGo) {
  DrivingWorld world;
  DrivenCar c(world, {4, 5, 1});
  // Nothing lies under this car, so without gravity its position changes only if the turntable
  // moves it.
  c.body->useGravity = false;
  c.root->transform().setRotation(Quaternion::Euler(0, 15, 0));
  Turntable t(world, 90, false, false, {5, 0, 0});
  // The table is turned and stands away from the origin, so attaching the car without keeping its
  // world pose would shift it and fail the distance check.
  t.table->transform().setLocalRotation(Quaternion::Euler(0, 40, 0));
  Collider* someone = world.box(world.object("Someone", {5, 1, 0}), {1, 1, 1});
  world.frames(1);
  // The test never assigns the target; the turntable has found the car by itself within one frame.
  EXPECT_EQ(t.roulette->target.get(), c.root);
  EXPECT_FALSE(t.roulette->enter);
  const Vector3 at = c.root->transform().position();

  // The collider belongs to another object, yet the car is taken: the entry acts on the target,
  // not on whoever entered.
  t.roulette->OnTriggerEnter(*someone);
  EXPECT_TRUE(t.roulette->enter);
  EXPECT_EQ(c.root->parent(), t.table);
  EXPECT_LT(Vector3::Distance(c.root->transform().position(), at), 1e-4f);
  EXPECT_EQ(c.root->transform().localScale(), Vector3::one());
  // Becoming a child of the table must not disturb the centre of mass the car took from its COM
  // object.
  EXPECT_EQ(c.body->centerOfMass, c.car->COM->transform().localPosition());

  t.roulette->OnTriggerExit(*someone);  // not the car's own collider
  EXPECT_EQ(c.root->parent(), nullptr);
  EXPECT_LT(Vector3::Distance(c.root->transform().position(), at), 1e-4f);

  t.roulette->OnTriggerEnter(*someone);  // already turning: the car is not taken again
  EXPECT_EQ(c.root->parent(), nullptr);
  // Sets the finished state by hand: once close is set, an entry neither takes the car nor starts
  // the table again.
  t.roulette->enter = false;
  t.roulette->close = true;
  t.roulette->OnTriggerEnter(*someone);
  EXPECT_EQ(c.root->parent(), nullptr);
  EXPECT_FALSE(t.roulette->enter);
}

TEST(Roulette, TheTurntablePrefabTurnsTheCarWithItThenTheCarDrivesOffOnItsOwn) {
  DrivingWorld world;
  world.road();
  GameObject* car = world.spawnCar("car1", {1, 0.7f, 0})->gameObject();
  GameObject* prop =
      Instantiate(world.engine.assets().prefab("props/turntable"), Vector3{0, 0, 0}, Quaternion::identity());
  auto* roulette = prop->GetComponent<Roulette>();
  ASSERT_TRUE(roulette);
  GameObject* table = roulette->_roulette.get();
  ASSERT_TRUE(table);
  EXPECT_EQ(table->name(), "Table");
  EXPECT_EQ(roulette->obstacles_parent->name(), "Obstacles");
  const Vector3 com = car->GetComponent<Rigidbody>()->centerOfMass;

  world.steps(1);
  EXPECT_EQ(car->parent(), table);
  EXPECT_TRUE(roulette->enter);
  EXPECT_EQ(car->GetComponent<Rigidbody>()->centerOfMass, com);
  world.run(5.0);
  EXPECT_NEAR(heading(table), 30, 0.5);
  EXPECT_NEAR(heading(car), heading(table), 1.0);
  const Vector3 p = car->transform().position();
  // The car started 1 unit from the axis at x = 1, so it must stay on a circle of radius 1; after
  // 30 degrees x is cos 30, about 0.87.
  EXPECT_NEAR(std::hypot(p.x, p.z), 1, 0.1);
  EXPECT_NEAR(p.x, std::cos(30 * Mathf::Deg2Rad), 0.1);
  EXPECT_LT(tilt(car), 2.0f);
  EXPECT_EQ(testing_support::groundedWheels(*car->GetComponent<Classic_Car>()), 4);

  while (!roulette->close) world.frames(1);
  EXPECT_NEAR(heading(car), 90, 1.0);
  world.hub->GetSpeed();
  Vector3 last = car->transform().position();
  // The car remains a child of the stopped table until it has driven off. The limit on each
  // frame's movement catches a jump at the moment it is let go.
  for (int i = 0; i < 200 && car->parent(); ++i) {
    world.frames(1);
    EXPECT_LT(Vector3::Distance(car->transform().position(), last), 0.3f) << "frame " << i;
    last = car->transform().position();
  }
  EXPECT_EQ(car->parent(), nullptr);
  EXPECT_GT(last.x, 2.5f);  // off along its heading, +x after a quarter turn
  EXPECT_FALSE(Static_Variables::isFailed);
  // Once free, the car must gain distance along x with hardly any drift in z, so it is moving
  // under its own drive and no longer with the table.
  world.run(0.25);
  const Vector3 now = car->transform().position();
  EXPECT_GT(now.x - last.x, 0.5f);
  EXPECT_LT(std::fabs(now.z - last.z), 0.2f);
}

}  // namespace
