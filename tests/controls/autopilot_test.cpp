// The autopilot plays real levels in the headless game, through the HUD, and wins them.
#include <gtest/gtest.h>

#include "support/run_game.h"

using testing_support::GameRun;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

struct Case {
  int level, car, control;  // control: 0 wheel, 1 hold buttons, 2 tilt
};

GameRun play(const Case& c, const TempDir& dir) {
  std::string script = "set-int Current_Level " + std::to_string(c.level) + "\nset-int CarIndex " +
                       std::to_string(c.car) + "\nset-int CarLocked" + std::to_string(c.car) +
                       " 0\nset-int ControlChange " + std::to_string(c.control) +
                       "\nload-scene Level\nautopilot on\nautopilot-wait 300\n";
  return runGame("--ads none", script, dir);
}

}  // namespace

TEST(Autopilot, WinsLevelsFromTheFirstToTheTwelfthWithEveryKindOfSteering) {
  // The first level, the bridge, the first shrunken level (lift and turntable) and the last one, on the
  // wheel; a level with a corner and a slalom of bombs on the hold buttons and on tilt.
  const Case cases[] = {{1, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}, {2, 0, 1}, {2, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level) + " control " + std::to_string(c.control));
    TempDir dir;
    GameRun run = play(c, dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("autopilot: level " + std::to_string(c.level) + " car 0 won in "),
              std::string::npos)
        << run.out;
  }
}

TEST(Autopilot, PressesTheHudsPedalsAndLetsGoWhenSwitchedOff) {
  TempDir dir;
  // A second of brake first, then the gas pedal held down: the input hub hears the HUD's pedal.
  GameRun run = runGame(
      "--ads none",
      "set-int Current_Level 1\nload-scene Level\nautopilot on\nwait 0.5\n"
      "expect-field LevelHud Input_CTR isbarke true\nwait 2\n"
      "expect-field LevelHud Input_CTR ForwardInput 1\nexpect-field LevelHud Input_CTR isbarke false\n"
      "autopilot off\nwait 0.1\nexpect-field LevelHud Input_CTR ForwardInput 0\n",
      dir);
  EXPECT_EQ(run.status, 0) << run.out;
}

TEST(Autopilot, ScriptCommandsAreCheckedAndAnUnwonLevelFailsTheScript) {
  TempDir dir;
  GameRun bad = runGame("", "autopilot maybe\n", dir);
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("autopilot takes on, off or trace"), std::string::npos) << bad.out;

  GameRun off = runGame("", "autopilot-wait 1\n", dir);
  EXPECT_EQ(off.status, 1);
  EXPECT_NE(off.out.find("the autopilot is off"), std::string::npos) << off.out;

  // Three seconds are not enough for the first level: the wait reports it unfinished and fails.
  GameRun idle = runGame("--ads none",
                         "set-int Current_Level 1\nload-scene Level\nautopilot on\nautopilot-wait 3\n", dir);
  EXPECT_EQ(idle.status, 1);
  EXPECT_NE(idle.out.find("autopilot: level 1 car 0 unfinished in "), std::string::npos) << idle.out;
}
