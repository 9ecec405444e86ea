/*
 * Loads the car prefabs from the asset directory and checks three things: the values and linked
 * parts each one carries, how each one drives on a flat road, and whether a fast car can end up
 * behind a thin wall. Each car gets a fresh PhysicsTestWorld. The driving test has measure take
 * the car through a fixed series of manoeuvres with a TestDriver, then prints and bounds the
 * Figures it returns. Every manoeuvre starts from the state the previous one left, so their order
 * matters. Time is counted in physics steps of 0.02 s.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/audio/audio.h"
#include "platform/content/content.h"
#include "support/physics_test_world.h"
#include "vehicle/car_color.h"
#include "vehicle/classic_car.h"
#include "vehicle/test_driver.h"

using namespace engine;
using testing_support::PhysicsTestWorld;

namespace {

// Ordered from cheapest to dearest: the price test compares each car with the one before it, so a
// new car must be inserted at its price rank.
const std::vector<std::string> kCars = {"car0", "car1", "car2", "car3", "car4"};

// The assets have to be set before the prefab lookup. The car starts at y = 0.6, so a caller that
// needs it at rest must step the world first.
GameObject* spawn(PhysicsTestWorld& w, const std::string& car) {
  w.engine.setAssets(std::make_shared<Assets>(BARRICADE_ASSETS_DIR));
  return Instantiate(w.engine.assets().prefab("cars/" + car), Vector3{0, 0.6f, 0}, Quaternion::identity());
}

TEST(CarPrefabs, EveryCarCarriesItsPricesHandlingPaletteAndParts) {
  int lastPrice = -1, lastAdverts = -1, metallic = 0;
  for (const auto& name : kCars) {
    SCOPED_TRACE(name);
    PhysicsTestWorld w;
    GameObject* car = spawn(w, name);
    ASSERT_TRUE(car);
    auto* cc = car->GetComponent<Classic_Car>();
    ASSERT_TRUE(cc);
    // Adding a field to the component's dump or dropping one changes this count, so the number has
    // to follow.
    EXPECT_EQ(ContentLoader::dumpFields(*cc).size(), 27u);
    // car0 must cost exactly 0 and then becomes the floor for car1; the later cars must rise
    // strictly in both prices, so equal prices fail.
    if (name == "car0") {
      EXPECT_EQ(cc->CarPrice, 0);
    } else {
      EXPECT_GT(cc->CarPrice, lastPrice);
      EXPECT_GT(cc->CarRewardedPrice, lastAdverts);
    }
    lastPrice = cc->CarPrice;
    lastAdverts = cc->CarRewardedPrice;
    EXPECT_GT(cc->maxSteeringAngle, 0);
    EXPECT_GT(cc->speedLimit, 0);
    EXPECT_EQ(cc->carBody.get(), car->GetComponent<Rigidbody>());
    ASSERT_TRUE(cc->COM);
    EXPECT_EQ(cc->COM->parent(), car);
    for (const auto& lights : {cc->Brake_Lights, cc->Reverse_Lights}) {
      ASSERT_TRUE(lights);
      // The light objects start inactive, which is why the renderer search below passes true to
      // include inactive objects.
      EXPECT_FALSE(lights->activeSelf());
      EXPECT_FALSE(lights->GetComponentsInChildren<MeshRenderer>(true).empty());
    }
    ASSERT_TRUE(cc->engineSound);
    EXPECT_TRUE(cc->engineSound->loop);
    EXPECT_TRUE(cc->blinkMat);
    EXPECT_TRUE(cc->Blast);
    ASSERT_TRUE(cc->WG);
    for (const auto* wheel : {&cc->WG->FL, &cc->WG->FR, &cc->WG->RL, &cc->WG->RR}) {
      ASSERT_TRUE(*wheel);
      EXPECT_TRUE((*wheel)->_whellcollider);
      ASSERT_TRUE((*wheel)->_wheelmesh);
      EXPECT_FALSE((*wheel)->_wheelmesh->GetComponentsInChildren<MeshRenderer>().empty());
    }
    auto* paint = car->GetComponent<CarColor>();
    ASSERT_TRUE(paint);
    EXPECT_EQ(paint->ColorPalet.size(), 10u);
    ASSERT_EQ(paint->colorPrice.size(), 10u);
    int free = 0;
    for (int price : paint->colorPrice) {
      free += price <= 0;
      if (price > 0) {
        EXPECT_TRUE(price >= 100 && price <= 1000) << price;
      }
    }
    // Together these two bounds ask for at least one free colour and at least one paid one; paid
    // prices lie between 100 and 1000 inclusive.
    EXPECT_GT(free, 0);
    EXPECT_LT(free, 10);
    if (paint->isMetallicColor) {
      ++metallic;
      EXPECT_EQ(paint->candyColorPalet.size(), 10u);
      EXPECT_EQ(paint->carBody->shader, "metallic");
    }
  }
  EXPECT_EQ(metallic, 2);
}

// Results for one car. restSpeed is a running maximum and so starts at 0; fewestGrounded is a
// running minimum and so starts at all 4 wheels.
struct Figures {
  float toTen = 0;         // seconds from rest to 10 m/s under the car's maxTorque
  float stopping = 0;      // metres from 10 m/s to rest under the car's maxBrake
  float radius = 0;        // metres, at half the car's maxSteeringAngle and 6 m/s
  float geometric = 0;     // wheelbase / tan(steer)
  float steer = 0;         // degrees
  float restSpeed = 0;     // fastest speed seen while parked, m/s
  int fewestGrounded = 4;  // wheels on the road while accelerating from 10 to 20 m/s
};

// Does not check for missing parts: a prefab without a Classic_Car, wheels or body would crash
// here rather than fail an expectation.
Figures measure(const std::string& name) {
  PhysicsTestWorld w;
  w.road();
  GameObject* car = spawn(w, name);
  auto* cc = car->GetComponent<Classic_Car>();
  auto* driver = car->AddComponent<TestDriver>();
  driver->wheels = cc->WG;
  driver->body = cc->carBody;
  auto speed = [&] { return cc->carBody->velocity().magnitude(); };
  // Tests the condition before each step, so one that already holds returns 0. A condition that is
  // never met returns maxSteps: for the first sprint that is 500 steps or 10 s, which then fails
  // the 3 s bound.
  auto runUntil = [&](auto done, int maxSteps) {
    int n = 0;
    while (!done() && n < maxSteps) {
      w.steps(1);
      ++n;
    }
    return n;
  };
  Figures f;
  // 1.5 s for the car to drop and settle on its wheels; only the following second counts as
  // parked.
  w.steps(75);
  for (int i = 0; i < 50; ++i) {
    w.steps(1);
    f.restSpeed = std::max(f.restSpeed, speed());
  }
  driver->torque = cc->maxTorque;
  f.toTen = runUntil([&] { return speed() >= 10; }, 500) * 0.02f;
  // The car still faces along z and has not steered yet, so the change in z is the whole braking
  // distance.
  float z = car->transform().position().z;
  driver->brake = cc->maxBrake;
  runUntil([&] { return speed() < 0.05f; }, 500);
  f.stopping = car->transform().position().z - z;

  // The torque was never cleared, so letting go of the brake is enough to accelerate again.
  driver->brake = 0;
  runUntil([&] { return speed() >= 10; }, 500);
  // The condition doubles as the sampler: it counts the grounded wheels before each step and keeps
  // the lowest count.
  runUntil(
      [&] {
        f.fewestGrounded =
            std::min(f.fewestGrounded, w.physics.wheelState(cc->WG->FL->_whellcollider.get())->grounded +
                                           w.physics.wheelState(cc->WG->FR->_whellcollider.get())->grounded +
                                           w.physics.wheelState(cc->WG->RL->_whellcollider.get())->grounded +
                                           w.physics.wheelState(cc->WG->RR->_whellcollider.get())->grounded);
        return speed() >= 20;
      },
      1000);
  driver->brake = cc->maxBrake;
  runUntil([&] { return speed() < 0.05f; }, 1000);

  f.steer = cc->maxSteeringAngle / 2;
  driver->brake = 0;
  driver->cruiseSpeed = 6;
  driver->steer = f.steer;
  // 6 s to pull away from rest and settle into a steady circle before anything is measured.
  w.steps(300);
  float heading = car->transform().eulerAngles().y, turned = 0, distance = 0;
  Vector3 last = car->transform().position();
  for (int i = 0; i < 300; ++i) {
    w.steps(1);
    float now = car->transform().eulerAngles().y;
    // Heading wraps at 360 degrees, so the turn is summed from small signed differences: going
    // from 359 to 1 adds 2, not -358.
    turned += Mathf::DeltaAngle(heading, now);
    heading = now;
    distance += Vector3::Distance(car->transform().position(), last);
    last = car->transform().position();
  }
  // Arc length divided by the angle in radians. For example, 36 m driven over one full turn (6.283
  // rad) gives a radius of 5.73 m; a left turn gives a negative one.
  f.radius = distance / (turned * Mathf::Deg2Rad);
  float wheelbase = cc->WG->FL->transform()->localPosition().z - cc->WG->RL->transform()->localPosition().z;
  f.geometric = wheelbase / std::tan(f.steer * Mathf::Deg2Rad);
  return f;
}

TEST(CarPrefabs, EveryCarDrivesWellOnFlatGround) {
  std::printf("car   0-10 m/s   10-0 m/s   circle at steer (geometric)   parked speed   wheels down\n");
  for (const auto& name : kCars) {
    SCOPED_TRACE(name);
    Figures f = measure(name);
    std::printf("%s  %6.2f s   %6.2f m   %5.2f m at %4.1f deg (%5.2f m)   %.5f m/s     %d\n", name.c_str(),
                f.toTen, f.stopping, f.radius, f.steer, f.geometric, f.restSpeed, f.fewestGrounded);
    EXPECT_LT(f.toTen, 3.0f);
    EXPECT_GT(f.stopping, 3.0f);
    EXPECT_LT(f.stopping, 12.0f);
    EXPECT_GT(f.radius, 0);  // clockwise
    // With a geometric radius of 5 m, anything from 4.25 to 5.75 m passes; a car that slides wide
    // falls outside.
    EXPECT_NEAR(f.radius, f.geometric, 0.15f * f.geometric);
    EXPECT_LT(f.restSpeed, 0.01f);
    EXPECT_EQ(f.fewestGrounded, 4);
  }
}

// A car thrown at a course wall's block (0.35 m thick, 0.6 m high) meets it, head-on or glancing, at speeds
// from 21 to 40 m/s and wherever the wall falls within a step (the start offsets): it may climb it, but it
// never passes through, from 0.5 m in front of the wall to 0.5 m behind it within four steps.
TEST(CarPrefabs, NoCarPassesThroughACourseWallWhereverItFallsInAStep) {
  constexpr float kNear = 5, kThick = 0.35f;
  for (const std::string car : {"car0", "car4"})
    for (float angle : {90.0f, 60.0f, 30.0f})
      for (float speed : {21.0f, 28.0f, 35.0f, 40.0f})
        for (int phase = 0; phase < 8; ++phase) {
          SCOPED_TRACE(car + " at " + std::to_string(angle) + " degrees, " + std::to_string(speed) +
                       " m/s, start offset " + std::to_string(phase * 0.1f));
          PhysicsTestWorld w;
          w.road();
          // The near face lies at x = 5, the far face at 5.35 and the top at 0.6. The wall extends
          // 200 m each way, so a car covering at most 80 m in the 2 s run cannot get round its
          // end.
          w.box(w.object("Wall", {kNear + kThick / 2, 0.3f, 0}), {kThick, 0.6f, 400});
          w.engine.setAssets(std::make_shared<Assets>(BARRICADE_ASSETS_DIR));
          // The angle is measured from z towards x: 90 gives (1, 0, 0), straight into the wall,
          // and 30 gives about (0.5, 0, 0.87), a glancing hit.
          const Vector3 heading{std::sin(angle * Mathf::Deg2Rad), 0, std::cos(angle * Mathf::Deg2Rad)};
          GameObject* g = Instantiate(w.engine.assets().prefab("cars/" + car),
                                      Vector3{kNear, 0.6f, 0} - heading * (8 + phase * 0.1f),
                                      Quaternion::AngleAxis(angle, Vector3::up()));
          auto* body = g->GetComponent<Rigidbody>();
          w.steps(3);
          body->setVelocity(heading * speed);
          // -1 means not yet. Head-on and unhindered, the 1.35 m between the two marks takes about
          // two steps at 40 m/s (0.8 m a step), well under the limit.
          int reached = -1, passed = -1;
          for (int step = 0; step < 100 && passed < 0; ++step) {
            w.steps(1);
            const float x = body->position().x;
            if (reached < 0 && x > kNear - 0.5f) reached = step;
            if (x > kNear + kThick + 0.5f) passed = step;
          }
          // A car that never gets beyond the wall satisfies the test; one that does must have
          // taken more than four steps, as climbing over would.
          if (passed >= 0) {
            EXPECT_GT(passed - reached, 4) << "through the wall";
          }
        }
}

}  // namespace
