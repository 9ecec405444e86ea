/*
 * Feeds raw finger, mouse, key and sensor events into the shared input state, runs a frame, and
 * checks what game code then reads through Input. Events take effect when InputSystem runs in a
 * frame, so each test queues its events first, calls frame() and only then looks. Phases, deltas
 * and down or up edges last for one frame, which is why the number of frames between events
 * matters as much as the events.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The platform is global and some tests switch it to Desktop, so it is set again before each
    // test.
    Application::setPlatform(RuntimePlatform::Android);
    world.engine.addSystem(&system);
  }
  void frame() { world.frames(1); }

  TestWorld world;
  InputSystem system;
  // A reference to the state Input itself reads, not a copy; writing here is how a test plays the
  // part of the window or phone.
  InputState& raw = Input::state();
};

TEST_F(InputTest, TouchPhasesAndDeltasFollowTheFingerFrameByFrame) {
  struct Step {
    const char* action;
    Vector2 to;
    TouchPhase phase;
    Vector2 delta;
  };
  const Step steps[] = {
      {"down", {100, 100}, TouchPhase::Began, {0, 0}},
      {"move", {130, 90}, TouchPhase::Moved, {30, -10}},
      {"none", {130, 90}, TouchPhase::Stationary, {0, 0}},
      {"move", {130, 90}, TouchPhase::Stationary, {0, 0}},  // reported again at the same place
      {"up", {140, 90}, TouchPhase::Ended, {10, 0}},
  };
  // The "none" step matches no branch, so its frame runs without an event and the resting finger
  // turns Stationary.
  for (const Step& s : steps) {
    std::string a = s.action;
    if (a == "down") raw.fingerDown(4, s.to);
    if (a == "move") raw.fingerMove(4, s.to);
    if (a == "up") raw.fingerUp(4, s.to);
    frame();
    // An ended touch is still listed on the frame that reports Ended, with its last movement, and
    // is gone one frame later.
    ASSERT_EQ(Input::touchCount(), 1) << a;
    Touch t = Input::GetTouch(0);
    EXPECT_EQ(t.fingerId, 4);
    EXPECT_EQ(t.phase, s.phase) << a;
    EXPECT_EQ(t.position, s.to) << a;
    EXPECT_EQ(t.deltaPosition, s.delta) << a;
  }
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, APressWithinOneFrameIsSeenOnTwoFrames) {
  raw.fingerDown(0, {10, 10});
  raw.fingerUp(0, {10, 10});
  raw.pressKey("escape");
  // Down and up are both waiting here, yet this frame shows only the press; the release is held
  // over, so a quick tap cannot be missed by code that polls once a frame.
  frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_TRUE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKey("escape"));
  frame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_FALSE(Input::GetKeyDown("escape"));
  EXPECT_TRUE(Input::GetKeyUp("escape"));
  EXPECT_FALSE(Input::GetKey("escape"));
  frame();
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKeyUp("escape"));
}

TEST_F(InputTest, OnAPhoneTheMouseFollowsTheFirstFinger) {
  raw.fingerDown(1, {50, 60});
  frame();
  EXPECT_TRUE(Input::mouseSimulatedFromTouch());
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), (Vector3{50, 60, 0}));
  raw.fingerDown(2, {500, 500});  // a second finger does not move the mouse
  raw.fingerMove(1, {70, 60});
  frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  // The finger went from x 50 to 70, and 20 pixels at 0.1 per pixel give 2.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
  raw.fingerUp(1, {70, 60});
  frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, OnTheDesktopTheRealMouseDrivesButtonsAndTheWheel) {
  Application::setPlatform(RuntimePlatform::Desktop);
  raw.mouseDown(0, {5, 5});
  raw.scroll(2);
  frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // Two wheel notches at 0.1 each. The value belongs to one frame, so it reads 0 on the next one
  // without any reset.
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.2f);
  raw.mouseUp(0, {5, 5});
  frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.0f);
}

// The desktop window feeds its left button as a finger for the UI; the button still reads as held.
TEST_F(InputTest, OnTheDesktopTheMouseFingerHoldsButtonZero) {
  Application::setPlatform(RuntimePlatform::Desktop);
  raw.mouseFinger = 0;
  raw.fingerDown(1, {5, 5});  // another finger is not the mouse
  frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  raw.fingerDown(0, {10, 10});
  frame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  frame();
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  raw.fingerUp(0, {10, 10});
  frame();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  frame();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
}

TEST_F(InputTest, HorizontalAxisRampsTowardTheHeldKeyAndSnapsOnReversal) {
  raw.keyDown("right");
  // Seven frames of 0.15 would make 1.05, so the axis is held at 1 for the remaining ones.
  world.frames(10, 0.05);  // 3 per second: 0.15 each
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1.0f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
  raw.keyUp("right");
  raw.keyDown("a");
  world.frames(1, 0.05);
  // The change of direction drops the old value of 1 to 0 before the ramp starts, so one frame
  // gives -0.15; without the snap it would read 0.85.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.15f, 1e-6f);
  EXPECT_FLOAT_EQ(Input::GetAxis("No Such Axis"), 0.0f);
}

TEST_F(InputTest, AccelerationIsTheLastReading) {
  raw.acceleration = {0.5f, 0, -0.8f};
  frame();
  EXPECT_EQ(Input::acceleration(), (Vector3{0.5f, 0, -0.8f}));
}

}  // namespace
