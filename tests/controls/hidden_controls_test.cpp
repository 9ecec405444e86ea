// Pause, settings and the failed panel hide the driving controls with the gameplay panel; a control under a
// finger then lets go, whether the finger lifts while the controls are hidden or after they are back.
#include <gtest/gtest.h>

#include <functional>

#include "controls/hold_buttons.h"
#include "controls/hud_world.h"
#include "state/static_variables.h"

using engine::GameObject;
using engine::Vector2;
using testing_support::HudWorld;

namespace {

TEST(HiddenControls, AControlHeldWhenTheControlsAreHiddenIsReleasedAndStaysReleased) {
  struct Case {
    const char* control;
    int controlType;
    bool turned;  // the finger turns the wheel a quarter from its top
    std::function<float(const Input_CTR&)> amount;
  };
  const Case cases[] = {
      {"gas", 0, false, [](const Input_CTR& hub) { return hub.ForwardInput; }},
      {"brake", 0, false, [](const Input_CTR& hub) { return hub.isbarke ? 1.0f : 0.0f; }},
      {"steeringWheel", 0, true, [](const Input_CTR& hub) { return hub.Steerinput; }},
      {"steerLeft", 1, false, [](const Input_CTR&) { return LB_UIController::ispress ? 1.0f : 0.0f; }},
  };
  for (const Case& c : cases) {
    for (bool liftWhileHidden : {true, false}) {
      SCOPED_TRACE(std::string(c.control) + (liftWhileHidden ? ", lifted while hidden" : ", lifted after"));
      LB_UIController::input = 0;
      LB_UIController::ispress = false;
      HudWorld hud;
      Static_Variables::iControlType.set(c.controlType);
      const Input_CTR& hub = hud.load();
      GameObject* control = hud.active(c.control);
      GameObject* panel = hud.active("GamePlaypanel");
      ASSERT_TRUE(control && panel);
      Vector2 at = hud.centreOf(control);
      if (c.turned) at += Vector2{0, 150};
      hud.input_.fingerDown(0, at);
      hud.frame();
      if (c.turned) {
        for (Vector2 to : {at + Vector2{150, 0}, at + Vector2{150, -150}}) {
          hud.input_.fingerMove(0, to);
          hud.frame();
        }
        at += Vector2{150, -150};
      }
      for (int i = 0; i < 5; ++i) hud.frame();
      ASSERT_NE(c.amount(hub), 0);

      panel->SetActive(false);
      hud.frame();
      EXPECT_EQ(c.amount(hub), 0) << "hidden";
      if (liftWhileHidden) {
        hud.input_.fingerUp(0, at);
        hud.frame();
      }
      panel->SetActive(true);
      for (int i = 0; i < 30; ++i) hud.frame();
      EXPECT_EQ(c.amount(hub), 0) << "shown again";
      if (!liftWhileHidden) {
        hud.input_.fingerUp(0, at);
        hud.frame();
        EXPECT_EQ(c.amount(hub), 0) << "lifted";
      }
      // A new press works as before.
      hud.input_.fingerDown(1, hud.centreOf(control));
      for (int i = 0; i < 5; ++i) hud.frame();
      if (!c.turned) {
        EXPECT_NE(c.amount(hub), 0) << "pressed again";
      }
    }
  }
}

}  // namespace
