#include "cameras/camera_swipe.h"

#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/input/input.h"
#include "support/test_world.h"

using engine::GameObject;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using testing_support::TestWorld;

namespace {

// A garage camera on an orbit centre, placed tipped up 10 degrees and turned 30; a drag region reported
// by hand.
class CameraSwipeTest : public ::testing::Test {
 protected:
  CameraSwipeTest() {
    engine::Application::setPlatform(engine::RuntimePlatform::Android);
    w.engine.addSystem(&input);
    car = w.engine.createObject("Car");
    area = w.engine.createObject("DragRegion")->AddComponent<DragArea>();
    GameObject* centre = w.engine.createObject("Orbit");
    GameObject* cam = w.engine.createObject("Garage Camera");
    cam->transform().SetParent(&centre->transform(), false);
    cam->transform().setLocalRotation(Quaternion::Euler(-10, 30, 0));
    swipe = cam->AddComponent<CameraSwipe>();
    swipe->distance = 6;
    swipe->dragArea = area;
  }

  TestWorld w;
  engine::InputSystem input;
  engine::InputState& input_ = engine::Input::state();
  GameObject* car = nullptr;
  DragArea* area = nullptr;
  CameraSwipe* swipe = nullptr;
};

TEST_F(CameraSwipeTest, StartsFromThePlacedViewAndTurnsOnlyWithACarOnShow) {
  w.frames(1);
  // The angle must read as -10, not as the equal 350, which an upper limit of 80 would cut.
  EXPECT_NEAR(swipe->rotationXAxis, -10, 1e-3f);
  EXPECT_NEAR(swipe->rotationYAxis, 30, 1e-3f);
  const Vector3 placed = swipe->transform()->localPosition();
  area->dragOnSurfaces = true;
  input_.fingerDown(0, {500, 500});
  w.frames(1);
  input_.fingerMove(0, {600, 500});
  w.frames(1);
  EXPECT_EQ(swipe->velocityX, 0);  // no car yet
  EXPECT_EQ(swipe->transform()->localPosition(), placed);

  swipe->GetTarget(car);
  input_.fingerMove(0, {700, 450});
  w.frames(1);
  const float keep = 1 - 2.0f / 60.0f;
  // The finger went 100 across and -50 down, times 0.01: speeds 1 and -0.5, each then damped by
  // `keep`, about 0.967. The pitch takes the undamped -0.5 with its sign turned, giving -9.5.
  EXPECT_FLOAT_EQ(swipe->velocityX, 100 * 0.01f * keep);
  EXPECT_FLOAT_EQ(swipe->velocityY, -50 * 0.01f * keep);
  EXPECT_NEAR(swipe->rotationXAxis, -10 + 0.5f, 1e-4f);  // still tipped up, not clamped to 80
  Vector3 p = swipe->transform()->localPosition();
  EXPECT_NEAR(p.magnitude(), 6, 1e-4f);

  // Without a drag over the region the finger does nothing.
  area->dragOnSurfaces = false;
  float turning = swipe->velocityX;
  input_.fingerMove(0, {900, 450});
  w.frames(1);
  // Only damping acts, 0.967 to about 0.934; the 200 pixels moved would have added 2.
  EXPECT_FLOAT_EQ(swipe->velocityX, turning * keep);
}

// Away from a phone the mouse turns the garage as a finger would: only while a drag goes on over the region
// (none that began on a button), and never by where the pointer was before the press.
TEST_F(CameraSwipeTest, TheMouseTurnsTheGarageOnlyWithADragOverTheRegionFromThePress) {
  engine::Application::setPlatform(engine::RuntimePlatform::Desktop);
  swipe->GetTarget(car);
  w.frames(1);
  const float keep = 1 - 2.0f / 60.0f;
  struct Case {
    bool overRegion;
    float velocity;  // after a jump of 300 px, the press, then 50 px with the button held
  };
  for (const Case& c : {Case{false, 0}, Case{true, 120 * 5 * 0.02f * keep}}) {
    swipe->velocityX = 0;
    area->dragOnSurfaces = c.overRegion;
    input_.mouseMove({200, 500});
    w.frames(1);
    input_.mouseMove({500, 500});
    input_.mouseDown(0, {500, 500});
    w.frames(1);
    EXPECT_EQ(swipe->velocityX, 0) << c.overRegion;
    input_.mouseMove({550, 500});
    w.frames(1);
    EXPECT_FLOAT_EQ(swipe->velocityX, c.velocity) << c.overRegion;
    input_.mouseUp(0, {550, 500});
    w.frames(1);
  }
}

TEST_F(CameraSwipeTest, InstanceIsTheSceneCameraFoundAgainOnceItIsGone) {
  EXPECT_EQ(CameraSwipe::Instance(), swipe);
  engine::Destroy(swipe->gameObject());
  // The frame lets the destruction finish, after which a remembered pointer must not be returned.
  w.frames(1);
  EXPECT_EQ(CameraSwipe::Instance(), nullptr);
  auto* next = w.engine.createObject("Next Garage Camera")->AddComponent<CameraSwipe>();
  EXPECT_EQ(CameraSwipe::Instance(), next);
}

}  // namespace
