// The last level played to its finish from the menu's level pager, and what winning it leads to: "next" has
// no level to load and opens the menu on the level selection, from which the last level can be played again.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "support/run_game.h"
#include "support/sanitizer.h"

using testing_support::GameRun;
using testing_support::kSanitized;
using testing_support::runGame;

TEST(LastLevelWinScriptTest, WinningTheLastLevelReturnsToTheLevelSelection) {
  // Over 280 s of driving: about a second in a release build, half a minute under the sanitizers.
  if (kSanitized)
    GTEST_SKIP() << "the last level is played to its finish only in builds without the sanitizers";
  testing_support::TempDir dir;
  // A save with every level unlocked, the last one not yet won. Its first win unlocks "level 561": one past
  // the last, the mark that every level is won, so "next" finds no level to load (and stores 561 as the
  // level to play) and the menu opens on the level selection, where level 560 is still there to replay.
  const std::string script = R"(clock 2026-03-05T14:00:00
expect-scene Splash
wait 8
expect-scene Menu
set-int LevelsUnlocked 560
set-int coins 0
tap play
wait 0.5
expect-active Level_Selection true
expect-active level560 true
tap level560
expect-int Current_Level 560
wait 8
expect-scene Level
expect-text levelCaption "LEVEL 560"
autopilot on
autopilot-wait 900
autopilot off
wait 2
expect-active Winpanel true
expect-int LevelsUnlocked 561
expect-int coins 100
tap next
wait 3
expect-scene Menu
expect-active Level_Selection true
expect-active Menu false
expect-active Daily_Reward false
expect-int LevelsUnlocked 561
expect-int Current_Level 561
expect-int coins 100
expect-text TxtCoinsMainMenu "100"
wait 0.5
expect-active level560 true
expect-active level561 false
tap level560
expect-int Current_Level 560
wait 8
expect-scene Level
expect-text levelCaption "LEVEL 560"
expect-int LevelsUnlocked 561
dump log
)";
  GameRun r = runGame("--ads none", script, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("autopilot: level 560 car 0 won in"), std::string::npos) << r.out;
  // Nothing on the way complained: no level out of range, no missing button or template. With no advert to
  // be had, the networks' failed loads are the only errors.
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    bool advert = false;
    for (const char* network : {"AdMob ", "Applovin ", "UnityAds "})
      advert = advert || line.rfind(std::string(R"({"message":")") + network, 0) == 0;
    for (const char* type : {"error", "assert", "exception", "warning"}) {
      if (advert && std::string(type) == "error") continue;
      EXPECT_EQ(line.find(std::string(R"("type":")") + type + '"'), std::string::npos) << line;
    }
  }
}
