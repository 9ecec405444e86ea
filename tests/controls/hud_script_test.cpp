// The level HUD driven by automation scripts through the headless binary.
#include <gtest/gtest.h>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;

// Runs one script in the HudTest scene with a directory of its own, so the cases of a table do not
// share one.
GameRun runHud(const std::string& script) {
  testing_support::TempDir dir;
  return testing_support::runGame("--headless --phone --scene HudTest", script, dir);
}

// The left layout's wheel is centred at (330, 330) on the 1920x1080 headless screen.
TEST(HudScriptTest, PedalsGearAndWheelReachTheHub) {
  // Gas is pressed again after the gear tap because the hub takes the direction at the press: 1
  // before, -1 after. The touch starts 150 px above the wheel's centre and passes through 45
  // degrees to its right side; 90 of 270 degrees is 0.333, rounded to 0.33. The later drag of 120
  // px ends at x = 330 + 120 = 450.
  GameRun r = runHud(R"(wait 0.1
expect-text caption "HUD TEST"
expect-active steeringWheel true
expect-active steerLeft false
press gas
expect-field LevelHud Input_CTR ForwardInput 1
release gas
expect-field LevelHud Input_CTR ForwardInput 0
tap gear
expect-field LevelHud Input_CTR isReverse true
press gas
press brake
expect-field LevelHud Input_CTR ForwardInput -1
expect-field LevelHud Input_CTR isbarke true
release brake
release gas
# a quarter turn clockwise from the top of the wheel
touch down 0 330 480
touch move 0 436 436
touch move 0 480 330
expect-field LevelHud Input_CTR Steerinput 0.33
touch up 0 480 330
drag steeringWheel 120 0 0.25
expect-field steeringWheel Steering_Controller steeringWheelTouchPos [450,330]
expect-field steeringWheel Steering_Controller steeringWheelPressed false
dump scene
)");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(
      r.out.find(R"("interactable":true,"name":"gas","path":"LevelHud/GamePlaypanel/Left_Steering/gas",)"
                 R"("rect":[1650.0,80.0,200.0,340.0],"sprite":"pedal_gas")"),
      std::string::npos)
      << r.out;
  // Finding the caption shows that the dump writes names in this form, so the absence of steerLeft
  // below means something.
  EXPECT_NE(r.out.find(R"("name":"caption",)"), std::string::npos);
  EXPECT_EQ(r.out.find(R"("name":"steerLeft")"), std::string::npos);  // inactive objects are not listed
}

TEST(HudScriptTest, FailuresNameTheLineAndTheObject) {
  struct Case {
    std::string script;
    int status;
    std::string message;
  };
  // Status 1 is a readable command that fails when run; 2 is one that cannot be read, such as an
  // unquoted name with a space. The caption case fails because the whole text is compared. Colour
  // tags do not count in that comparison, as "HUD TEST" matches in the test above, but the message
  // prints them.
  std::vector<Case> cases = {
      {"wait 0.1\ntap nobody\n", 1, "line 2: tap nobody: no object named \"nobody\""},
      {"wait 0.1\npress steerLeft\n", 1, "line 2: press steerLeft: the object \"steerLeft\" is inactive"},
      {"release gas\n", 1, "line 1: release gas: \"gas\" is not pressed"},
      {"expect-text gas \"GO\"\n", 1, "\"gas\" has no text label"},
      {"expect-text caption \"HUD\"\n", 1,
       "\"caption\" shows \"<color=yellow>HUD</color> TEST\", expected \"HUD\""},
      {"expect-active Setting_Panel true\n", 1,
       "line 1: expect-active Setting_Panel true: \"Setting_Panel\" is inactive"},
      {"expect-active gas false\n", 1, "\"gas\" is active"},
      {"tap Main Camera\n", 2, "line 1"},
      {"tap \"Main Camera\"\n", 1, "\"Main Camera\" is not a UI object"},
      {"touch sideways 0 1 1\n", 2, "touch takes down, move or up"},
      {"drag gas far 0 1\n", 2, "\"far\" is not a number"},
  };
  for (const auto& c : cases) {
    GameRun r = runHud(c.script);
    EXPECT_EQ(r.status, c.status) << c.script << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.script << "got: " << r.out;
  }
}

}  // namespace
