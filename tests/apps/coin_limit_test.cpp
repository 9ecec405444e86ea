// Every way the game pays coins, played on a balance just under the largest one it can hold: the balance
// stops at the limit, on the screen and in the store, instead of wrapping round to a debt.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/run_game.h"

namespace {

constexpr int kMax = std::numeric_limits<int>::max();

struct Payment {
  const char* name;
  std::string flags;
  std::string script;  // starts on the menu with the balance 10 under the limit, saved
};

TEST(CoinLimitTest, APaymentOnABalanceNearTheLimitStopsAtTheLimit) {
  const std::string full = std::to_string(kMax);
  const std::vector<Payment> payments = {
      {"a first win, then its double coins", "--autopilot --ads all=fill",
       "set-int LevelsUnlocked 1\nset-int Current_Level 1\nsave\nload-scene Level\nautopilot-wait 120\n"
       "wait 1.5\nexpect-active Winpanel true\nexpect-int coins " +
           full +
           "\nexpect-text LevelCompleteCoins \"YOU GOT 100\"\n"
           "tap doubleCoins\nwait 15.5\nexpect-active doubleCoins false\n"},
      {"a replay win", "--autopilot",
       "set-int LevelsUnlocked 3\nset-int Current_Level 1\nsave\nload-scene Level\nautopilot-wait 120\n"
       "wait 1.5\nexpect-active Winpanel true\nexpect-text LevelCompleteCoins \"YOU GOT 20\"\n"},
      {"the shop's free coins", "--ads all=fill",
       "wait 4\ntap shop\nwait 0.1\ntap freeCoins\nwait 15.5\nexpect-text TxtCoinsMainMenu \"" + full +
           "\"\n"},
      {"a day-2 claim", "--clock 2026-03-06T14:30:00",
       "set-string dailyrewards 5:3:2026,14:0:0,1\nsave\nload-scene Menu\nwait 1.5\ntap claim\n"
       "expect-string dailyrewards 6:3:2026,14:0:0,2\nexpect-text TxtCoinsMainMenu \"" +
           full + "\"\n"},
  };
  for (const Payment& p : payments) {
    SCOPED_TRACE(p.name);
    testing_support::TempDir dir;
    const std::string script = "set-int coins " + std::to_string(kMax - 10) + "\nsave\n" + p.script +
                               "expect-int coins " + full + "\n";
    const testing_support::GameRun r = testing_support::runGame("--scene Menu " + p.flags, script, dir);
    EXPECT_EQ(r.status, 0) << r.out;
  }
}

}  // namespace
