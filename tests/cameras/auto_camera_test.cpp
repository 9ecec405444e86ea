#include "cameras/auto_camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/render_components.h"
#include "support/physics_test_world.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;
using testing_support::PhysicsTestWorld;

namespace {

constexpr float kStep = 0.02f;

// A rig with a pivot and a camera below it, chasing a body tagged "Player" that only the test moves.
class ChaseTest : public ::testing::Test {
 protected:
  ChaseTest() {
    car = w.object("Car", {3, 0.5f, 4});
    car->setTag("Player");
    body = car->AddComponent<engine::Rigidbody>();
    body->useGravity = false;
    rig = w.object("Rig", {0, 0, -10});
    pivot = w.object("Pivot", {0, 2, -5}, rig);
    camera = w.object("Camera", {0, 0, 0}, pivot);
    camera->AddComponent<engine::Camera>();
    chase = rig->AddComponent<AutoCamera>();
    chase->player = "Player";
    chase->m_UpdateType = TargetFollow::UpdateType::ManualUpdate;
    w.frames(1);  // starts: the target and its body are found
  }
  void follow(float seconds, float dt = kStep) {
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) chase->FollowTarget(dt);
  }
  void faceCar(float heading) { car->transform().setRotation(Quaternion::Euler(0, heading, 0)); }
  engine::Transform& rigPose() { return rig->transform(); }

  PhysicsTestWorld w;
  GameObject* car = nullptr;
  engine::Rigidbody* body = nullptr;
  GameObject* rig = nullptr;
  GameObject* pivot = nullptr;
  GameObject* camera = nullptr;
  AutoCamera* chase = nullptr;
};

TEST_F(ChaseTest, FacesTheNoseBelowTheSpeedLimitAndTheDirectionOfTravelAboveIt) {
  struct Case {
    const char* what;
    Vector3 velocity;  // in the car's own frame
    Vector3 facing;    // expected rig forward, in the car's own frame
  };
  for (const Case& c :
       {Case{"standing", {0, 0, 0}, {0, 0, 1}}, Case{"sliding at 3 m/s", {3, 0, 0}, {0, 0, 1}},
        Case{"reversing at 6 m/s", {0, 0, -6}, {0, 0, -1}},
        Case{"sliding at 10 m/s", {-10, 0, 0}, {-1, 0, 0}}}) {
    SCOPED_TRACE(c.what);
    // Yawed and rolled: the camera still keeps world up.
    car->transform().setRotation(Quaternion::Euler(0, 30, 25));
    body->setVelocity(car->transform().TransformDirection(c.velocity));
    follow(40);
    Vector3 expected = car->transform().TransformDirection(c.facing);
    EXPECT_GT(Vector3::Dot(rigPose().forward(), expected), 0.9999f) << engine::toString(rigPose().forward());
    // No roll: up is world up, or as close to it as the view direction allows.
    EXPECT_NEAR(rigPose().right().y, 0, 1e-3f);
    if (std::fabs(expected.y) < 1e-4f) {
      EXPECT_GT(Vector3::Dot(rigPose().up(), Vector3::up()), 0.9999f);
    }
    EXPECT_LT(Vector3::Distance(rigPose().position(), car->transform().position()), 1e-3f);
    EXPECT_NEAR(chase->m_CurrentTurnAmount, 1, 1e-4f);
  }
}

TEST_F(ChaseTest, WithoutVelocityFollowingTheTurnAmountSettlesByTheSpinRate) {
  chase->m_FollowVelocity = false;
  struct Case {
    float spin;  // degrees per second
    float amount;
  };
  // Full turning at or below 0.75 of the 90 deg/s limit, none at or above it; the wrap past 180 counts short.
  for (const Case& c :
       {Case{0, 1}, Case{67.5f, 1}, Case{78.75f, 0.5f}, Case{-78.75f, 0.5f}, Case{90, 0}, Case{200, 0}}) {
    SCOPED_TRACE(c.spin);
    chase->m_CurrentTurnAmount = 0;
    chase->m_TurnSpeedVelocityChange = 0;
    float heading = 0;
    faceCar(heading);
    chase->m_LastFlatAngle = 0;
    for (int i = 0; i < 500; ++i) {  // 10 s
      heading += c.spin * kStep;
      faceCar(heading);
      chase->FollowTarget(kStep);
    }
    EXPECT_NEAR(chase->m_CurrentTurnAmount, c.amount, 2e-3f);
  }
}

TEST_F(ChaseTest, ASpinCutsTurningWithinATenthOfASecondAndTurningComesBackSlowly) {
  chase->m_FollowVelocity = false;
  chase->m_CurrentTurnAmount = 1;
  float heading = 0;
  auto spin = [&](float degreesPerSecond, float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / kStep + 0.5f); ++i) {
      heading += degreesPerSecond * kStep;
      faceCar(heading);
      chase->FollowTarget(kStep);
    }
  };
  spin(120, 0.3f);
  EXPECT_LT(chase->m_CurrentTurnAmount, 0.05f);
  spin(0, 0.3f);
  EXPECT_LT(chase->m_CurrentTurnAmount, 0.3f);
  spin(0, 5);
  EXPECT_GT(chase->m_CurrentTurnAmount, 0.99f);
}

TEST_F(ChaseTest, AHeadingAcrossTheBackCountsTheShortWay) {
  chase->m_FollowVelocity = false;
  struct Case {
    float from, to;
    bool turns;  // a spin of 20 deg/s lets the camera turn; one of 1790 or 3580 deg/s does not
  };
  for (const Case& c : {Case{179, -179, true}, Case{-179, 179, true}, Case{179, 0, false}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
    chase->m_CurrentTurnAmount = 0;
    chase->m_TurnSpeedVelocityChange = 0;
    chase->m_LastFlatAngle = c.from;
    faceCar(c.to);
    chase->FollowTarget(0.1f);
    EXPECT_EQ(chase->m_CurrentTurnAmount > 0, c.turns) << chase->m_CurrentTurnAmount;
    EXPECT_NEAR(chase->m_LastFlatAngle, c.to, 1e-3f);
  }
}

TEST_F(ChaseTest, NoTimeLeavesTheRigAsItIs) {
  body->setVelocity({6, 0, 0});
  car->transform().setRotation(Quaternion::Euler(10, 40, 5));
  follow(0.3f);
  const Vector3 position = rigPose().position();
  const Quaternion rotation = rigPose().rotation();
  const float amount = chase->m_CurrentTurnAmount, rate = chase->m_TurnSpeedVelocityChange;
  const Vector3 rollUp = chase->m_RollUp;
  chase->FollowTarget(0);
  // The same through the engine's ticks with the game paused, whichever tick follows.
  w.engine.timeScale = 0;
  for (auto type : {TargetFollow::UpdateType::FixedUpdate, TargetFollow::UpdateType::LateUpdate}) {
    chase->m_UpdateType = type;
    w.frames(3, kStep);
  }
  EXPECT_EQ(rigPose().position(), position);
  EXPECT_EQ(rigPose().rotation(), rotation);
  EXPECT_EQ(chase->m_CurrentTurnAmount, amount);
  EXPECT_EQ(chase->m_TurnSpeedVelocityChange, rate);
  EXPECT_EQ(chase->m_RollUp, rollUp);
}

TEST_F(ChaseTest, TheUpdateTypeChoosesTheTickThatFollows) {
  struct Case {
    TargetFollow::UpdateType type;
    float closed;  // share of the way to the car closed by one frame of 0.04 s
  };
  // Two physics steps of 20 % each; one late tick of 40 %; nothing until ManualUpdate is called.
  for (const Case& c :
       {Case{TargetFollow::UpdateType::FixedUpdate, 0.36f}, Case{TargetFollow::UpdateType::LateUpdate, 0.4f},
        Case{TargetFollow::UpdateType::ManualUpdate, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    rigPose().setPosition({0, 0.5f, -6});
    Vector3 start = rigPose().position(), to = car->transform().position();
    chase->m_UpdateType = c.type;
    w.frames(1, 0.04);
    EXPECT_NEAR(Vector3::Distance(rigPose().position(), start) / Vector3::Distance(start, to), c.closed,
                1e-4f);
  }
  Vector3 before = rigPose().position();
  chase->ManualUpdate();
  EXPECT_NE(rigPose().position(), before);
}

TEST_F(ChaseTest, TheRigKnowsItsCameraAndFollowsTheNextPlayerWhenItsCarGoes) {
  EXPECT_EQ(chase->m_Cam.get(), camera);
  EXPECT_EQ(chase->m_Pivot.get(), pivot);
  ASSERT_EQ(chase->Target(), car);
  EXPECT_EQ(chase->targetBody.get(), body);

  GameObject* second = w.object("Second", {-20, 0.5f, 0});
  second->setTag("Player");
  car->SetActive(false);
  chase->ManualUpdate();
  EXPECT_EQ(chase->Target(), second);

  GameObject* third = w.object("Third", {20, 0.5f, 0});
  third->setTag("Player");
  engine::Destroy(second);
  w.frames(1);
  chase->ManualUpdate();
  EXPECT_EQ(chase->Target(), third);
  // The body found at start stays the one followed.
  EXPECT_EQ(chase->targetBody.get(), body);

  chase->m_AutoTargetPlayer = false;
  engine::Destroy(third);
  w.frames(1);
  chase->ManualUpdate();
  EXPECT_EQ(chase->Target(), nullptr);
}

}  // namespace
