/*
 * Loads the HUD test scene and checks the control hub by which objects are active, which sprites
 * the buttons carry and what ends up in the stored settings. A setting that must count at set-up
 * is written before load(), because the hub has already applied it when load() returns. Most tests
 * then call the hub's methods directly, while one goes through finger presses on the scene's own
 * buttons. The helpers at the top pack the visible state into one string or one list of flags, so
 * a single comparison covers all of it.
 */
#include "controls/input_ctr.h"

#include <gtest/gtest.h>

#include "controls/hud_world.h"
#include "state/static_variables.h"

using engine::GameObject;
using engine::Ref;
using testing_support::HudWorld;

namespace {

// A button without a sprite gives an empty name, so a missing picture appears as a failed
// comparison instead of a null dereference.
std::string picture(const Ref<engine::Button>& b) {
  return b->image()->sprite ? b->image()->sprite->name : "";
}

// The visible steering controls and the three selector pictures, in one line.
std::string controlsShown(const Input_CTR& hub) {
  // One character per list entry, so the expected text also fixes the list sizes: "WW--" means two
  // wheels shown and two buttons hidden.
  std::string s;
  for (const auto& w : hub.Steering_Wheel) s += w->activeSelf() ? "W" : "-";
  for (const auto& b : hub.Button_Control) s += b->activeSelf() ? "B" : "-";
  return s + " " + picture(hub.Steering) + " " + picture(hub.Arrow) + " " + picture(hub.Accel);
}

std::vector<bool> gearObjects(const Input_CTR& hub) {
  std::vector<bool> out;
  // The result holds two Forward flags, two Reverse, four d_spr and four r_spr, in that order.
  // Each list must have at least that many entries, and further ones are not looked at.
  for (const auto* list : {&hub.Forward[0], &hub.Reverse[0]})
    for (size_t i = 0; i < 2; ++i) out.push_back(list[i]->activeSelf());
  for (const auto* list : {&hub.d_spr[0], &hub.r_spr[0]})
    for (size_t i = 0; i < 4; ++i) out.push_back(list[i]->activeSelf());
  return out;
}

class InputCtrTest : public ::testing::Test {
 protected:
  HudWorld hud;
};

TEST_F(InputCtrTest, SetUpShowsTheStoredControlTypeAndChangeControlCyclesIt) {
  struct Case {
    int stored;
    std::string shownAtStart;
    int storedAfter;
    std::string shownAfter;
  };
  const std::string wheel = "WW-- steering_on arrow_off accel_off";
  const std::string buttons = "--BB steering_off arrow_on accel_off";
  const std::string tilt = "---- steering_off arrow_off accel_on";
  // The rows walk the whole cycle, 0 to 1, 1 to 2 and 2 back to 0. Each row loads the scene again
  // in the same world, so the hub reference is taken anew each time.
  for (const Case& c : {Case{0, wheel, 1, buttons}, Case{1, buttons, 2, tilt}, Case{2, tilt, 0, wheel}}) {
    Static_Variables::iControlType.set(c.stored);
    Input_CTR& hub = hud.load();
    EXPECT_EQ(controlsShown(hub), c.shownAtStart) << c.stored;
    EXPECT_EQ(hub.current_ControlType, static_cast<Input_CTR::ControlType>(c.stored));
    hub.ChangeControl();
    EXPECT_EQ(Static_Variables::iControlType.get(), c.storedAfter);
    EXPECT_EQ(controlsShown(hub), c.shownAfter) << c.stored;
  }
}

TEST_F(InputCtrTest, ArrowWhileAlreadyButtonsStoresZeroThenAdvancesBackToButtons) {
  Static_Variables::iControlType.set(1);
  Input_CTR& hub = hud.load();
  // The hub still shows type 1 here. Ending at 1 proves that ChangeControl steps from the stored
  // value (0 to 1); stepping from the shown type would give 2.
  Static_Variables::iControlType.set(0);  // what the settings panel's "arrow" stores first
  hub.ChangeControl();
  EXPECT_EQ(Static_Variables::iControlType.get(), 1);
  EXPECT_EQ(hub.current_ControlType, Input_CTR::ControlType::Button);
  EXPECT_EQ(controlsShown(hub), "--BB steering_off arrow_on accel_off");
}

TEST_F(InputCtrTest, AStoredTypeOutsideTheCycleShowsNoSteeringControlAndChangesNothing) {
  // 3 is the first value past the cycle and -1 the last before it. ChangeControl must neither wrap
  // nor clamp them.
  for (int stored : {7, -1, 3}) {
    Static_Variables::iControlType.set(stored);
    Input_CTR& hub = hud.load();
    const std::string none = "---- steering_off arrow_off accel_off";
    EXPECT_EQ(controlsShown(hub), none) << stored;
    EXPECT_EQ(hub.current_ControlType, Input_CTR::ControlType::Steering) << stored;  // as it was
    hub.ChangeControl();
    EXPECT_EQ(Static_Variables::iControlType.get(), stored);
    EXPECT_EQ(controlsShown(hub), none) << stored;
  }
}

TEST_F(InputCtrTest, DrivePositionTakesOnlyLeftOrRight) {
  Input_CTR& hub = hud.load();
  hub.drivePosition("right");
  EXPECT_FALSE(hub.Left_Steering->activeSelf());
  EXPECT_TRUE(hub.Right_Steering->activeSelf());
  EXPECT_EQ(picture(hub.Left) + " " + picture(hub.Right), "left_off right_on");
  EXPECT_EQ(Static_Variables::iDrivePosition.get(), 1);
  for (const char* other : {"Left", "up", "", "right "}) {
    // With the key deleted, any write is noticed, even one that stores the same 1 again.
    hud.world.store.DeleteKey("drivePosition");
    hub.drivePosition(other);
    EXPECT_FALSE(hud.world.store.HasKey("drivePosition")) << other;
    EXPECT_TRUE(hub.Right_Steering->activeSelf()) << other;
  }
  hub.drivePosition("left");
  EXPECT_TRUE(hub.Left_Steering->activeSelf());
  EXPECT_FALSE(hub.Right_Steering->activeSelf());
  EXPECT_EQ(Static_Variables::iDrivePosition.get(), 0);
}

TEST_F(InputCtrTest, VibrationTogglesTheStoredSwitchAndItsCaptions) {
  Input_CTR& hub = hud.load();
  EXPECT_TRUE(hub._textDes[0]->activeSelf());
  hub.Vibration();
  EXPECT_EQ(Static_Variables::iVibration.get(), 1);
  EXPECT_EQ(picture(hub.Vibrate), "vibration_on");
  EXPECT_FALSE(hub._textDes[0]->activeSelf());
  EXPECT_TRUE(hub._textDes[1]->activeSelf());
  // A stored 3 is left alone, and the caption from the previous toggle stays.
  Static_Variables::iVibration.set(3);
  hub.Vibration();
  EXPECT_EQ(Static_Variables::iVibration.get(), 3);
  EXPECT_TRUE(hub._textDes[1]->activeSelf());
}

TEST_F(InputCtrTest, GearStartsInDriveAndTwoTogglesRestoreEveryGearObject) {
  Input_CTR& hub = hud.load();
  auto drive = gearObjects(hub);
  // In the order of gearObjects: both Forward on, both Reverse off, then d_spr 0 1 0 1 and r_spr
  // the opposite.
  EXPECT_EQ(drive, (std::vector<bool>{1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0}));
  hub.GetSpeedDirection();
  EXPECT_TRUE(hub.isReverse);
  auto reverse = gearObjects(hub);
  // Every flag must flip; an object the toggle missed would still pass the final comparison with
  // the starting state.
  for (size_t i = 0; i < drive.size(); ++i) EXPECT_NE(reverse[i], drive[i]) << i;
  hub.GetSpeedDirection();
  EXPECT_FALSE(hub.isReverse);
  EXPECT_EQ(gearObjects(hub), drive);
}

TEST_F(InputCtrTest, AcceleratorTakesTheGearAtTheMomentOfPressing) {
  Input_CTR& hub = hud.load();
  hub.GetSpeed();
  EXPECT_EQ(hub.ForwardInput, 1);
  hub.GetSpeedDirection();
  EXPECT_EQ(hub.ForwardInput, 1);  // still held from before the toggle
  hub.GetSpeed();
  EXPECT_EQ(hub.ForwardInput, -1);
  hub.GetSpeedZero();
  EXPECT_EQ(hub.ForwardInput, 0);
  hub.BrakePress();
  EXPECT_TRUE(hub.isbarke);
  hub.BrakeRelease();
  EXPECT_FALSE(hub.isbarke);
}

TEST_F(InputCtrTest, PedalsAndGearReachTheHubThroughTheirBindings) {
  Input_CTR& hub = hud.load();
  hud.press(0, hud.active("gas"));
  hud.press(1, hud.active("brake"));  // two fingers at once
  EXPECT_EQ(hub.ForwardInput, 1);
  EXPECT_TRUE(hub.isbarke);
  hud.release(0, hud.active("gas"));
  hud.release(1, hud.active("brake"));
  EXPECT_EQ(hub.ForwardInput, 0);
  EXPECT_FALSE(hub.isbarke);
  GameObject* gear = hud.active("gear");
  hud.press(0, gear);
  hud.release(0, gear);
  EXPECT_TRUE(hub.isReverse);
  // The same pedal now gives -1, because the gear button's binding has switched the hub to
  // reverse.
  hud.press(0, hud.active("gas"));
  EXPECT_EQ(hub.ForwardInput, -1);
}

TEST_F(InputCtrTest, ASecondHubDestroysItsOwnObjectAndTheFirstStays) {
  Input_CTR& first = hud.load();
  GameObject* copy = engine::Instantiate(first.gameObject());
  // The Ref turns false once the copy is destroyed, which the raw pointer could not show.
  Ref<GameObject> copyRef(copy);
  hud.frame();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(Input_CTR::Instance.get(), &first);
}

}  // namespace
