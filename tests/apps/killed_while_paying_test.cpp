// A phone kills a game in the background without warning. Each moment that moves coins, ownership, an unlock
// or the daily calendar is played over and over by a headless game that is killed at a random time around
// it; after each kill the store must hold the moment whole or not at all, and hold everything the game had
// already shown (a marker line printed after the screen showed it) or reported to analytics.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "apps/game_process.h"
#include "platform/sdk/analytics_sdk.h"
#include "platform/services/settings_store.h"
#include "support/sanitizer.h"
#include "support/scratch_dir.h"

namespace {

using testing_support::Clock;
using testing_support::Game;
using testing_support::readFile;
namespace fs = std::filesystem;

// The line a script prints to say "the state so far is on the screen": `dump ads` is one line.
const std::string kMark = "dump ads\n";
bool isMark(const std::string& line) {
  return line.rfind(R"({"banners")", 0) == 0;
}
// Marker lines the game printed in full.
int marks(const std::string& out) {
  int n = 0;
  size_t at = 0;
  for (size_t nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    if (isMark(out.substr(at, nl - at))) ++n;
  return n;
}

// Each iteration starts from its own balance, so the stored balance tells which iteration the store is at.
int base(int j) {
  return 100000 + 1000 * j;
}

// Where the store stands: the index of the state it holds (iteration j, step s: j * steps + s), -1 before
// the first iteration saved anything, or nullopt with `why` set when it holds half a moment.
using Progress = std::optional<int>;

struct Moment {
  const char* name;
  std::vector<std::string> flags;
  int steps;                        // states of one iteration: 0 is the reset one, each later one is paid for
  std::string setup;                // script run once before the iterations
  std::string (*iteration)(int j);  // resets the state, prints a mark, then one mark after each paid step
  Progress (*progress)(const engine::SettingsStore& store, std::string& why);
  const char* event;             // the analytics event that reports a paid step
  int (*eventsUpTo)(int state);  // how many of those the states up to `state` report
};

std::string reset(int j, const std::string& more) {
  return "set-int coins " + std::to_string(base(j)) + "\n" + more + "save\n";
}

// The balance as base(j) + paid: the iteration j, or -1 when the store has no balance yet.
std::optional<int> iterationOf(int coins, int paid) {
  if ((coins - 100000 - paid) % 1000 != 0 || coins - paid < 100000) return std::nullopt;
  return (coins - paid - 100000) / 1000;
}

// ---- the moments ----

std::string carByCoins(int j) {
  return reset(j, "set-int CarLocked1 1\nset-int ownedCarCount 1\nset-int notOwnedCarCount 4\n") +
         "tap previousCar\ntap nextCar\nexpect-active Locked true\n" + kMark + "tap buyCoins\n" +
         "expect-active Locked false\nexpect-text TxtCoinsMainMenu \"" + std::to_string(base(j) - 500) +
         "\"\n" + kMark;
}
Progress carByCoinsProgress(const engine::SettingsStore& s, std::string& why) {
  if (!s.HasKey("coins")) return -1;
  const int coins = s.GetInt("coins");
  const bool owned = s.GetInt("CarLocked1", 1) == 0;
  const bool counted = s.GetInt("ownedCarCount", 1) == 2 && s.GetInt("notOwnedCarCount", 4) == 3;
  const auto j = iterationOf(coins, owned ? -500 : 0);
  if (!j || counted != owned) {
    why = "coins " + std::to_string(coins) + ", car 1 " + (owned ? "owned" : "locked") + ", owned count " +
          std::to_string(s.GetInt("ownedCarCount", 1));
    return std::nullopt;
  }
  return 2 * *j + (owned ? 1 : 0);
}

std::string colourByCoins(int j) {
  return reset(j, "set-int car_0Color3 0\nset-int car_0_color_index_ 0\n") + "tap color3\n" + kMark +
         "tap buyColor\nexpect-active buyColor false\nexpect-text TxtCoinsMainMenu \"" +
         std::to_string(base(j) - 100) + "\"\n" + kMark;
}
Progress colourByCoinsProgress(const engine::SettingsStore& s, std::string& why) {
  if (!s.HasKey("coins")) return -1;
  const int coins = s.GetInt("coins");
  const bool owned = s.GetInt("car_0Color3") == 1;
  const bool worn = s.GetInt("car_0_color_index_") == 3;
  const auto j = iterationOf(coins, owned ? -100 : 0);
  if (!j || worn != owned) {
    why = "coins " + std::to_string(coins) + ", colour 3 " + (owned ? "owned" : "not owned") + ", " +
          (worn ? "worn" : "not worn");
    return std::nullopt;
  }
  return 2 * *j + (owned ? 1 : 0);
}

std::string levelWon(int j) {
  return reset(j, "set-int LevelsUnlocked 1\nset-int Current_Level 1\n") +
         "load-scene Level\nautopilot-wait 120\nexpect-active Winpanel false\n" + kMark +
         "wait 1.5\nexpect-active Winpanel true\n" + kMark;
}
Progress levelWonProgress(const engine::SettingsStore& s, std::string& why) {
  if (!s.HasKey("coins")) return -1;
  const int coins = s.GetInt("coins");
  const bool unlocked = s.GetInt("LevelsUnlocked", 1) == 2;
  const auto j = iterationOf(coins, unlocked ? 100 : 0);
  if (!j) {
    why = "coins " + std::to_string(coins) + " with level " + (unlocked ? "2 unlocked" : "1 only");
    return std::nullopt;
  }
  return 2 * *j + (unlocked ? 1 : 0);
}

// Car 2 takes three adverts: each iteration starts with one watched (the stored value 1).
std::string carByAdverts(int j) {
  // A rewarded advert runs 15 s and ends by itself headless, watched to the end.
  const std::string watch = "tap buyAd\nwait 0.1\nexpect-ad rewarded\nwait 15.5\nexpect-ad none\n";
  return reset(j, "set-int CarLocked2 1\n") +
         "tap previousCar\ntap nextCar\nexpect-text Canvas/Menu/Locked/buyAd/adverts \"WATCH : 2\"\n" +
         kMark + watch + "expect-text Canvas/Menu/Locked/buyAd/adverts \"WATCH : 1 AD\"\n" + kMark + watch +
         "expect-active Locked false\n" + kMark;
}
Progress carByAdvertsProgress(const engine::SettingsStore& s, std::string& why) {
  if (!s.HasKey("coins")) return -1;
  const int coins = s.GetInt("coins");
  const int lock = s.GetInt("CarLocked2", 1);
  const auto j = iterationOf(coins, 0);
  if (!j || lock < 0 || lock > 2) {
    why = "coins " + std::to_string(coins) + ", CarLocked2 " + std::to_string(lock);
    return std::nullopt;
  }
  return 3 * *j + (lock == 0 ? 2 : lock - 1);
}

// Even iterations claim day 5 with car 1 still to give; odd ones claim day 2, 200 coins.
std::string dailyClaim(int j) {
  const bool gift = j % 2 == 0;
  return reset(j, std::string("set-string dailyrewards 5:3:2026,14:0:0,") + (gift ? "4" : "1") +
                      "\nset-int CarLocked1 1\n") +
         "load-scene Menu\nwait 1.5\nexpect-active Daily_Reward true\n" + kMark + "tap claim\n" +
         (gift ? std::string("expect-int CarLocked1 0\n")
               : "expect-text TxtCoinsMainMenu \"" + std::to_string(base(j) + 200) + "\"\n") +
         kMark;
}
Progress dailyClaimProgress(const engine::SettingsStore& s, std::string& why) {
  if (!s.HasKey("coins")) return -1;
  const int coins = s.GetInt("coins");
  const std::string calendar = s.GetString("dailyrewards");
  const std::string days = calendar.substr(calendar.rfind(',') + 1);
  const bool gifted = s.GetInt("CarLocked1", 1) == 0;
  const auto plain = iterationOf(coins, 0);
  const auto claimedCoins = iterationOf(coins, 200);
  std::optional<int> j;
  bool claimed = false;
  bool paid = false;
  if (plain && *plain % 2 == 0) {
    j = plain;
    claimed = days == "5";
    paid = gifted;
  } else if (!gifted && (plain || claimedCoins)) {
    j = plain ? plain : claimedCoins;
    claimed = days == "2";
    paid = !plain;
    if (*j % 2 != 1) j.reset();
  }
  if (!j || claimed != paid) {
    why = "coins " + std::to_string(coins) + ", calendar " + calendar + ", car 1 " +
          (gifted ? "owned" : "locked");
    return std::nullopt;
  }
  return 2 * *j + (claimed ? 1 : 0);
}

// Events of the states up to `state` when every second (or third) state is paid and reported.
int everySecond(int state) {
  return (state + 1) / 2;
}
int everyThird(int state) {
  return (state + 1) / 3;
}
// The day-2 claims (odd iterations) report; the gifts report nothing.
int oddIterations(int state) {
  return (state + 1) / 4;
}

const Moment kMoments[] = {
    {"CarBoughtWithCoins",
     {"--scene", "Menu"},
     2,
     "wait 0.5\ntap nextCar\n",
     &carByCoins,
     &carByCoinsProgress,
     "garage_new_car_by_coins_click",
     &everySecond},
    {"ColourBoughtWithCoins",
     {"--scene", "Menu"},
     2,
     "wait 0.5\ntap upgrade\n",
     &colourByCoins,
     &colourByCoinsProgress,
     "garage_car_upgrade_by_coins_click",
     &everySecond},
    {"LevelWon",
     {"--scene", "Menu", "--autopilot"},
     2,
     "wait 0.5\n",
     &levelWon,
     &levelWonProgress,
     "level_complete",
     &everySecond},
    {"CarUnlockedByAdverts",
     {"--scene", "Menu", "--ads", "all=fill"},
     3,
     "wait 4\ntap nextCar\ntap nextCar\n",
     &carByAdverts,
     &carByAdvertsProgress,
     "garage_new_car_by_rewarded_ad_click",
     &everyThird},
    {"DailyGiftAndClaim",
     {"--scene", "Menu", "--clock", "2026-03-06T14:30:00"},
     2,
     "wait 0.5\n",
     &dailyClaim,
     &dailyClaimProgress,
     "daily_checkin_reward_claim_click",
     &oddIterations},
};

constexpr int kIterations = 6;

std::string scriptOf(const Moment& m) {
  std::string s = m.setup;
  // After each iteration the player looks at the screen for a moment: nothing else saves meanwhile.
  for (int j = 0; j < kIterations; ++j) s += m.iteration(j) + "wait 2\n";
  return s;
}

size_t eventsNamed(const fs::path& file, const std::string& name) {
  if (!fs::exists(file)) return 0;
  engine::sdk::AnalyticsSdk analytics(file);
  const auto events = analytics.events();
  return static_cast<size_t>(
      std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
}

// The moment's name in test output, not its bytes.
void PrintTo(const Moment& m, std::ostream* os) {
  *os << m.name;
}

class KilledWhilePayingTest : public ::testing::TestWithParam<Moment> {};

TEST_P(KilledWhilePayingTest, TheStoreHoldsTheMomentWholeAndEverythingShown) {
  const Moment& m = GetParam();
  // Under the sanitizers the game runs several times slower: fewer kills there.
  const int kKills = testing_support::kSanitized ? 10 : 50;
  engine::test::ScratchDir dir;
  const fs::path script = dir.path() / "script.txt";
  const fs::path errors = dir.path() / "errors.txt";
  std::ofstream(script) << scriptOf(m);
  const int allMarks = kIterations * m.steps;

  // One whole run: the script plays through, and gives how long an iteration takes here, from
  // its first mark to the next one's.
  std::vector<Clock::duration> took;
  {
    Game game(dir.path() / "whole", script, errors, m.flags);
    ASSERT_TRUE(game.started());
    Clock::time_point first = Clock::now();
    for (int seen = 0; seen < allMarks; ++seen) {
      while (marks(game.text()) <= seen) {
        const size_t lines = game.lineCount();
        game.read(Clock::now() + std::chrono::seconds(60), lines + 1);
        if (game.lineCount() == lines) break;
      }
      ASSERT_GT(marks(game.text()), seen) << readFile(errors);
      if (seen % m.steps != 0) continue;
      if (seen > 0) took.push_back(Clock::now() - first);
      first = Clock::now();
    }
    ASSERT_EQ(game.finish(), 0) << readFile(errors);
  }
  // Kills fall up to twice the median iteration after a first mark, so on both sides of the moment.
  std::sort(took.begin(), took.end());
  const unsigned window = static_cast<unsigned>(
      std::chrono::duration_cast<std::chrono::microseconds>(took[took.size() / 2]).count() * 2 + 300);
  std::cout << m.name << ": kills within " << window << " us of an iteration's first mark\n";

  std::mt19937 random(20270103);
  int paidKills = 0;  // kills after which the store held a paid step
  for (int run = 0; run < kKills; ++run) {
    SCOPED_TRACE(std::string(m.name) + " run " + std::to_string(run));
    const fs::path save = dir.path() / ("save" + std::to_string(run));
    Game game(save, script, errors, m.flags);
    ASSERT_TRUE(game.started());
    // Most kills come at a random time after a random iteration's first mark, inside its moment; every
    // fifth at a random time of the whole run.
    if (random() % 5 == 0) {
      game.read(Clock::now() + std::chrono::microseconds(random() % (window * kIterations + 20000)));
    } else {
      const int target = static_cast<int>(random() % kIterations) * m.steps + 1;
      const auto until = Clock::now() + std::chrono::seconds(60);
      while (marks(game.text()) < target && Clock::now() < until) {
        const size_t lines = game.lineCount();
        game.read(until, lines + 1);
        if (game.lineCount() == lines) break;
      }
      game.read(Clock::now() + std::chrono::microseconds(random() % window));
    }
    game.killNow();
    const int shown = marks(game.text()) - 1;  // the last state the game showed

    engine::test::LogCapture log;
    std::optional<engine::SettingsStore> store;
    ASSERT_NO_THROW(store.emplace(save / "prefs.sqlite"));
    std::string why;
    const Progress held = m.progress(*store, why);
    ASSERT_TRUE(held.has_value()) << "half a moment is stored: " << why;
    EXPECT_GE(*held, shown) << "the game showed state " << shown << " but the store holds state " << *held;
    const size_t reported = eventsNamed(save / "analytics.sqlite", m.event);
    EXPECT_LE(reported, static_cast<size_t>(m.eventsUpTo(*held)))
        << m.event << " reported " << reported << " times, the store holds state " << *held;
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
    if (*held >= 0 && *held % m.steps != 0) ++paidKills;
    if (::testing::Test::HasFailure()) break;
  }
  // The kills fell after paid steps too, not only before them.
  EXPECT_GT(paidKills, 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledWhilePayingTest, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
