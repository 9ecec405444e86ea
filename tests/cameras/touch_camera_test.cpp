#include "cameras/touch_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cameras/camera_world.h"
#include "platform/physics/physics.h"
#include "state/static_variables.h"
#include "support/scratch_dir.h"

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;
using testing_support::CameraWorld;

namespace {

// Upper middle of the 1920x1080 screen: only the HUD's full-screen drag region is there.
constexpr Vector2 kFree{960, 900};

class TouchCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cw.load();
    orbit = cw.orbit;
    zoom = cw.zoom;
    ASSERT_TRUE(orbit && zoom);
    wheel = cw.active("steeringWheel");
    ASSERT_TRUE(wheel);
    ASSERT_EQ(engine::UI::raycast(kFree), cw.active("dragArea"));
  }
  void down(int finger, Vector2 at) { cw.input_.fingerDown(finger, at); }
  void move(int finger, Vector2 to) { cw.input_.fingerMove(finger, to); }
  void up(int finger, Vector2 at) { cw.input_.fingerUp(finger, at); }

  CameraWorld cw;
  TouchCamera* orbit = nullptr;
  TouchZoom* zoom = nullptr;
  GameObject* wheel = nullptr;
};

TEST_F(TouchCameraTest, TheStoredViewIsTakenAtStartAndKeptWhenTheCameraIsSwitchedOff) {
  // A fresh store: pitch 60, yaw 0, zoom 7.5; the distance starts where the scene put it.
  EXPECT_EQ(orbit->rotationXAxis, 60);
  EXPECT_EQ(orbit->rotationYAxis, 0);
  EXPECT_EQ(orbit->tDistance, 7.5f);

  orbit->rotationXAxis = 35;
  orbit->rotationYAxis = -120;
  orbit->tDistance = 4;
  orbit->gameObject()->SetActive(false);
  EXPECT_EQ(Static_Variables::iRotationXAxis.get(), 35);
  EXPECT_EQ(Static_Variables::iRotationYAxis.get(), -120);
  EXPECT_EQ(Static_Variables::iCameraDistance.get(), 4);

  // The next level's camera starts from there.
  Static_Variables::iRotationYAxis = 30;
  cw.load();
  EXPECT_EQ(cw.orbit->rotationXAxis, 35);
  EXPECT_EQ(cw.orbit->rotationYAxis, 30);
  EXPECT_EQ(cw.orbit->tDistance, 4);
  EXPECT_EQ(cw.orbit->distance, 7.5f + (4 - 7.5f) * (5.0f / 60.0f));
}

TEST_F(TouchCameraTest, OneFingerDraggedOverTheDragRegionOrbits) {
  down(0, kFree);
  cw.frame();
  move(0, kFree + Vector2{30, -20});
  cw.frame();
  // 0.005 degrees a pixel, then the frame's decay (2 per second).
  const float keep = 1 - 2.0f / 60.0f;
  EXPECT_FLOAT_EQ(orbit->velocityX, 30 * 0.005f * keep);
  EXPECT_FLOAT_EQ(orbit->velocityY, -20 * 0.005f * keep);
  EXPECT_FLOAT_EQ(orbit->rotationYAxis, 30 * 0.005f);
  EXPECT_FLOAT_EQ(orbit->rotationXAxis, 60 + 20 * 0.005f);
  // Held still, the view keeps turning and slows down.
  cw.frame();
  EXPECT_FLOAT_EQ(orbit->velocityX, 30 * 0.005f * keep * keep);
  // The camera sits on its orbit around the pivot.
  Vector3 p = orbit->transform()->localPosition();
  EXPECT_NEAR(p.magnitude(), orbit->distance, 1e-4f);
  EXPECT_GT(p.y, 0);
}

TEST_F(TouchCameraTest, ADragThatStartsOnASteeringWheelNeverOrbits) {
  Vector2 start = cw.centreOf(wheel) + Vector2{0, 150};
  down(0, start);
  cw.frame();
  // Across the wheel and out over the drag region.
  for (int i = 1; i <= 10; ++i) {
    move(0, start + Vector2{60.0f * i, 30.0f * i});
    cw.frame();
    ASSERT_EQ(orbit->velocityX, 0) << i;
    ASSERT_EQ(orbit->velocityY, 0) << i;
  }
  EXPECT_EQ(orbit->rotationYAxis, 0);
  EXPECT_EQ(orbit->rotationXAxis, 60);
}

TEST_F(TouchCameraTest, PinchingInBringsTheCameraCloserDownToTheLimit) {
  down(0, kFree - Vector2{150, 0});
  down(1, kFree + Vector2{150, 0});
  cw.frame();
  EXPECT_EQ(orbit->tDistance, 7.5f);
  move(0, kFree - Vector2{100, 0});
  move(1, kFree + Vector2{100, 0});
  cw.frame();  // 300 px apart to 200
  EXPECT_FLOAT_EQ(zoom->touchValue, 100);
  EXPECT_FLOAT_EQ(orbit->tDistance, 2.5f);
  EXPECT_GT(orbit->distance, orbit->tDistance);
  move(0, kFree - Vector2{50, 0});
  move(1, kFree + Vector2{50, 0});
  cw.frame();
  EXPECT_FLOAT_EQ(zoom->touchValue, 100);
  EXPECT_EQ(orbit->tDistance, 0.5f);
  // Two fingers never orbit.
  EXPECT_EQ(orbit->velocityX, 0);
  EXPECT_EQ(orbit->rotationYAxis, 0);
}

TEST_F(TouchCameraTest, APinchThatIsNotAllowedThisFrameLeavesNothingToApplyAgain) {
  down(0, kFree - Vector2{150, 0});
  down(1, kFree + Vector2{150, 0});
  cw.frame();
  move(0, kFree - Vector2{100, 0});
  move(1, kFree + Vector2{100, 0});
  cw.frame();
  ASSERT_FLOAT_EQ(orbit->tDistance, 2.5f);
  // The lifted finger ends the region's drag while both still count: the pinch is gated off.
  up(1, kFree + Vector2{100, 0});
  cw.frame();
  EXPECT_EQ(engine::Input::touchCount(), 2);
  EXPECT_EQ(zoom->touchValue, 0);
  EXPECT_FLOAT_EQ(orbit->tDistance, 2.5f);
}

TEST_F(TouchCameraTest, AHeldWheelBlocksThePinch) {
  down(0, cw.centreOf(wheel));
  down(1, kFree);
  cw.frame();
  move(1, kFree + Vector2{0, 100});  // away from the wheel finger, dragging the region
  cw.frame();
  EXPECT_TRUE(cw.active("dragArea")->GetComponent<DragArea>()->dragOnSurfaces);
  EXPECT_EQ(zoom->touchValue, 0);
  EXPECT_EQ(orbit->tDistance, 7.5f);
}

TEST_F(TouchCameraTest, ThreeFingersNeitherZoomNorOrbit) {
  for (int f = 0; f < 3; ++f) down(f, kFree + Vector2{-200.0f + 200.0f * f, 0});
  cw.frame();
  for (int f = 0; f < 3; ++f) move(f, kFree + Vector2{-100.0f + 100.0f * f, 40});
  cw.frame();
  EXPECT_EQ(zoom->touchValue, 0);
  EXPECT_EQ(orbit->tDistance, 7.5f);
  EXPECT_EQ(orbit->velocityX, 0);
  EXPECT_EQ(orbit->velocityY, 0);
}

TEST_F(TouchCameraTest, ClampAngleWrapsOnceThenClamps) {
  struct Case {
    float angle, min, max, out;
  };
  for (const Case& c : {Case{-400, -360, 360, -40}, Case{-400, -20, 80, -20}, Case{400, -360, 360, 40},
                        Case{100, -20, 80, 80}, Case{30, -20, 80, 30}, Case{-800, -720, 720, -440}})
    EXPECT_EQ(TouchCamera::ClampAngle(c.angle, c.min, c.max), c.out) << c.angle;
}

TEST_F(TouchCameraTest, PitchStaysWithinItsLimitsAndTheTurnLosesFourPercentAFrameAtFiftyFrames) {
  orbit->velocityY = 500;
  cw.frame(0.02);
  EXPECT_EQ(orbit->rotationXAxis, -20);
  orbit->velocityY = -1000;
  cw.frame(0.02);
  EXPECT_EQ(orbit->rotationXAxis, 80);

  orbit->velocityY = 0;
  orbit->velocityX = 1;
  for (float expected : {0.96f, 0.9216f, 0.884736f}) {
    cw.frame(0.02);
    EXPECT_FLOAT_EQ(orbit->velocityX, expected);
  }
}

TEST(TouchCameraStored, AStoredViewThatIsNotANumberGivesWayToTheDefaults) {
  CameraWorld cw;
  Static_Variables::iRotationXAxis = std::numeric_limits<float>::quiet_NaN();
  Static_Variables::iCameraDistance = std::numeric_limits<float>::infinity();
  engine::test::LogCapture log;
  cw.load();
  EXPECT_EQ(cw.orbit->rotationXAxis, 60);
  EXPECT_EQ(cw.orbit->tDistance, 7.5f);
  EXPECT_EQ(log.messages(engine::LogType::Warning).size(), 2u);
  EXPECT_TRUE(std::isfinite(cw.orbit->transform()->localPosition().magnitude()));
}

// Without the HUD's regions and wheels (the prefab as it is) touches do nothing and nothing breaks.
TEST(TouchCameraUnwired, WithoutRegionsTouchesNeitherOrbitNorZoom) {
  CameraWorld cw;
  engine::test::LogCapture log;  // no car in this world: the chase camera says so
  cw.world.engine.instantiate(cw.world.engine.assets().prefab("cameras/level_camera"));
  cw.frame();
  auto cameras = engine::FindObjectsOfType<TouchCamera>();
  ASSERT_EQ(cameras.size(), 1u);
  TouchCamera* orbit = cameras.front();
  cw.input_.fingerDown(0, kFree);
  cw.input_.fingerDown(1, kFree + Vector2{300, 0});
  cw.frame();
  cw.input_.fingerMove(0, kFree + Vector2{100, 0});
  cw.frame();
  EXPECT_EQ(orbit->GetComponent<TouchZoom>()->touchValue, 0);
  cw.input_.fingerUp(1, kFree + Vector2{300, 0});
  cw.frame();
  cw.input_.fingerMove(0, kFree + Vector2{200, 50});
  cw.frame();
  EXPECT_EQ(orbit->velocityX, 0);
  EXPECT_EQ(orbit->tDistance, 7.5f);
}

// A real mouse (the pointer of its own, not a finger) that turns the steering wheel or clicks after a jump.
TEST(TouchCameraDesktop, AMouseDragThatStartsOnTheWheelOrAJumpBeforeAClickNeverOrbits) {
  CameraWorld cw(engine::RuntimePlatform::Desktop);
  cw.load();
  TouchCamera* orbit = cw.orbit;
  const Vector2 rim = cw.centreOf(cw.active("steeringWheel")) + Vector2{0, 150};
  cw.input_.mouseMove(rim);
  cw.frame();
  cw.input_.mouseDown(0, rim);
  cw.frame();
  for (Vector2 to : {Vector2{150, -150}, Vector2{300, 0}, Vector2{150, 150}}) {
    cw.input_.mouseMove(rim + to);
    cw.frame();
  }
  cw.input_.mouseUp(0, rim + Vector2{150, 150});
  cw.frame();
  EXPECT_EQ(orbit->rotationYAxis, 0);
  EXPECT_EQ(orbit->rotationXAxis, 60);

  cw.input_.mouseMove(kFree + Vector2{-640, 0});
  cw.frame();
  cw.input_.mouseMove(kFree);
  cw.input_.mouseDown(0, kFree);
  cw.frame();
  cw.input_.mouseUp(0, kFree);
  cw.frame();
  EXPECT_EQ(orbit->rotationYAxis, 0);
  EXPECT_EQ(orbit->velocityX, 0);
}

TEST(TouchCameraDesktop, AwayFromAPhoneTheMouseOrbitsAndItsWheelZooms) {
  CameraWorld cw(engine::RuntimePlatform::Desktop);
  cw.load();
  TouchCamera* orbit = cw.orbit;
  cw.input_.mouseMove(kFree);
  cw.frame();
  cw.input_.mouseDown(0, kFree);
  cw.frame();
  cw.input_.mouseMove(kFree + Vector2{50, 0});  // "Mouse X" reads 5
  cw.frame();
  const float keep = 1 - 2.0f / 60.0f;
  EXPECT_FLOAT_EQ(orbit->velocityX, 120 * 5 * 0.02f * keep);
  cw.input_.mouseUp(0, kFree + Vector2{50, 0});
  cw.frame();
  float turning = orbit->velocityX;
  cw.input_.mouseMove(kFree);
  cw.frame();
  EXPECT_FLOAT_EQ(orbit->velocityX, turning * keep);  // a mouse moved without the button does not turn

  cw.input_.scroll(2);  // two notches toward the screen: 1 m closer
  cw.frame();
  EXPECT_FLOAT_EQ(orbit->tDistance, 6.5f);
  cw.input_.scroll(-100);
  cw.frame();
  EXPECT_EQ(orbit->tDistance, 15);
}

// The lowest pitch and the farthest zoom would put the lens under the ground, and a wall behind the car
// stands where the lens would be: it is brought out in front, and the view's angles and zoom stay as they
// are.
TEST_F(TouchCameraTest, TheLensStaysAboveTheGroundAndOnTheNearSideOfAWall) {
  struct Case {
    float pitch, yaw, zoom;
    bool wall;  // 0.35 m thick, 3 m behind the car, across the view
  };
  for (const Case& c : {Case{-20, 0, 7.5f, false}, Case{-20, 135, 15, false}, Case{-5, 0, 15, false},
                        Case{10, 0, 7.5f, true}, Case{-20, 0, 15, true}}) {
    SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << " yaw " << c.yaw << " zoom " << c.zoom
                                    << (c.wall ? " wall" : ""));
    engine::Ref<GameObject> wall;
    if (c.wall) {
      wall = cw.world.engine.createObject("Wall");
      wall->transform().setPosition({0, 2, -3});
      wall->AddComponent<engine::BoxCollider>()->size = {20, 4, 0.35f};
    }
    orbit->rotationXAxis = c.pitch;
    orbit->rotationYAxis = c.yaw;
    orbit->tDistance = orbit->distance = c.zoom;
    for (int i = 0; i < 90; ++i) cw.frame();
    const Vector3 lens = cw.world.engine.find("Lens")->transform().position();
    EXPECT_GE(lens.y, 0.45f);
    if (c.wall) {
      EXPECT_GT(lens.z, -3 + 0.175f + 0.3f);
    }
    EXPECT_EQ(orbit->rotationXAxis, c.pitch);
    EXPECT_EQ(orbit->rotationYAxis, c.yaw);
    EXPECT_EQ(orbit->tDistance, c.zoom);
    EXPECT_FLOAT_EQ(orbit->distance, c.zoom);
    // Still looking at the orbit centre, nearly along the line to it.
    const Vector3 centre = orbit->transform()->parent()->position();
    EXPECT_LT(Vector3::Angle(orbit->transform()->forward(), centre - orbit->transform()->position()), 10.0f);
    if (wall) engine::Destroy(wall.get());
  }
  // With nothing in the way the lens is where the angles and zoom put it.
  orbit->rotationXAxis = 60;
  orbit->rotationYAxis = 0;
  orbit->tDistance = orbit->distance = 7.5f;
  cw.frame();
  EXPECT_NEAR(orbit->transform()->localPosition().magnitude(), 7.5f, 1e-4f);
}

// The default stored view (pitch 60, zoom 7.5) looks down at the car from behind.
TEST_F(TouchCameraTest, TheDefaultViewShowsTheCarFromBehindAndAbove) {
  for (int i = 0; i < 120; ++i) cw.frame();
  GameObject* car = cw.active("Car");
  const engine::Transform& cam = *orbit->transform();
  Vector3 toCar = car->transform().position() - cam.position();
  EXPECT_NEAR(toCar.magnitude(), 7.5f, 1.0f);
  EXPECT_GT(Vector3::Angle(cam.forward(), toCar), 1.0f);  // the car sits a little below the middle
  EXPECT_LT(Vector3::Angle(cam.forward(), toCar), 15.0f);
  EXPECT_GT(cam.position().y, car->transform().position().y + 4);
  EXPECT_LT(cam.position().z, car->transform().position().z);
}

}  // namespace
