// The keyboard shortcuts driving the real level HUD, fed as the desktop and a script's `key` feed them.
#include "platform/ui/key_shortcuts.h"

#include <gtest/gtest.h>

#include "controls/hold_buttons.h"
#include "controls/hud_world.h"
#include "controls/steering_controller.h"

using engine::KeyShortcuts;
using testing_support::HudWorld;

namespace {

// Key events go into the engine's input only; the shortcuts system, ahead of the input poll as in a
// runtime, turns them into presses on the HUD.
struct Keys {
  // Only records the key. The HUD does not react until a frame runs.
  void keyDown(const std::string& key) { engine::Input::state().keyDown(key); }
  void keyUp(const std::string& key) { engine::Input::state().keyUp(key); }
};

class KeyShortcutsTest : public ::testing::Test {
 protected:
  // Both input systems are taken out and added again behind the shortcuts, so a key becomes a
  // press before the input poll of the same frame. The tests that step a single frame and then
  // check a pedal lean on this order.
  void SetUp() override {
    engine::Engine& e = hud.world.engine;
    e.removeSystem(&hud.input);
    e.removeSystem(&hud.events);
    e.addSystem(&shortcuts);
    e.addSystem(&hud.input);
    e.addSystem(&hud.events);
    hub = &hud.load();
  }
  // The engine was given the address of a fixture member, so it is taken out while hud and its
  // engine still exist.
  void TearDown() override { hud.world.engine.removeSystem(&shortcuts); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) hud.frame();
  }

  KeyShortcuts shortcuts;
  HudWorld hud;
  Input_CTR* hub = nullptr;
  Keys keys;
};

TEST_F(KeyShortcutsTest, ArrowKeysHoldThePedalsAndRTapsTheGear) {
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

  // Down and up arrive before any frame runs: a tap this short must still switch the gear.
  keys.keyDown("r");
  keys.keyUp("r");
  frames(2);
  EXPECT_TRUE(hub->isReverse);
  // In reverse the same pedal gives -1 instead of 1.
  keys.keyDown("up");
  frames(1);
  EXPECT_EQ(hub->ForwardInput, -1.0f);
}

TEST_F(KeyShortcutsTest, LeftAndRightTurnTheWheelToFullLockAndLetItGo) {
  auto* wheel = hud.active("steeringWheel")->GetComponent<Steering_Controller>();
  keys.keyDown("left");
  frames(45);
  EXPECT_TRUE(wheel->isSteeringWheelPressed());
  EXPECT_FLOAT_EQ(hub->Steerinput, -1.0f);
  keys.keyUp("left");
  frames(1);
  EXPECT_FALSE(wheel->isSteeringWheelPressed());

  // Gives the released wheel time to swing back before it is turned the other way.
  frames(30);
  keys.keyDown("right");
  // Ten frames stop part way, which shows that the wheel turns gradually instead of jumping to
  // full lock.
  frames(10);
  EXPECT_GT(hub->Steerinput, 0.1f);
  EXPECT_LT(hub->Steerinput, 1.0f);
  keys.keyUp("right");
  frames(30);
  EXPECT_EQ(hub->Steerinput, 0.0f);
}

TEST_F(KeyShortcutsTest, InTheButtonLayoutLeftAndRightHoldTheirButtons) {
  hub->ChangeControl();  // steering wheel -> buttons
  frames(1);
  keys.keyDown("left");
  frames(30);
  EXPECT_EQ(LB_UIController::input, 1.0f);
  EXPECT_EQ(RB_UIController::input, 0.0f);
  // Both changes fall before the same frame, so left must drop to 0 while right climbs to 1 within
  // the same 30 frames.
  keys.keyUp("left");
  keys.keyDown("right");
  frames(30);
  EXPECT_EQ(LB_UIController::input, 0.0f);
  EXPECT_EQ(RB_UIController::input, 1.0f);
  keys.keyUp("right");
  frames(30);
  EXPECT_EQ(RB_UIController::input, 0.0f);
}

TEST_F(KeyShortcutsTest, ADTiltThePhoneAndItLevelsOutWhenLetGo) {
  keys.keyDown("a");
  frames(60);
  EXPECT_FLOAT_EQ(engine::Input::acceleration().x, -KeyShortcuts::kTilt);
  keys.keyUp("a");
  // The tilt swings from one extreme to the other, from -kTilt to kTilt, and 60 frames must be
  // enough for that.
  keys.keyDown("d");
  frames(60);
  EXPECT_FLOAT_EQ(engine::Input::acceleration().x, KeyShortcuts::kTilt);
  keys.keyUp("d");
  frames(60);
  engine::Vector3 a = engine::Input::acceleration();
  EXPECT_FLOAT_EQ(a.x, 0.0f);
  // With no key held the phone lies level: no sideways pull, and gravity wholly along negative z.
  EXPECT_FLOAT_EQ(a.z, -1.0f);
}

}  // namespace

namespace {

// A binding the engine cannot carry out is refused when it is made, not on the first key press.
TEST(KeyBindingsTest, UnknownKeysAndTurnsWithoutAWheelAreRefused) {
  struct Case {
    const char* what;
    engine::KeyBindings bindings;
  };
  // One fault per case. Key names are case-sensitive: "A" is refused although "a" tilts the phone
  // in the test above.
  const Case cases[] = {
      {"an unknown hold key", {.holds = {{"throttle", "gas"}}}},
      {"an unknown tilt key", {.tilts = {{"A", -1}}}},
      {"a turn without a wheel", {.holds = {{"left", "steerLeft", 1}}}},
  };
  for (const auto& c : cases) EXPECT_THROW(KeyShortcuts{c.bindings}, std::logic_error) << c.what;
  EXPECT_NO_THROW(KeyShortcuts{KeyShortcuts::bound()});
  // Bindings can be set once only: even the set already in force is refused a second time.
  EXPECT_THROW(KeyShortcuts::bind(KeyShortcuts::bound()), std::logic_error) << "bound twice";
}

}  // namespace
