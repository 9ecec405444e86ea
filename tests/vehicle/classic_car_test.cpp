/*
 * Drives Classic_Car in a DrivingWorld and checks how it turns pedals, steering, collisions and
 * triggers into wheel commands and level state. Input goes in through world.hub and static input
 * fields; results are read from the DrivenCar's wheels, body and lights and from statics such as
 * Static_Variables and Classic_Car::autoBrake. Those statics are shared by all cars, so a test
 * that needs a second clean start calls resetDrivingStatics first. Driving is read after physics
 * steps, the blink and the explosion after frames, and timed flows after a run of seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/core/device.h"
#include "platform/render/animation.h"
#include "platform/render/render_components.h"
#include "support/driving_world.h"

using namespace engine;
using testing_support::DrivenCar;
using testing_support::DrivingWorld;

namespace {

// The name is what tells materials apart when a test asks which one a renderer currently shows.
MaterialRef named(const std::string& name) {
  auto m = std::make_shared<Material>();
  m->name = name;
  return m;
}

// GoogleTest builds a new fixture object for each test, so no test sees objects left in another's
// world.
class ClassicCarTest : public ::testing::Test {
 protected:
  // A static box tagged "Barrier" with its own material.
  GameObject* barrier(Vector3 at) {
    GameObject* g = world.object("Barrier", at);
    g->setTag("Barrier");
    world.box(g, {6, 2, 1});
    g->AddComponent<MeshRenderer>()->setSharedMaterial(named("stripes"));
    return g;
  }
  // Returns the collider rather than the object because OnTriggerEnter takes one; the tests call
  // that handler directly instead of driving through the box.
  Collider* finish(Vector3 at) {
    GameObject* g = world.object("Finish", at);
    g->setTag("Finish_Point");
    auto* c = world.box(g, {6, 2, 2});
    c->isTrigger = true;
    return c;
  }
  // An animated prop elsewhere in the level.
  Animation* windmill() {
    auto* a = world.object("Windmill", {30, 0, 0})->AddComponent<Animation>();
    a->rotationKeys = {{0, {0, 0, 0}}, {2, {0, 0, 180}}};
    return a;
  }
  // Fills in gameObject alone, which is what the barrier handling is tested with; contact data
  // stays at its defaults.
  static Collision hit(GameObject* other) {
    Collision c;
    c.gameObject = other;
    return c;
  }
  std::string materialOf(GameObject* g) { return g->GetComponent<MeshRenderer>()->sharedMaterial()->name; }

  DrivingWorld world;
};

// The smoothed value in car->motorTorque and the command sent to the wheels are separate: the
// pedal decides whether the wheels get 0, plus or minus that value, and releasing it does not
// restart the ramp.
TEST_F(ClassicCarTest, TheTorqueRampsOnceTowardMaxTorqueAndThePedalOnlyPicksItsSign) {
  world.road();
  DrivenCar c(world, {0, 0.6f, 0});
  world.hub->GetSpeed();
  float last = 0;
  // 75 steps are 1.5 s. The torque may never fall on the way up, and must be close to its maximum
  // of 1000 by the end.
  for (int step = 1; step <= 75; ++step) {
    world.steps(1);
    EXPECT_GE(c.motor(), last) << "step " << step;
    last = c.motor();
    if (step == 1) {
      EXPECT_GT(c.motor(), 0);
      EXPECT_LT(c.motor(), 50);
    }
    if (step == 25) {
      EXPECT_GT(c.motor(), 850);  // half a second in
      EXPECT_LT(c.motor(), 950);
    }
  }
  EXPECT_NEAR(c.motor(), 1000, 0.5);
  EXPECT_EQ(c.brake(), 0);
  EXPECT_FALSE(c.brakeLights->activeSelf());

  // The wheels get 0 within one step while the smoothed value stays near 1000, ready for the next
  // press.
  world.hub->GetSpeedZero();
  world.steps(1);
  EXPECT_EQ(c.motor(), 0);
  EXPECT_NEAR(c.car->motorTorque, 1000, 0.5);

  // Because the smoothed value was kept, reversing gives the full -1000 on the very next step
  // instead of climbing from 0.
  world.hub->GetSpeedDirection();
  world.hub->GetSpeed();
  world.steps(1);
  EXPECT_NEAR(c.motor(), -1000, 0.5);
  EXPECT_TRUE(c.reverseLights->activeSelf());
}

TEST_F(ClassicCarTest, AtTheSpeedLimitTheWheelsKeepTheirLastCommandButTheBrakeStillWorks) {
  world.road();
  DrivenCar c(world, {0, 0.6f, 0});
  c.car->speedLimit = 5;
  world.hub->GetSpeed();
  // Ten steps leave the torque in mid-ramp, so a command that was still being updated would show
  // up as a changed value below.
  world.steps(10);
  const float torque = c.motor();
  const float smoothed = c.car->motorTorque;
  ASSERT_GT(torque, 0);

  // 8 m/s is above the limit of 5, so this step must leave both the wheel command and the smoothed
  // torque untouched.
  c.body->setVelocity({0, 0, 8});
  world.steps(1);
  EXPECT_GE(c.car->speed, 5);
  EXPECT_EQ(c.motor(), torque);
  EXPECT_EQ(c.car->motorTorque, smoothed);

  // Braking is not held back by the limit: it takes the drive off and lights the brake lights in
  // the same step.
  world.hub->BrakePress();
  world.steps(1);
  EXPECT_GT(c.brake(), 0);
  EXPECT_EQ(c.motor(), 0);
  EXPECT_TRUE(c.brakeLights->activeSelf());

  // Released above the limit: no new command, so the brake stays on the wheels.
  const float brake = c.brake();
  // The speed is set to 8 m/s again because braking may have slowed the car, and the release has
  // to be seen above the limit.
  world.hub->BrakeRelease();
  c.body->setVelocity({0, 0, 8});
  world.steps(1);
  EXPECT_EQ(c.brake(), brake);
}

// Released gas takes the drive off at once below, at and above the speed limit, and the car then only slows.
TEST_F(ClassicCarTest, AReleasedPedalGivesNoTorqueAtOnceAtAnySpeedAndTheCarCoasts) {
  world.road();
  // With the limit at 18, the three speeds fall below, at and above it.
  for (float releasedAt : {10.0f, 18.0f, 22.0f}) {
    SCOPED_TRACE("released at " + std::to_string(releasedAt) + " m/s");
    DrivenCar c(world, {0, 0.6f, 0});
    c.car->speedLimit = 18;
    world.hub->GetSpeed();
    world.steps(30);
    ASSERT_GT(c.motor(), 900);
    // The speed is applied along the car's own forward direction, so the jump does not push it
    // sideways.
    c.body->setVelocity(c.root->transform().forward() * releasedAt);
    world.steps(1);
    ASSERT_GT(c.motor(), 900) << "held: the drive stays";
    // Read after the step with the pedal held, since that step can still change the speed the car
    // coasts from.
    const float released = c.body->velocity().magnitude();

    world.hub->GetSpeedZero();
    world.steps(1);
    EXPECT_EQ(c.motor(), 0);
    EXPECT_EQ(c.brake(), 0);
    // The maximum is taken over every step of 1.5 s, so even a short surge would be caught.
    float fastest = 0;
    for (int step = 0; step < 75; ++step) {
      world.steps(1);
      fastest = std::max(fastest, c.body->velocity().magnitude());
    }
    EXPECT_LE(fastest, released) << "a car with no pedal pressed never speeds up";
    // The next car starts at the same spot and shares the hub, so this one must be out of the way.
    c.root->SetActive(false);
  }
}

// autoBrake stands for the held state. While it is set the pedals and steering are ignored, and
// the wheels get whatever brake value was last smoothed, without any further ramping.
TEST_F(ClassicCarTest, AHeldCarBrakesWithItsLastSmoothedBrakeWhichIsZeroUntilTheBrakeIsPressed) {
  world.road();
  DrivenCar c(world, {0, 0.6f, 0});
  world.hub->GetSpeed();
  world.hub->Steerinput = 0.5f;
  world.steps(20);
  const float steer = c.wheels[0]->steerAngle;
  ASSERT_NE(steer, 0);

  Classic_Car::autoBrake = true;
  // A new steering input after the hold starts must not reach the wheels; they keep the angle they
  // had.
  world.hub->Steerinput = -1;
  world.steps(1);
  EXPECT_EQ(c.motor(), 0);
  EXPECT_EQ(c.brake(), 0);  // rolls out freely
  EXPECT_EQ(c.wheels[0]->steerAngle, steer);
  EXPECT_FALSE(c.brakeLights->activeSelf());

  Classic_Car::autoBrake = false;
  // Ten steps are too few to reach maxBrake, so the value is a partial one that cannot be mistaken
  // for 0 or for full braking.
  world.hub->BrakePress();
  world.steps(10);
  // No step runs between the release and the hold, so brakeTorque still has its value from the
  // last braking step.
  world.hub->BrakeRelease();
  const float smoothed = c.car->brakeTorque;
  EXPECT_GT(smoothed, 0);
  EXPECT_LT(smoothed, c.car->maxBrake);
  Classic_Car::autoBrake = true;
  world.steps(1);
  EXPECT_EQ(c.brake(), smoothed);
  EXPECT_EQ(c.motor(), 0);
}

TEST_F(ClassicCarTest, TheSteerAngleFollowsTheStoredControlType) {
  DrivenCar c(world, {0, 5, 0});
  // With no road and no gravity the car just hangs in the air, and the steering is the only thing
  // under test.
  c.body->useGravity = false;
  struct Case {
    const char* name;
    int controlType;
    std::function<void()> set;
    float expected;
  };
  // Half input on the wheel gives 15 degrees, so full lock is 30: a button input of 0.4 gives 12,
  // and the left button turns the sign. A button input without ispress counts as 0. Tilt at 1.5
  // gives 90, three times full lock.
  const std::vector<Case> cases = {
      {"wheel", 0, [&] { world.hub->Steerinput = 0.5f; }, 15},
      {"both buttons: right wins", 1,
       [] {
         RB_UIController::ispress = true;
         RB_UIController::input = 0.4f;
         LB_UIController::ispress = true;
         LB_UIController::input = 1;
       },
       12},
      {"left button", 1,
       [] {
         LB_UIController::ispress = true;
         LB_UIController::input = 0.5f;
       },
       -15},
      {"buttons released", 1, [] { LB_UIController::input = 0.7f; }, 0},
      // Tilt is not clamped to the car's maximum steering angle.
      {"tilt at 1.5 g", 2,
       [] {
         Input::state().acceleration = {1.5f, 0, -1};
       },
       90},
      {"unknown type", 5,
       [&] {
         world.hub->Steerinput = 1;
         RB_UIController::ispress = true;
         RB_UIController::input = 1;
         Input::state().acceleration = {1, 0, -1};
       },
       0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    // The order matters: the reset comes first, then the hub is made the instance again and the
    // inputs are zeroed, and only then does the case set its own. Otherwise one case's buttons or
    // tilt would leak into the next.
    testing_support::resetDrivingStatics();
    Input_CTR::Instance = world.hub;
    world.hub->Steerinput = 0;
    Input::state().acceleration = {0, 0, -1};
    Static_Variables::iControlType = k.controlType;
    k.set();
    world.steps(1);
    // Wheels 0 and 1 are the steered pair and get the same angle; wheels 2 and 3 stay straight.
    EXPECT_FLOAT_EQ(c.wheels[0]->steerAngle, k.expected);
    EXPECT_FLOAT_EQ(c.wheels[1]->steerAngle, k.expected);
    EXPECT_EQ(c.wheels[2]->steerAngle, 0);
    EXPECT_EQ(c.wheels[3]->steerAngle, 0);
  }
}

// Righting needs both a large enough roll and a low speed for three seconds on end. Each case has
// its own world, so the timer starts from zero.
TEST(ClassicCarReset, ASlowCarLyingOnItsSideOrRoofIsRightedAfterThreeSeconds) {
  struct Case {
    float roll;
    float speed;
    bool righted;
  };
  // A roll of 50 degrees is not tipped far enough, and 90 degrees at 6 m/s is too fast, so neither
  // is righted.
  for (const Case k : {Case{90, 0, true}, Case{180, 0, true}, Case{50, 0, false}, Case{90, 6, false}}) {
    SCOPED_TRACE("roll " + std::to_string(k.roll) + " at " + std::to_string(k.speed) + " m/s");
    DrivingWorld world;
    DrivenCar c(world, {0, 5, 0});
    c.body->useGravity = false;
    // The 30 degree heading shows that righting resets the whole rotation to identity, not just
    // the roll.
    const Quaternion tipped = Quaternion::Euler(0, 30, k.roll);
    c.root->transform().setRotation(tipped);
    c.body->setVelocity({k.speed, 0, 0});
    world.run(2.9);
    EXPECT_NEAR(c.root->transform().position().y, 5, 0.01);
    // Now 3.1 s in. A righted car has been lifted by 3 m, from y = 5 to 8, and its timer has
    // started over, so it reads about 0.1 s.
    world.run(0.2);
    if (k.righted) {
      EXPECT_NEAR(c.root->transform().position().y, 8, 0.01);
      EXPECT_LT(Quaternion::Angle(c.root->transform().rotation(), Quaternion::identity()), 0.1f);
      EXPECT_LT(c.car->resetTime, 0.2f);
    } else {
      // Three more seconds, 6.1 in total, rule out a righting that merely comes late.
      world.run(3);
      EXPECT_NEAR(c.root->transform().position().y, 5, 0.01);
      EXPECT_LT(Quaternion::Angle(c.root->transform().rotation(), tipped), 0.1f);
    }
  }
}

// The first result wins: a finish blocks a later failure, and a failure blocks a later finish. The
// cars float without gravity and the handlers are called by hand, so nothing but these calls
// affects the outcome.
TEST_F(ClassicCarTest, AfterTheFinishBarriersAreIgnoredAndAfterAFailureTheFinishAndFurtherBarriers) {
  DrivenCar first(world, {0, 5, 0});
  first.body->useGravity = false;
  // Vibration is switched on so that a count of 0 below means the barrier was ignored, not that
  // the device was silent.
  Static_Variables::iVibration = 1;
  world.steps(1);

  first.car->OnTriggerEnter(*finish({0, 0, 20}));
  EXPECT_TRUE(first.car->gameWin);
  EXPECT_TRUE(Static_Variables::gameWin);
  EXPECT_TRUE(Classic_Car::autoBrake);
  first.car->OnCollisionEnter(hit(barrier({0, 0, 10})));
  EXPECT_FALSE(Static_Variables::isFailed);
  EXPECT_EQ(Static_Variables::failedReason, "");
  EXPECT_FALSE(first.car->blinkObject);
  EXPECT_EQ(Device::headless().vibrations, 0);
  world.steps(1);
  EXPECT_TRUE(first.brakeLights->activeSelf());  // held at the finish with its brake lights on
  world.run(1.1);
  EXPECT_EQ(world.engine.routineCount(), 0u);  // the win flow has been handed to the level

  // Clears the first car's win, which would otherwise make the second car ignore its barrier;
  // vibration is then enabled again.
  testing_support::resetDrivingStatics();
  Static_Variables::iVibration = 1;
  DrivenCar second(world, {20, 5, 0});
  second.body->useGravity = false;
  world.steps(1);
  GameObject* wall = barrier({20, 0, 10});
  second.car->OnCollisionEnter(hit(wall));
  EXPECT_TRUE(Static_Variables::isFailed);
  EXPECT_EQ(Static_Variables::failedReason, "obstacle_hit");
  EXPECT_TRUE(Classic_Car::autoBrake);
  EXPECT_EQ(Device::headless().vibrations, 1);
  second.car->OnTriggerEnter(*finish({20, 0, 20}));
  EXPECT_FALSE(second.car->gameWin);
  EXPECT_FALSE(Static_Variables::gameWin);
  second.car->OnCollisionEnter(hit(barrier({20, 0, 30})));
  // Both the blinking object and the vibration count still belong to the first wall, so the second
  // hit did nothing.
  EXPECT_EQ(second.car->blinkObject.get(), wall);
  EXPECT_EQ(Device::headless().vibrations, 1);
}

TEST_F(ClassicCarTest, ABarrierHitFailsTheLevelBlinksTheBarrierAndARevivesReleasesTheCar) {
  world.road();
  DrivenCar c(world, {0, 0.6f, 0});
  c.car->blinkMat = named("blink");
  GameObject* wall = barrier({0, 1, 12});
  // One animation on the wall itself and one elsewhere in the level: the failure has to stop both.
  auto* swing = wall->AddComponent<Animation>();
  Animation* prop = windmill();
  world.hub->GetSpeed();
  // Drives into the wall for real, and stops stepping at the moment of failure so that the blink
  // can be followed from its start. The limit is 5 s.
  for (int i = 0; i < 250 && !Static_Variables::isFailed; ++i) world.steps(1);
  ASSERT_TRUE(Static_Variables::isFailed);
  EXPECT_EQ(Static_Variables::failedReason, "obstacle_hit");
  EXPECT_TRUE(Classic_Car::autoBrake);
  EXPECT_EQ(Device::headless().vibrations, 0);  // vibration is off by default
  EXPECT_FALSE(swing->enabled());
  EXPECT_FALSE(prop->enabled());
  EXPECT_EQ(c.car->blinkObject.get(), wall);
  EXPECT_EQ(c.car->originalMaterial->name, "stripes");

  // Lit on the next frame, then a quarter of a second each way.
  world.frames(1);
  EXPECT_EQ(materialOf(wall), "blink");
  // The switches fall about 0.25 and 0.5 s after the barrier lights up, so looking at 0.3 and 0.55
  // s lands just past each one.
  world.run(0.3);
  EXPECT_EQ(materialOf(wall), "stripes");
  world.run(0.25);
  EXPECT_EQ(materialOf(wall), "blink");

  // A revive needs both flags: the failure cleared and isRevived set. The car consumes isRevived
  // in a single frame, and in that frame also lifts the hold, restarts the animations and restores
  // the barrier's material.
  Static_Variables::isFailed = false;
  Game_Design::isRevived = true;
  world.hub->GetSpeedDirection();  // back away from the wall
  world.hub->GetSpeed();
  world.frames(1);
  EXPECT_FALSE(Game_Design::isRevived);
  EXPECT_FALSE(Classic_Car::autoBrake);
  EXPECT_TRUE(prop->enabled());
  EXPECT_EQ(materialOf(wall), "stripes");
  EXPECT_EQ(world.engine.routineCount(), 0u);  // no blink and no failed panel pending
  // Long enough for several more blinks or a delayed failure, had any routine survived the revive.
  world.run(1.5);
  EXPECT_EQ(materialOf(wall), "stripes");
  EXPECT_LT(c.motor(), 0);  // driving again
  EXPECT_LT(c.root->transform().position().z, 8);
  EXPECT_FALSE(Static_Variables::isFailed);
}

TEST_F(ClassicCarTest, ABombBlastShowsTheExplosionOnTheCarAndFailsTheLevelOnce) {
  // The blast prefab carries an Animation of its own, so the test can tell the explosion, which
  // keeps running, from the level's props, which are stopped.
  world.addPrefab("fx/blast", R"({"name": "Blast", "components": [{"type": "Animation", "fields": {
      "rotationKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}}]})");
  DrivenCar c(world, {0, 5, 0});
  c.body->useGravity = false;
  c.car->Blast = world.engine.assets().prefab("fx/blast");
  Animation* prop = windmill();
  world.steps(1);

  Static_Variables::isexplode = true;
  world.frames(1);
  // The explosion is placed under the car's first child, 2 m above it, and so moves with the car.
  Transform* holder = c.root->transform().GetChild(0);
  auto blasts = holder->gameObject()->GetComponentsInChildren<Animation>();
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0]->transform()->localPosition(), (Vector3{0, 2, 0}));
  EXPECT_TRUE(blasts[0]->enabled());  // the explosion itself keeps playing
  EXPECT_FALSE(prop->enabled());
  EXPECT_TRUE(Static_Variables::isFailed);
  EXPECT_TRUE(Classic_Car::autoBrake);
  EXPECT_EQ(Static_Variables::failedReason, "bomb_blast");
  EXPECT_FALSE(Static_Variables::isexplode);
  // The one pending routine is the delayed failure flow; it has ended when 1.1 s have passed.
  EXPECT_EQ(world.engine.routineCount(), 1u);

  // After the failure a second request is left alone: the flag stays set and no second explosion
  // appears.
  Static_Variables::isexplode = true;
  world.frames(1);
  EXPECT_EQ(holder->gameObject()->GetComponentsInChildren<Animation>().size(), 1u);
  EXPECT_TRUE(Static_Variables::isexplode);
  world.run(1.1);
  EXPECT_EQ(world.engine.routineCount(), 0u);
}

TEST_F(ClassicCarTest, InALevelTheCarTakesItsBodyAndSoundAndTheEngineFollowsSpeedAndPanels) {
  // Set before the car is created, so that sound is already on when it starts up.
  Static_Variables::soundValue = 1;
  DrivenCar c(world, {0, 5, 0});
  c.body->useGravity = false;
  c.root->transform().setLocalScale({2, 2, 2});
  // Without a body reference, the car has to find the Rigidbody on its own object during the first
  // step.
  c.car->carBody.reset();
  world.steps(1);
  EXPECT_FALSE(c.car->garageMode);
  EXPECT_EQ(c.car->carBody.get(), c.body);
  ASSERT_EQ(c.car->engineSound.get(), c.root->GetComponent<AudioSource>());
  EXPECT_EQ(c.body->centerOfMass, (Vector3{0, -0.4f, 0.2f}));
  AudioSource& sound = *c.car->engineSound;
  EXPECT_TRUE(sound.isPlaying());
  EXPECT_FLOAT_EQ(sound.volume, 0.3f);
  EXPECT_FLOAT_EQ(sound.pitch, 1);

  // The pitch rises with speed from 1 at rest to 1.5 at 2.5 m/s, and is capped at 2, as 12 m/s
  // shows.
  c.body->setVelocity({0, 0, 2.5f});
  world.steps(2);
  EXPECT_NEAR(sound.pitch, 1.5f, 1e-3);
  c.body->setVelocity({0, 0, 12});
  world.steps(2);
  EXPECT_FLOAT_EQ(sound.pitch, 2);
  Static_Variables::disableEnginedSound = true;
  world.steps(1);
  EXPECT_FLOAT_EQ(sound.volume, 0);

  // A changed sound setting is applied by calling SoundCheck, which stops the source.
  Static_Variables::soundValue = 0;
  c.car->SoundCheck();
  EXPECT_FALSE(sound.isPlaying());
}

// In these scenes the car is in garage mode: it must ignore the pedal as well as the events that
// win or fail a level in the tests above.
TEST(ClassicCarGarage, InTheSplashAndMenuScenesTheCarDoesNothing) {
  for (int index : {0, 1}) {
    SCOPED_TRACE("build index " + std::to_string(index));
    DrivingWorld world(index);
    world.road();
    DrivenCar c(world, {0, 0.6f, 0});
    // A blast prefab is supplied so that an empty holder below proves the explosion was
    // suppressed, not that there was nothing to show.
    world.addPrefab("fx/blast", R"({"name": "Blast"})");
    c.car->Blast = world.engine.assets().prefab("fx/blast");
    world.hub->GetSpeed();
    world.steps(20);
    EXPECT_TRUE(c.car->garageMode);
    EXPECT_EQ(c.motor(), 0);
    EXPECT_EQ(c.car->speed, 0);

    GameObject* wall = world.object("Barrier", {0, 0, 10});
    wall->setTag("Barrier");
    Collision col;
    col.gameObject = wall;
    c.car->OnCollisionEnter(col);
    GameObject* line = world.object("Finish", {0, 0, 20});
    line->setTag("Finish_Point");
    c.car->OnTriggerEnter(*world.box(line, {1, 1, 1}));
    Static_Variables::isexplode = true;
    world.frames(1);
    EXPECT_FALSE(Static_Variables::isFailed);
    EXPECT_FALSE(Static_Variables::gameWin);
    EXPECT_FALSE(Classic_Car::autoBrake);
    // Still set, because a car in garage mode does not consume the request.
    EXPECT_TRUE(Static_Variables::isexplode);
    EXPECT_EQ(c.root->transform().GetChild(0)->childCount(), 0);
    EXPECT_EQ(world.engine.routineCount(), 0u);
  }
}

}  // namespace
