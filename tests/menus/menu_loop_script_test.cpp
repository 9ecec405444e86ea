// The whole game from a fresh save, as a player walks it: the splash screen, the menu, six levels driven to
// the finish, a car bought and painted with the coins won, the next day's reward, and the quit question.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/run_game.h"

using testing_support::GameRun;
using testing_support::runGame;

namespace {

// Five wins after the first, each "next" straight into the following level.
std::string nextLevels(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "tap next\nwait 3\nexpect-scene Level\nautopilot-wait 120\nwait 2\n";
  return out;
}

// The names of the events `dump events` printed, in order.
std::vector<std::string> eventNames(const std::string& out) {
  std::vector<std::string> names;
  std::istringstream lines(out);
  std::string line;
  const std::string key = R"("name":")";
  while (std::getline(lines, line)) {
    if (line.rfind(R"({"id":)", 0) != 0) continue;
    size_t at = line.find(key);
    if (at == std::string::npos) continue;
    at += key.size();
    names.push_back(line.substr(at, line.find('"', at) - at));
  }
  return names;
}

}  // namespace

TEST(MenuLoopScriptTest, AFreshSavePlaysFromTheSplashScreenToTheQuitQuestion) {
  testing_support::TempDir dir;
  const std::string script = R"(clock 2026-03-05T14:00:00
expect-scene Splash
wait 8
expect-scene Menu
wait 3
expect-active Daily_Reward false
expect-text TxtCoinsMainMenu "0"
tap play
expect-active Level_Selection true
expect-active level2 true
tap level2
expect-active Level_Selection true
tap level1
wait 8
expect-scene Level
autopilot on
autopilot-wait 120
wait 2
expect-active Winpanel true
)" + nextLevels(5) + R"(expect-int coins 600
expect-int LevelsUnlocked 7
tap menu
wait 8
expect-scene Menu
expect-active Menu true
expect-text TxtCoinsMainMenu "600"
tap nextCar
expect-active Locked true
expect-active play true
expect-text Canvas/Menu/Locked/buyCoins/price "BUY : 500"
expect-text Canvas/Menu/Locked/buyAd/adverts "WATCH : 2"
tap buyCoins
expect-active Locked false
expect-text TxtCoinsMainMenu "100"
tap upgrade
expect-active Upgrade true
tap color2
expect-active buyColor true
tap buyColor
expect-active buyColor false
expect-text TxtCoinsMainMenu "0"
key escape
wait 0.1
expect-active Menu true
clock 2026-03-06T14:30:00
wait 2
expect-active Daily_Reward true
tap claim
wait 0.1
expect-text TxtCoinsMainMenu "100"
key escape
wait 0.1
expect-active Menu true
key escape
wait 0.1
expect-active Quit_Panel true
expect-int coins 100
expect-int CarIndex 1
expect-int CarLocked1 0
expect-int ownedCarCount 2
expect-int notOwnedCarCount 3
expect-int car_1_color_index_ 2
expect-int car_1Color2 1
expect-int LevelsUnlocked 7
expect-string dailyrewards 6:3:2026,14:0:4,1
dump events
tap yes
wait 1
expect-scene Splash
)";
  GameRun r = runGame("--ads none", script, dir);
  // "yes" quits: the line after the wait that follows it never runs.
  ASSERT_EQ(r.status, 0) << r.out;
  std::vector<std::string> expected = {"level_start", "level_complete"};
  for (int level = 2; level <= 6; ++level) {
    expected.push_back("next_level_button_click");
    expected.push_back("level_complete");
  }
  for (const char* e :
       {"return_home_button_click", "car_select_click", "garage_new_car_by_coins_click", "garage_click",
        "garage_screen_appear", "color_select_click", "garage_car_upgrade_by_coins_click", "garage_exit",
        "daily_checkin_reward_claim_click", "daily_checkin_popup_close_click"})
    expected.push_back(e);
  EXPECT_EQ(eventNames(r.out), expected) << r.out;
}
