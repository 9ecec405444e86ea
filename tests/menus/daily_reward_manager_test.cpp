#include "menus/daily_reward_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/menu_world.h"
#include "support/scratch_dir.h"

using SV = Static_Variables;
using engine::DateTime;

namespace {

// The check first runs a little over a second after the menu opens; the clock moves with the frames, so a
// visit started at hh:mm:59 is checked at hh:mm+1:00.
constexpr int kCheckFrames = 70;
const std::string kKey = "dailyrewards";

DateTime at(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  return DateTime{year, month, day, hour, minute, second};
}

}  // namespace

class DailyRewardManagerTest : public testing_support::MenuWorld {
 protected:
  void SetUp() override {
    MenuWorld::SetUp();
    SetUpScenes();
  }

  // Stores `calendar` (nullopt: no calendar yet), sets the device time and spends a visit up to the check.
  void visit(const std::optional<std::string>& calendar, DateTime now) {
    if (calendar)
      world.store.SetString(kKey, *calendar);
    else
      world.store.DeleteKey(kKey);
    world.clock.setLocal(now);
    open();
    world.frames(kCheckFrames);
  }
  std::string stored() { return world.store.GetString(kKey); }
  int64_t param(const std::string& eventName, const std::string& paramName) {
    for (const auto& p : event(eventName).params)
      if (p.name == paramName) return std::get<int64_t>(p.value);
    ADD_FAILURE() << eventName << " has no " << paramName;
    return -1;
  }
  std::string textParam(const std::string& eventName, const std::string& paramName) {
    for (const auto& p : event(eventName).params)
      if (p.name == paramName) return std::get<std::string>(p.value);
    ADD_FAILURE() << eventName << " has no " << paramName;
    return {};
  }
  void ownEveryCar() {
    for (int car = 1; car < 5; ++car) world.store.SetInt(SV::str_CarLocked + std::to_string(car), 0);
  }
  // A doubled claim: the advert is watched to the end and pays a frame later.
  void claimDouble() {
    rewardedReady();
    click("claimDouble");
    earnReward();
  }
};

TEST_F(DailyRewardManagerTest, AClaimComesDueTheDayAfterAtTheStoredTimeAndTheStreakResetsADayLater) {
  struct Case {
    const char* what;
    std::optional<std::string> calendar;
    DateTime now;
    bool due;
    std::string storedAfter;  // the calendar as stored after the check
  };
  const std::string fifth = "5:3:2024,14:0:0,0", january = "31:1:2024,15:0:0,2",
                    lastYear = "10:3:2023,9:0:0,1";
  const Case cases[] = {
      {"first start: a new streak, nothing due today", std::nullopt, at(2024, 3, 5, 14), false,
       "5:3:2024,14:0:0,0"},
      {"the 6th just before 14:00", fifth, at(2024, 3, 6, 13, 59, 58), false, fifth},
      {"the 6th at 14:00:00", fifth, at(2024, 3, 6, 13, 59, 59), true, fifth},
      {"the 7th before 14:00", fifth, at(2024, 3, 7, 13, 59), true, fifth},
      {"the 7th at 14:00:00 resets", fifth, at(2024, 3, 7, 13, 59, 59), false, "7:3:2024,14:0:0,0"},
      {"the same day later on", fifth, at(2024, 3, 5, 23, 59), false, fifth},
      {"1 February before 15:00", january, at(2024, 2, 1, 14, 59), false, january},
      {"1 February at 15:00", january, at(2024, 2, 1, 14, 59, 59), true, january},
      {"2 February before 15:00", january, at(2024, 2, 2, 14, 59), false, january},
      {"2 February at 15:00 resets", january, at(2024, 2, 2, 14, 59, 59), false, "2:2:2024,15:0:0,0"},
      // Only the month is compared, so a year later in March follows the same-month rules.
      {"a year and a day on", lastYear, at(2024, 3, 11, 10), true, lastYear},
      {"a year and two days on resets", lastYear, at(2024, 3, 12, 10), false, "12:3:2024,10:0:1,0"},
      {"the same day and month a year on", lastYear, at(2024, 3, 10, 10), true, lastYear},
      // A full streak starts over when its next claim comes due, and the calendar stays closed.
      {"day 5 claimed, next day due", "5:3:2024,14:0:0,5", at(2024, 3, 6, 14, 59, 59), false,
       "6:3:2024,15:0:0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    visit(c.calendar, c.now);
    EXPECT_EQ(shown("Daily_Reward"), c.due);
    EXPECT_EQ(daily()->m_CanGetDailyReaward, c.due);
    EXPECT_EQ(panels(), c.due ? "Daily_Reward" : "Menu");
    EXPECT_EQ(stored(), c.storedAfter);
  }
}

TEST_F(DailyRewardManagerTest, ClaimsPayByDayDoubledOnesReportTheDoubledAmountTwice) {
  struct Case {
    int claimed;
    bool doubled;
    int coins;
  };
  const Case cases[] = {{0, false, 100}, {1, true, 400}, {2, true, 600}, {3, false, 400}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "day " << c.claimed + 1 << (c.doubled ? " doubled" : ""));
    world.store.SetInt(SV::str_Coins, 50);
    visit("5:3:2024,14:0:0," + std::to_string(c.claimed), at(2024, 3, 6, 18));
    ASSERT_TRUE(shown("Daily_Reward"));
    EXPECT_TRUE(pressable("claim"));
    EXPECT_TRUE(shown("claimDouble"));
    if (c.doubled)
      claimDouble();
    else
      click("claim");
    EXPECT_EQ(SV::Coins.get(), 50 + c.coins);
    EXPECT_EQ(text("coins"), std::to_string(50 + c.coins));
    // The date moves to today, the time of day stays.
    EXPECT_EQ(stored(), "6:3:2024,14:0:0," + std::to_string(c.claimed + 1));
    EXPECT_FALSE(pressable("claim"));
    EXPECT_FALSE(pressable("claimButtons"));
    if (c.doubled) {
      EXPECT_EQ(eventNames(), (std::vector<std::string>{SV::FirebaseEvent_daily_checkin_rewarded_ad_click,
                                                        SV::FirebaseEvent_ad_reward}));
      EXPECT_EQ(param(SV::FirebaseEvent_daily_checkin_rewarded_ad_click, SV::FirebaseParameter_RewardAmount),
                c.coins);
      EXPECT_EQ(param(SV::FirebaseEvent_ad_reward, SV::FirebaseParameter_RewardAmount), c.coins);
      EXPECT_EQ(textParam(SV::FirebaseEvent_ad_reward, SV::FirebaseParameter_AdUnitID), SV::dailyReward);
    } else {
      EXPECT_EQ(eventNames(), std::vector<std::string>{SV::FirebaseEvent_daily_checkin_reward_claim_click});
      EXPECT_EQ(param(SV::FirebaseEvent_daily_checkin_reward_claim_click, SV::FirebaseParameter_RewardAmount),
                c.coins);
    }
    // One claim a day: pressing again pays nothing, and the next check keeps the buttons locked.
    world.analytics.clear();
    daily()->OnBtnGetYourDailyRewardClick(false);
    world.frames(2);
    EXPECT_EQ(SV::Coins.get(), 50 + c.coins);
    EXPECT_TRUE(world.analytics.events().empty());
    EXPECT_FALSE(pressable("claim"));
  }
}

TEST_F(DailyRewardManagerTest, DayFiveGivesTheFirstLockableCarAndReportsNothing) {
  for (const bool doubled : {false, true}) {
    SCOPED_TRACE(doubled ? "doubled" : "plain");
    // Car 1 has two adverts watched (its stored lock value is 2), so car 2 is the first still lockable.
    world.store.SetInt(SV::str_CarLocked + "1", 2);
    world.store.DeleteKey(SV::str_CarLocked + "2");
    world.store.SetInt(SV::str_Coins, 50);
    visit("5:3:2024,14:0:0,4", at(2024, 3, 6, 18));
    ASSERT_TRUE(shown("Daily_Reward"));
    EXPECT_TRUE(shown("day5Car"));
    EXPECT_FALSE(shown("day5Coins"));
    EXPECT_EQ(daily()->CheckIfAnyUnlockedCarAvailable(), 2);
    if (doubled) {
      // The doubled button is hidden on the car's day; a stale reward still gives the car only.
      rewardedReady();
      menu()->OnRewardedVideoClosed(enumRewardType::DailyRewardClaimDouble);
    } else {
      click("claim");
    }
    EXPECT_EQ(SV::Coins.get(), 50);
    EXPECT_TRUE(world.analytics.events().empty());
    EXPECT_EQ(carLockValue(2), 0);
    EXPECT_EQ(SV::carIndex, 2);
    EXPECT_EQ(SV::iCarIndex.get(), 2);
    ASSERT_TRUE(menu()->currentCar);
    EXPECT_EQ(menu()->currentCar->name().rfind("car2", 0), 0u);
    EXPECT_EQ(stored(), "6:3:2024,14:0:0,5");
  }
}

TEST_F(DailyRewardManagerTest, DayFivePaysCoinsOnceEveryCarIsOwned) {
  for (const auto& [doubled, coins] : {std::pair{false, 500}, std::pair{true, 1000}}) {
    SCOPED_TRACE(doubled ? "doubled" : "plain");
    ownEveryCar();
    world.store.SetInt(SV::str_Coins, 0);
    visit("5:3:2024,14:0:0,4", at(2024, 3, 6, 18));
    ASSERT_TRUE(shown("Daily_Reward"));
    EXPECT_EQ(daily()->CheckIfAnyUnlockedCarAvailable(), -1);
    EXPECT_FALSE(shown("day5Car"));
    EXPECT_TRUE(shown("day5Coins"));
    if (doubled) {
      rewardedReady();
      menu()->OnRewardedVideoClosed(enumRewardType::DailyRewardClaimDouble);
    } else {
      click("claim");
    }
    EXPECT_EQ(SV::Coins.get(), coins);
    EXPECT_EQ(eventNames().size(), doubled ? 2u : 1u);
    EXPECT_EQ(stored(), "6:3:2024,14:0:0,5");
  }
}

TEST_F(DailyRewardManagerTest, ThePanelCountsTheDaysToTheGiftAndLocksTheClaimedDays) {
  struct Case {
    int claimed;
    bool due;  // due: it opened itself; otherwise it is opened by hand
    std::string label;
    bool doubleShown;
  };
  const Case cases[] = {
      {0, false, "COME BACK IN 5 DAYS", true},
      {5, false, "GET YOUR CAR", false},
      {2, true, "COME BACK IN 2 DAYS", true},
      {4, true, "GET YOUR CAR", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.claimed << " claimed" << (c.due ? ", due" : ""));
    visit("5:3:2024,14:0:0," + std::to_string(c.claimed), at(2024, 3, c.due ? 6 : 5, 18));
    if (!c.due) {
      EXPECT_EQ(panels(), "Menu");
      press("dailyReward");
      world.frames(1);
    }
    EXPECT_EQ(panels(), "Daily_Reward");
    EXPECT_EQ(text("day5Car"), c.label);
    EXPECT_EQ(shown("claimDouble"), c.doubleShown);
    EXPECT_EQ(pressable("claim"), c.due);
    EXPECT_EQ(pressable("claimButtons"), c.due);
    for (int day = 1; day <= 5; ++day)
      EXPECT_EQ(pressable("day" + std::to_string(day)), day > c.claimed) << "day" << day;
  }
}

TEST_F(DailyRewardManagerTest, TheCalendarOpensItselfOncePerVisitAndClosesWithTheBackKey) {
  visit("5:3:2024,14:0:0,1", at(2024, 3, 6, 18));
  EXPECT_EQ(panels(), "Daily_Reward");
  back();
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(eventNames(), std::vector<std::string>{SV::FirebaseEvent_daily_checkin_popup_close_click});
  world.frames(120);
  EXPECT_EQ(panels(), "Menu");
  // Still due when opened by hand: the claim pays.
  press("dailyReward");
  world.frames(1);
  EXPECT_TRUE(pressable("claim"));
  click("claim");
  EXPECT_EQ(SV::Coins.get(), 200);
  // Claimed today: the next visit stays on the home screen.
  open();
  world.frames(kCheckFrames);
  EXPECT_EQ(panels(), "Menu");
}

TEST_F(DailyRewardManagerTest, AClaimDueAfterTheCalendarOpenedItselfWaitsForTheNextVisit) {
  visit("5:3:2024,14:0:0,1", at(2024, 3, 6, 18));
  click("claim");
  EXPECT_EQ(SV::Coins.get(), 200);
  back();
  // The menu stays open into the next day.
  world.clock.setLocal(at(2024, 3, 7, 18));
  press("dailyReward");
  world.frames(2);
  EXPECT_EQ(text("day5Car"), "COME BACK IN 3 DAYS");
  EXPECT_TRUE(pressable("claim"));
  click("claim");
  EXPECT_EQ(SV::Coins.get(), 200);
  EXPECT_EQ(stored(), "6:3:2024,14:0:0,2");
  // Entering the menu again allows it.
  open();
  world.frames(kCheckFrames);
  ASSERT_EQ(panels(), "Daily_Reward");
  click("claim");
  EXPECT_EQ(SV::Coins.get(), 500);
  EXPECT_EQ(stored(), "7:3:2024,14:0:0,3");
}

TEST(DailyRewardCalendarText, FormatsAndParsesLeniently) {
  const DateTimeInfo march{5, 3, 2024, 14, 7, 9, 3};
  EXPECT_EQ(DailyRewardManager::Format(march), "5:3:2024,14:7:9,3");
  EXPECT_EQ(DailyRewardManager::Parse("5:3:2024,14:7:9,3"), march);
  EXPECT_EQ(DailyRewardManager::Format(DateTimeInfo{}), "0:0:0,0:0:0,0");

  struct Case {
    const char* text;
    std::optional<DateTimeInfo> parsed;
  };
  const Case cases[] = {
      // A number that is there but is not a whole int reads as 0.
      {"x:3:2024,14:7:9,3", DateTimeInfo{0, 3, 2024, 14, 7, 9, 3}},
      {"12abc:3:2024,1.5:7:9,", DateTimeInfo{0, 3, 2024, 0, 7, 9, 0}},
      {"5:3:99999999999,14:7:9,-2147483649", DateTimeInfo{5, 3, 0, 14, 7, 9, 0}},
      {"-3:+4: 2024 ,14:7:9,99", DateTimeInfo{-3, 4, 2024, 14, 7, 9, 99}},
      {"2147483647:3:2024,14:7:-2147483648,3", DateTimeInfo{2147483647, 3, 2024, 14, 7, -2147483648, 3}},
      {"5:3:2024:1,14:7:9:1,3,extra", march},
      {"5:3::,14:7:9,3", DateTimeInfo{5, 3, 0, 14, 7, 9, 3}},
      // A missing part or one of the first six numbers missing: no calendar.
      {"", std::nullopt},
      {"5:3:2024,14:7:9", std::nullopt},
      {"5:3,14:7:9,3", std::nullopt},
      {"5:3:2024,14:7,3", std::nullopt},
      {",,", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DailyRewardManager::Parse(c.text), c.parsed) << '"' << c.text << '"';
}

TEST_F(DailyRewardManagerTest, ABadStoredCalendarIsLoggedAndReplacedWithoutLosingADueClaim) {
  struct Case {
    std::string calendar;
    bool due;
    std::string storedAfter;
    bool logged;
  };
  const Case cases[] = {
      // Incomplete: a new calendar from now, nothing due today.
      {"garbage", false, "6:3:2024,18:0:0,0", true},
      {"5:3:2024,14:0:0", false, "6:3:2024,18:0:0,0", true},
      {"", false, "6:3:2024,18:0:0,0", true},
      // A streak outside 0..5 restarts at 0; the date stays, so yesterday's due claim is still due.
      {"5:3:2024,14:0:0,99", true, "5:3:2024,14:0:0,0", true},
      {"5:3:2024,14:0:0,-3", true, "5:3:2024,14:0:0,0", true},
      // Extreme numbers are compared as they are: the same month, not two days on, so day 3 is due.
      {"2147483647:3:-2147483648,14:0:0,2", true, "2147483647:3:-2147483648,14:0:0,2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.calendar);
    engine::test::LogCapture log;
    visit(c.calendar, at(2024, 3, 6, 18));
    EXPECT_EQ(shown("Daily_Reward"), c.due);
    EXPECT_EQ(stored(), c.storedAfter);
    const auto errors = log.messages(engine::LogType::Error);
    bool named = false;
    for (const auto& e : errors)
      named |= e.find("DailyRewardManager") != std::string::npos &&
               e.find('"' + c.calendar + '"') != std::string::npos;
    EXPECT_EQ(named, c.logged) << testing::PrintToString(errors);
  }
}
