/*
 * Checks how the two on-screen steering buttons turn a hold into a ramped amount, first by calling
 * step by hand and then through the level HUD with a simulated finger. The amount and the pressed
 * flag are static in each class, so they outlive a test and are reset before the next one in the
 * fixture. A last test follows the drag region's flag from press to release.
 */
#include "controls/hold_buttons.h"

#include "controls/drag_area.h"

#include <gtest/gtest.h>

#include "controls/hud_world.h"
#include "state/static_variables.h"

using testing_support::HudWorld;

namespace {

class HoldButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LB_UIController::input = RB_UIController::input = 0;
    LB_UIController::ispress = RB_UIController::ispress = false;
  }
  engine::PointerEventData e;
};

TEST_F(HoldButtonTest, RampsUpWhileHeldAndDownAfterReleaseKeepingItsDirectionUntilBelowZero) {
  LB_UIController left;
  left.OnPointerDown(e);
  // A step of 0.02 s adds 0.1, so the ramp runs at 5 per second.
  left.step(0.02f);
  EXPECT_FLOAT_EQ(LB_UIController::input, 0.1f);
  left.OnPointerUp(e);
  EXPECT_TRUE(LB_UIController::ispress);
  left.step(0.02f);  // lands exactly on 0
  EXPECT_EQ(LB_UIController::input, 0.0f);
  EXPECT_TRUE(LB_UIController::ispress);
  // From 0 this step would reach -0.1; the amount is held at 0, and it is this passing below zero
  // that clears ispress.
  left.step(0.02f);
  EXPECT_EQ(LB_UIController::input, 0.0f);
  EXPECT_FALSE(LB_UIController::ispress);
  left.OnPointerDown(e);
  // Thirty steps would add up to 3, so this also checks the upper limit of 1.
  for (int i = 0; i < 30; ++i) left.step(0.02f);
  EXPECT_EQ(LB_UIController::input, 1.0f);
}

TEST_F(HoldButtonTest, InstancesOfOneClassShareOneAmountAndTheTwoClassesAreApart) {
  LB_UIController a, b;
  RB_UIController right;
  a.OnPointerDown(e);
  b.OnPointerDown(e);
  a.step(0.02f);
  b.step(0.02f);  // the ramp runs once per instance
  EXPECT_FLOAT_EQ(LB_UIController::input, 0.2f);
  EXPECT_FALSE(RB_UIController::ispress);
  right.OnPointerDown(e);
  right.step(0.02f);
  // Both held: each class keeps its own amount and flag, so the car can let the right one win.
  EXPECT_TRUE(LB_UIController::ispress);
  EXPECT_TRUE(RB_UIController::ispress);
  EXPECT_FLOAT_EQ(RB_UIController::input, 0.1f);
  EXPECT_FLOAT_EQ(LB_UIController::input, 0.2f);
}

TEST_F(HoldButtonTest, OnTheHudEachPhysicsStepRampsAndDisablingReturnsToIdle) {
  HudWorld hud;
  // Control type 1 shows the buttons. It is stored before load because the hub reads it during
  // set-up.
  Static_Variables::iControlType.set(1);
  hud.load();
  engine::GameObject* steerLeft = hud.active("steerLeft");
  ASSERT_NE(steerLeft, nullptr);
  hud.world.engine.fixedDeltaTime = 0.02f;
  hud.input_.fingerDown(0, hud.centreOf(steerLeft));
  // A frame as long as the physics step holds one step, hence 0.1.
  hud.world.frames(1, 0.02);
  EXPECT_FLOAT_EQ(LB_UIController::input, 0.1f);
  EXPECT_TRUE(steerLeft->GetComponent<LB_UIController>()->pressing);
  steerLeft->GetComponent<LB_UIController>()->setEnabled(false);
  EXPECT_EQ(LB_UIController::input, 0.0f);
  EXPECT_FALSE(LB_UIController::ispress);
}

TEST(DragAreaTest, ADragInProgressKeepsTheFlagUntilItEnds) {
  HudWorld hud;
  hud.load();
  auto* area = hud.active("dragArea")->GetComponent<DragArea>();
  engine::Vector2 p{960, 900};  // open screen above the controls
  hud.input_.fingerDown(0, p);
  hud.frame();
  EXPECT_FALSE(area->dragOnSurfaces);
  for (int i = 1; i <= 5; ++i) {
    hud.input_.fingerMove(0, p + engine::Vector2{i * 20.0f, 0});
    hud.frame();
    EXPECT_TRUE(area->dragOnSurfaces) << i;
  }
  hud.frame();  // holding still
  EXPECT_TRUE(area->dragOnSurfaces);
  hud.input_.fingerUp(0, p);
  hud.frame();
  EXPECT_FALSE(area->dragOnSurfaces);
}

}  // namespace
