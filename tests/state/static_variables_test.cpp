/*
 * Checks the game's saved values and global flags: their defaults, storage keys, time of saving,
 * coin limits and grouped saves. Each test gets a new test world, whose store the static accessors
 * read and write, so the tests look at both the accessor and the store behind it. Some keys are
 * built from the current car and colour, which are plain statics shared between tests and
 * therefore reset before each one. A recurring check is whether the store has unsaved changes
 * after a write, which tells a setter that saves at once from one that leaves its change pending.
 */
#include "state/static_variables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "support/test_world.h"

namespace {

class StaticVariablesTest : public ::testing::Test {
 protected:
  // These statics outlive a test. A car index left by one test would change the keys of the next,
  // and a leftover default function would change what an unset colour reads as.
  void SetUp() override {
    Static_Variables::carIndex = 0;
    Static_Variables::selectedColorIndex = 0;
    Static_Variables::colorIndexDefault = nullptr;
  }
  testing_support::TestWorld world;
};

TEST_F(StaticVariablesTest, FreshInstallReadsTheDefaults) {
  using SV = Static_Variables;
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_EQ(SV::level.get(), 1);
  EXPECT_EQ(SV::levelno.get(), 1);
  EXPECT_EQ(SV::soundValue.get(), 1);
  EXPECT_EQ(SV::iVibration.get(), 0);
  EXPECT_EQ(SV::iControlType.get(), 0);
  EXPECT_EQ(SV::iDrivePosition.get(), 0);
  EXPECT_EQ(SV::iCarIndex.get(), 0);
  EXPECT_FLOAT_EQ(SV::iCameraDistance.get(), 7.5f);
  EXPECT_FLOAT_EQ(SV::iRotationXAxis.get(), 60.0f);
  EXPECT_FLOAT_EQ(SV::iRotationYAxis.get(), 0.0f);
  EXPECT_EQ(SV::OwnedCarCount.get(), 1);
  EXPECT_EQ(SV::NotOwnedCarCount.get(), 4);
  EXPECT_EQ(SV::LastDate.get(), "");
  for (int car = 0; car < 5; ++car) {
    SV::carIndex = car;
    // The lock and the advert counter read the same missing key, yet give 1 and 0. The default
    // belongs to the accessor, not to the stored key.
    EXPECT_EQ(SV::CarLocked.get(), 1) << car;
    EXPECT_EQ(SV::CarRewardedWatchedNo.get(), 0) << car;
  }
  EXPECT_TRUE(world.store.entries().empty());  // reading writes nothing
}

TEST_F(StaticVariablesTest, EachValueUsesItsKeyAndSaveRule) {
  using SV = Static_Variables;
  struct Case {
    std::function<void()> write;
    std::string key;
    // Whether the setter saves by itself. If not, the value is in the store but still waits for a
    // later save.
    bool saved;
  };
  std::vector<Case> cases = {
      {[] { SV::Coins = 500; }, "coins", true},
      {[] { SV::level = 3; }, "LevelsUnlocked", true},
      {[] { SV::levelno = 2; }, "Current_Level", true},
      {[] { SV::soundValue = 0; }, "Sound_onoff", true},
      {[] { SV::iVibration = 1; }, "Vibration_on", true},
      {[] { SV::iControlType = 2; }, "ControlChange", true},
      {[] { SV::iDrivePosition = 1; }, "drivePosition", true},
      {[] { SV::iCarIndex = 3; }, "CarIndex", false},
      {[] { SV::iCameraDistance = 9.0f; }, "distance", true},
      {[] { SV::iRotationXAxis = 30.0f; }, "rotationXAxis", true},
      {[] { SV::iRotationYAxis = 15.0f; }, "rotationYAxis", true},
      {[] { SV::OwnedCarCount = 2; }, "ownedCarCount", true},
      {[] { SV::NotOwnedCarCount = 3; }, "notOwnedCarCount", true},
      {[] { SV::LastDate = std::string("2025-03-05"); }, "LastCallDate", true},
      // A car's lock and its watched adverts are earned: kept at once, as the coins are.
      {[] { SV::CarLocked = 0; }, "CarLocked0", true},
      {[] { SV::CarRewardedWatchedNo = 1; }, "CarLocked0", true},
      {[] { SV::ColorID = 1; }, "car_0Color0", true},
      {[] { SV::ColorIndex = 4; }, "car_0_color_index_", true},
  };
  for (const auto& c : cases) {
    // Starts each case with nothing pending, so the check after the write speaks of that write
    // alone.
    ASSERT_TRUE(world.store.Save());
    c.write();
    EXPECT_TRUE(world.store.HasKey(c.key)) << c.key;
    EXPECT_EQ(world.store.hasUnsavedChanges(), !c.saved) << c.key;
  }
}

TEST_F(StaticVariablesTest, LockFlagAndWatchedCounterShareOneStoredValue) {
  using SV = Static_Variables;
  SV::carIndex = 4;
  SV::CarRewardedWatchedNo = 2;
  // There is one number per car: 0 means unlocked, and a locked car may hold a count of adverts.
  // Writing 2 watched adverts therefore makes the lock read 2, and unlocking sets the count back
  // to 0.
  EXPECT_EQ(SV::CarLocked.get(), 2);
  EXPECT_EQ(world.store.GetInt("CarLocked4", -1), 2);
  SV::CarLocked = 0;
  EXPECT_EQ(SV::CarRewardedWatchedNo.get(), 0);
  SV::carIndex = 3;
  EXPECT_EQ(SV::CarLocked.get(), 1);  // another car is untouched
}

TEST_F(StaticVariablesTest, BuiltKeysFollowTheCurrentChoices) {
  using SV = Static_Variables;
  SV::carIndex = 3;
  SV::selectedColorIndex = 5;
  // The key is put together when it is asked for, so changing the car or colour index redirects
  // the same accessor to another stored value.
  EXPECT_EQ(SV::ColorID.key(), "car_3Color5");
  EXPECT_EQ(SV::CarLocked.key(), "CarLocked3");
  EXPECT_EQ(SV::ColorIndex.key(), "car_3_color_index_");
  SV::ColorID = 1;
  SV::selectedColorIndex = 6;
  EXPECT_EQ(SV::ColorID.get(), 0);
  SV::selectedColorIndex = 5;
  EXPECT_EQ(SV::ColorID.get(), 1);
  // The function supplies the value as long as nothing is stored under the current key, as is the
  // case for car 3 here.
  SV::colorIndexDefault = [] { return 7; };
  EXPECT_EQ(SV::ColorIndex.get(), 7);
  SV::carIndex = 12;
  EXPECT_EQ(SV::CarLocked.key(), "CarLocked12");
}

TEST_F(StaticVariablesTest, DatesAndTimeStamps) {
  // The second argument is the offset from UTC in minutes. The date and the hour are local, so the
  // hour stays 14 and not 13.
  world.clock.setLocal(*engine::DateTime::parse("2025-03-05T14:00:00"), 60);
  EXPECT_EQ(Static_Variables::TodayDate(), "2025-03-05");
  EXPECT_EQ(Static_Variables::Now().hour, 14);
  world.clock.setLocal(*engine::DateTime::parse("1970-01-01T00:00:01"), 0);
  // Time stamps are milliseconds since 1970 in UTC: one second after the start gives 1000. Below,
  // 01:00:01 less the 60 minute offset is the same instant.
  EXPECT_EQ(Static_Variables::GetTimeStamp(), 1000);
  world.clock.setLocal(*engine::DateTime::parse("1970-01-01T01:00:01"), 60);  // same instant an hour east
  EXPECT_EQ(Static_Variables::GetTimeStamp(), 1000);
}

TEST_F(StaticVariablesTest, ResetValueClearsThePerLevelFlags) {
  using SV = Static_Variables;
  SV::failedReason = "bomb_blast";
  SV::Is_Next = SV::isexplode = SV::disableEnginedSound = SV::isFailed = SV::gameWin = true;
  SV::Coins = 10;
  SV::ResetValue();
  EXPECT_EQ(SV::failedReason, "");
  EXPECT_FALSE(SV::Is_Next || SV::isexplode || SV::disableEnginedSound || SV::isFailed || SV::gameWin);
  // The reset is for the state of a single level, so stored progress such as the coins must
  // survive it.
  EXPECT_EQ(SV::Coins.get(), 10);
}

TEST_F(StaticVariablesTest, CoinsAddedOrSpentStayWithinTheBalanceRange) {
  using SV = Static_Variables;
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    int balance;
    // Wider than the balance, so that a price of INT_MIN can be negated: 2147483648 does not fit
    // in an int.
    int64_t amount;
    int expected;
  };
  for (const Case& c : std::vector<Case>{
           {kMax - 50, 100, kMax},  // a win near the limit
           {kMax, 1, kMax},
           {kMax - 1000, 1000, kMax},  // exactly to the limit
           {kMax - 1000, 999, kMax - 1},
           {500, -500, 0},                // a spend
           {kMax, -int64_t{kMin}, kMax},  // a price of INT_MIN refunds no more than the limit
           {kMin + 5, -10, kMin},
           {7, int64_t{kMax} * 4, kMax},
       }) {
    SV::Coins = c.balance;
    // The sum has to be formed in 64 bits and then limited. 7 plus four times the maximum would
    // overflow an int, and must end at the maximum. The lower limit is the smallest int, not zero.
    SV::AddCoins(c.amount);
    EXPECT_EQ(SV::Coins.get(), c.expected) << c.balance << " + " << c.amount;
    EXPECT_FALSE(world.store.hasUnsavedChanges());
  }
}

TEST_F(StaticVariablesTest, ABatchSavesEverythingOnceWhenTheOutermostOneEnds) {
  using SV = Static_Variables;
  ASSERT_TRUE(world.store.Save());
  {
    Static_Variables::SaveBatch outer;
    SV::Coins = 10;
    SV::carIndex = 2;
    SV::CarLocked = 0;
    {
      Static_Variables::SaveBatch inner;
      SV::ColorID = 1;
    }
    // The end of the inner batch must not save, because the outer one is still open and its
    // changes belong together.
    EXPECT_TRUE(world.store.hasUnsavedChanges()) << "an inner batch saved";
    SV::iCarIndex = 2;  // not saved at once by itself, but pending: the batch takes it along
    outer.end();
    EXPECT_FALSE(world.store.hasUnsavedChanges());
    SV::iCameraDistance = 9.0f;  // after end() the setters save at once again
    EXPECT_FALSE(world.store.hasUnsavedChanges());
  }
  // The outer batch's destructor has now run after an explicit end(). It must not close the batch
  // a second time, which the last write checks by saving at once as usual.
  EXPECT_FALSE(world.store.hasUnsavedChanges());
  EXPECT_EQ(SV::Coins.get(), 10);
  EXPECT_EQ(world.store.GetInt("CarLocked2", -1), 0);
  SV::Coins = 11;  // no batch left open
  EXPECT_FALSE(world.store.hasUnsavedChanges());
}

TEST_F(StaticVariablesTest, RewardedAdvertIdsAreSixteenLowercaseHexDigits) {
  using SV = Static_Variables;
  for (const std::string& id :
       {SV::garageCarReward, SV::garageCarUpgradeReward, SV::freeShopReward, SV::doubleCoinReward,
        SV::reviveReward, SV::skipLevelReward, SV::dailyReward}) {
    EXPECT_EQ(id.size(), 16u) << id;
    // Finds the first character outside the allowed set; npos means there is none. Capital letters
    // are not in the set, so they fail as well.
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
  }
}

}  // namespace
