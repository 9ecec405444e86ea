// The level scenes played through the headless binary, as a script author would.
#include <gtest/gtest.h>

#include <string>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;
using testing_support::runGame;

// Without adverts every move happens at once.
TEST(LevelScriptTest, TheHudPausesResumesOpensTheSettingsAndRestartsByButtonAndBackKey) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none", R"(wait 0.5
expect-scene Level
expect-text levelCaption "LEVEL 01"
expect-active helpPanel true
expect-active car0 true
tap pause
wait 0.1
expect-active Pausepanel true
expect-active GamePlaypanel false
key escape
frames 1
expect-active Pausepanel false
expect-active GamePlaypanel true
tap setting
expect-active Setting_Panel true
tap accel
expect-int ControlChange 2
tap right
expect-int drivePosition 1
key escape
frames 1
expect-active Setting_Panel false
expect-active GamePlaypanel true
key escape
frames 1
expect-active Pausepanel true
tap restart
frames 1
expect-scene Level
expect-active Pausepanel false
expect-active GamePlaypanel true
set-int Current_Level 5
set-int LevelsUnlocked 5
load-scene Level
wait 0.2
expect-text levelCaption "LEVEL 05"
expect-active helpPanel false
set-int Current_Level 600
load-scene Level
wait 0.2
expect-text levelCaption "LEVEL 560"
expect-int Current_Level 560
dump events
dump log
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(R"("name":"replay_level_button_click")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the stored level 600 is not one of levels 1 to 560; level 560 is played"),
            std::string::npos)
      << r.out;
}

// With every network filling, resume waits a second behind the cover, then the interstitial; its close
// resumes the level.
TEST(LevelScriptTest, AResumeWithAnInterstitialReadyShowsTheCoverThenTheAdvert) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads all=fill", R"(wait 4
tap pause
expect-ad none
tap resume
expect-active preAdPanel true
expect-active Pausepanel true
wait 0.5
expect-ad none
wait 0.6
expect-ad interstitial
expect-active Pausepanel true
ad-close
wait 0.2
expect-ad none
expect-active preAdPanel false
expect-active Pausepanel false
expect-active GamePlaypanel true
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(LevelScriptTest, TheSimpleLevelPlaysToItsPanelsAndItsMenuLeadsToTheLevelScene) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene SimpleLevel --ads none", R"(wait 0.5
expect-scene SimpleLevel
tap pause
expect-active pausePanel true
tap resume
expect-active pausePanel false
tap won
expect-text levelText "LEVEL COMPLETED"
wait 1.1
expect-active levelText false
expect-active wonPanel true
tap next
frames 1
expect-scene SimpleLevel
expect-active wonPanel false
tap failed
wait 1.1
expect-active failedPanel true
expect-field skip Button interactable false
tap menu
frames 1
expect-scene Level
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace

// The car itself ends the level: the autopilot drives level 1 to the finish, the win pays and unlocks,
// "next" plays level 2; on level 4 the gas held straight meets a barrier and the failed panel offers no revive
// without adverts.
TEST(LevelScriptTest, DrivingToTheFinishWinsAndABarrierFailsTheLevel) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none", R"(autopilot on
autopilot-wait 60
expect-text resultCaption "LEVEL COMPLETED"
wait 1.2
expect-active Winpanel true
expect-text LevelCompleteCoins "YOU GOT 100"
expect-int coins 100
expect-int LevelsUnlocked 2
autopilot off
tap next
frames 2
expect-text levelCaption "LEVEL 02"
expect-int Current_Level 2
set-int Current_Level 4
set-int LevelsUnlocked 4
load-scene Level
wait 0.5
press gas
wait 8
expect-active Failedpanel true
expect-text levelFailedText "LEVEL FAILED"
expect-active nonRevive true
expect-int coins 100
dump events
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* event : {R"("name":"level_complete")", R"("name":"next_level_button_click")",
                            R"({"name":"fail_reason","type":"text","value":"obstacle_hit"})"})
    EXPECT_NE(r.out.find(event), std::string::npos) << event << "\n" << r.out;
}
