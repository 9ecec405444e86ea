#include "platform/desktop/desktop_input.h"

#include <gtest/gtest.h>

#include "controls/hold_buttons.h"
#include "controls/hud_world.h"
#include "controls/steering_controller.h"

using engine::desktop::DesktopInput;
using testing_support::HudWorld;

namespace {

class DesktopInputTest : public ::testing::Test {
 protected:
  void SetUp() override { hub = &hud.load(); }
  // Frames of 1/60 s, the keyboard-held controls moving before each as in the window loop.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      keys.update(1.0f / 60.0f);
      hud.frame();
    }
  }

  HudWorld hud;
  Input_CTR* hub = nullptr;
  DesktopInput keys{hud.world.engine};
};

TEST_F(DesktopInputTest, ArrowKeysHoldThePedalsAndRTapsTheGear) {
  keys.keyDown("up");
  frames(1);
  EXPECT_EQ(hub->ForwardInput, 1.0f);
  keys.keyUp("up");
  frames(1);
  EXPECT_EQ(hub->ForwardInput, 0.0f);

  keys.keyDown("down");
  frames(1);
  EXPECT_TRUE(hub->isbarke);
  keys.keyUp("down");
  frames(1);
  EXPECT_FALSE(hub->isbarke);

  keys.keyDown("r");
  keys.keyUp("r");
  frames(2);
  EXPECT_TRUE(hub->isReverse);
  keys.keyDown("up");
  frames(1);
  EXPECT_EQ(hub->ForwardInput, -1.0f);
}

TEST_F(DesktopInputTest, LeftAndRightTurnTheWheelToFullLockAndLetItGo) {
  auto* wheel = hud.active("steeringWheel")->GetComponent<Steering_Controller>();
  keys.keyDown("left");
  frames(45);
  EXPECT_TRUE(wheel->isSteeringWheelPressed());
  EXPECT_FLOAT_EQ(hub->Steerinput, -1.0f);
  keys.keyUp("left");
  frames(1);
  EXPECT_FALSE(wheel->isSteeringWheelPressed());

  frames(30);
  keys.keyDown("right");
  frames(10);
  EXPECT_GT(hub->Steerinput, 0.1f);
  EXPECT_LT(hub->Steerinput, 1.0f);
  keys.keyUp("right");
  frames(30);
  EXPECT_EQ(hub->Steerinput, 0.0f);
}

TEST_F(DesktopInputTest, InTheButtonLayoutLeftAndRightHoldTheirButtons) {
  hub->ChangeControl();  // steering wheel -> buttons
  frames(1);
  keys.keyDown("left");
  frames(30);
  EXPECT_EQ(LB_UIController::input, 1.0f);
  EXPECT_EQ(RB_UIController::input, 0.0f);
  keys.keyUp("left");
  keys.keyDown("right");
  frames(30);
  EXPECT_EQ(LB_UIController::input, 0.0f);
  EXPECT_EQ(RB_UIController::input, 1.0f);
  keys.keyUp("right");
  frames(30);
  EXPECT_EQ(RB_UIController::input, 0.0f);
}

TEST_F(DesktopInputTest, ADTiltThePhoneAndItLevelsOutWhenLetGo) {
  keys.keyDown("a");
  frames(60);
  EXPECT_FLOAT_EQ(engine::Input::acceleration().x, -DesktopInput::kTilt);
  keys.keyUp("a");
  keys.keyDown("d");
  frames(60);
  EXPECT_FLOAT_EQ(engine::Input::acceleration().x, DesktopInput::kTilt);
  keys.keyUp("d");
  frames(60);
  engine::Vector3 a = engine::Input::acceleration();
  EXPECT_FLOAT_EQ(a.x, 0.0f);
  EXPECT_FLOAT_EQ(a.z, -1.0f);
}

}  // namespace
