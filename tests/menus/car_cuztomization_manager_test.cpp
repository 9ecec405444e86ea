/*
 * Buys and tries on car colours in the garage, mostly through the menu's own buttons, and checks
 * the outcome on screen, in the store and in the analytics events. A colour lives in three places
 * that the tests compare: the paint on the body, actualColorIndex for the colour really worn, and
 * store entries kept per car. A free or bought colour changes all three at once; a locked one
 * changes only the paint and brings up the buy button, until it is paid for with coins or an
 * advert or dropped by leaving the garage.
 */
#include "menus/car_cuztomization_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/menu_world.h"
#include "support/scratch_dir.h"

using engine::sdk::ParamValue;
using SV = Static_Variables;

namespace {

ParamValue param(const engine::sdk::StoredEvent& e, const std::string& name) {
  for (const auto& p : e.params)
    if (p.name == name) return p.value;
  // Marks the test as failed but returns an empty value, so the remaining checks still run.
  ADD_FAILURE() << e.name << " has no parameter " << name;
  return {};
}

ParamValue txt(const char* s) {
  return ParamValue(std::string(s));
}

ParamValue num(int64_t n) {
  return ParamValue(n);
}

}  // namespace

class CarCuztomizationManagerTest : public testing_support::MenuWorld {
 protected:
  // Opens the menu with `coins` and walks into the garage with car `car` on show.
  void openGarage(int coins = 0, int car = 0) {
    SetUpScenes();
    SV::Coins = coins;
    open();
    // Cars are reached by stepping from the first one, so a car number is the number of presses.
    for (int i = 0; i < car; ++i) press("nextCar");
    press("upgrade");
    world.frames(1);
    // Forgets the events logged on the way in, so tests can compare the complete list of their
    // own.
    world.analytics.clear();
  }
  CarColor* car() { return CarColor::Instance.get(); }
  // The palette entry the car's body is painted with, or -1.
  int painted() {
    // The body's colour is converted to the palette's type so the two can be compared exactly. If
    // two entries were equal, the lower index would be returned.
    const engine::Color32 body = engine::Color32::FromColor(car()->carBody->color());
    for (size_t i = 0; i < car()->ColorPalet.size(); ++i)
      if (car()->ColorPalet[i] == body) return static_cast<int>(i);
    return -1;
  }
  // The colour stored as worn by car `n`, or -1 when none is stored.
  int storedColour(int n) { return world.store.GetInt("car_" + std::to_string(n) + "_color_index_", -1); }
  bool storedBought(int n, int colour) {
    // For car 3 and colour 6 the key is "car_3Color6", and 1 means bought; a missing entry counts
    // as not bought. The worn colour has its own key, "car_3_color_index_".
    return world.store.GetInt("car_" + std::to_string(n) + "Color" + std::to_string(colour)) == 1;
  }
  // Lock icon and price label of colour `c`, as "lock 300" or "purchased".
  std::string badge(int c) {
    const std::string n = std::to_string(c);
    return (shown("lock" + n) ? "lock " : "") + text("price" + n);
  }
};

TEST_F(CarCuztomizationManagerTest, TheGarageShowsFreeColoursAsPurchasedAndPricesOnTheRest) {
  openGarage();
  for (int c = 0; c < 10; ++c) {
    const int price = testing_support::kMenuColourPrice[c];
    // A price of 0 marks a free colour, which reads "purchased" although nothing was bought.
    EXPECT_EQ(badge(c), price > 0 ? "lock " + std::to_string(price) : "purchased") << "colour " << c;
  }
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_EQ(painted(), 1);  // the car's default colour
}

TEST_F(CarCuztomizationManagerTest, AFreeColourIsPaintedAndStoredAtOnce) {
  openGarage();
  click("color0");
  EXPECT_EQ(painted(), 0);
  EXPECT_EQ(car()->actualColorIndex, 0);
  EXPECT_EQ(storedColour(0), 0);
  EXPECT_FALSE(shown("buyColor"));
  // Wearing a free colour is not reported; the try-on event is for colours still locked.
  EXPECT_TRUE(eventNames().empty());

  // Still worn after leaving the garage and coming back to the menu.
  back();
  EXPECT_EQ(painted(), 0);
  open();
  EXPECT_EQ(painted(), 0);
}

TEST_F(CarCuztomizationManagerTest, ATriedOnColourIsDroppedWhenTheGarageIsLeftWithBack) {
  openGarage();
  click("color4");
  EXPECT_EQ(painted(), 4);
  EXPECT_TRUE(shown("buyColor"));
  // Trying on repaints the body but leaves the worn index alone, which keeps the way back to
  // colour 1 open.
  EXPECT_EQ(car()->actualColorIndex, 1);
  // The value is the car's colour key with the colour's name added: "car_0_color_index_" and
  // "blue".
  EXPECT_EQ(param(event("color_select_click"), "car_color"), txt("car_0_color_index_blue"));
  EXPECT_FALSE(world.store.HasKey("car_0_color_index_"));

  back();
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(car()->actualColorIndex, 1);
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_FALSE(storedBought(0, 4));
}

TEST_F(CarCuztomizationManagerTest, BuyingWithExactlyThePriceLeavesNoCoinsAndKeepsTheColour) {
  // Colour 4 costs 300, so this is the boundary: coins equal to the price are enough.
  openGarage(300);
  click("color4");
  click("buyColor");
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_EQ(text("coins"), "0");
  EXPECT_EQ(badge(4), "purchased");
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_TRUE(storedBought(0, 4));
  EXPECT_EQ(storedColour(0), 4);
  EXPECT_EQ(car()->actualColorIndex, 4);

  const auto bought = event("garage_car_upgrade_by_coins_click");
  // Here the key and the colour name travel as separate parameters, unlike in the try-on event,
  // which joins them.
  EXPECT_EQ(param(bought, "car_option"), txt("car_0_color_index_"));
  EXPECT_EQ(param(bought, "price"), num(300));
  EXPECT_EQ(param(bought, "car_color"), txt("blue"));
  EXPECT_EQ(param(bought, "currency"), txt("USD"));

  // Leaving the garage keeps a bought colour; the menu opened again shows it bought and worn.
  back();
  EXPECT_EQ(painted(), 4);
  open();
  EXPECT_EQ(painted(), 4);
  EXPECT_EQ(badge(4), "purchased");
}

TEST_F(CarCuztomizationManagerTest, OneCoinShortShowsTheStorePopupAndStoresNothing) {
  openGarage(299);
  click("color4");
  click("buyColor");
  EXPECT_TRUE(shown("popupPanel"));
  EXPECT_EQ(text("popupTitle"), "ERROR");
  EXPECT_EQ(text("popupBody"),
            "Sorry, you don't have enough coins for this item. Would you like to visit store?");
  EXPECT_EQ(SV::Coins.get(), 299);
  EXPECT_FALSE(storedBought(0, 4));
  EXPECT_FALSE(world.store.HasKey("car_0_color_index_"));
  EXPECT_EQ(badge(4), "lock 300");
  EXPECT_EQ(car()->actualColorIndex, 1);
  EXPECT_EQ(painted(), 4);  // still tried on behind the popup
  // The try-on has logged an event of its own, so the list is searched for the purchase instead of
  // being expected empty.
  const auto names = eventNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "garage_car_upgrade_by_coins_click"), 0);
}

TEST_F(CarCuztomizationManagerTest, PurchasesBelongToOneCar) {
  openGarage(300);
  click("color4");
  click("buyColor");

  press("nextCar");
  world.frames(1);
  EXPECT_EQ(menu()->currentCar->name(), "car1");
  // The same colour is locked again on the next car, while a free colour reads as purchased on
  // both.
  EXPECT_EQ(badge(4), "lock 300");
  EXPECT_EQ(badge(0), "purchased");
  EXPECT_EQ(painted(), 1);

  press("previousCar");
  world.frames(1);
  EXPECT_EQ(badge(4), "purchased");
  EXPECT_EQ(painted(), 4);
}

TEST_F(CarCuztomizationManagerTest, SelectingABoughtColourOnCarThreeStoresOnlyCarThreesColour) {
  openGarage(500, 3);
  ASSERT_EQ(menu()->currentCar->name(), "car3");
  click("color6");
  click("buyColor");
  // Puts on a free colour first, so that choosing colour 6 again really changes the paint and the
  // stored index.
  click("color0");
  world.analytics.clear();

  click("color6");
  EXPECT_EQ(painted(), 6);
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_EQ(storedColour(3), 6);
  EXPECT_TRUE(eventNames().empty());  // a bought colour is worn without a try-on report
  // Cars 0, 1 and 2 were on show on the way to car 3, so a write to the wrong car would turn up
  // here.
  for (int other : {0, 1, 2, 4}) {
    EXPECT_EQ(storedColour(other), -1) << "car " << other;
    EXPECT_FALSE(storedBought(other, 6)) << "car " << other;
  }
}

TEST_F(CarCuztomizationManagerTest, TheColourAdvertBuysTheTriedOnColour) {
  openGarage();
  // The advert has to be ready before the button is clicked, or there would be nothing to show.
  rewardedReady();
  click("color7");
  click("colorAd");
  ASSERT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo"), 1);
  EXPECT_FALSE(storedBought(0, 7));  // nothing until the advert is watched
  earnReward();

  EXPECT_TRUE(storedBought(0, 7));
  EXPECT_EQ(storedColour(0), 7);
  EXPECT_EQ(car()->actualColorIndex, 7);
  EXPECT_EQ(badge(7), "purchased");
  EXPECT_FALSE(shown("buyColor"));
  // The garage was opened without coins, and the advert pays the whole price: the balance stays at
  // 0.
  EXPECT_EQ(SV::Coins.get(), 0);

  const auto upgrade = event("garage_car_upgrade_by_rewarded_ad_click");
  EXPECT_EQ(param(upgrade, "car_option"), txt("car_0_color_index_"));
  EXPECT_EQ(param(upgrade, "car_color"), txt("navy_blue"));
  EXPECT_EQ(param(upgrade, "reward_amount"), num(7));
  const auto reward = event("ad_reward");
  EXPECT_EQ(param(reward, "ad_unit_id"), ParamValue(SV::garageCarUpgradeReward));
  EXPECT_EQ(param(reward, "reward_amount"), num(7));
  // The complete list, in order: the try-on, the upgrade, then the reward.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"color_select_click",
                                                    "garage_car_upgrade_by_rewarded_ad_click", "ad_reward"}));
}

TEST_F(CarCuztomizationManagerTest, AColourOutsideTheCarsColoursIsReportedAndIgnored) {
  // Plenty of coins, so a refusal cannot come from a lack of money.
  openGarage(10000);
  engine::test::LogCapture log;
  for (int bad : {-1, 10, 42}) {
    paint()->SelectColor(bad);
    // Set directly, because SelectColor has just refused the value and the two buying calls read
    // itemID.
    paint()->itemID = bad;
    paint()->OnBuyClick();
    paint()->BuyCurrentItem();
  }
  // Three bad colours times three refused calls make nine errors. Colours run from 0 to 9, so 10
  // is the first one past the end.
  EXPECT_EQ(log.messages(engine::LogType::Error).size(), 9u);
  EXPECT_NE(log.messages(engine::LogType::Error)[0].find("colour -1 of car 0"), std::string::npos);
  EXPECT_EQ(SV::Coins.get(), 10000);
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(car()->actualColorIndex, 1);
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_FALSE(world.store.HasKey("car_0_color_index_"));
}

TEST_F(CarCuztomizationManagerTest, APaintShopWithTooFewLocksAndLabelsStillSellsEveryColour) {
  openGarage(800);
  // Leaves icons and labels for colours 0 to 3 only. The shortage is reported once per update, not
  // once for each missing colour.
  paint()->colorLocks.resize(4);
  paint()->colorPriceTexts.resize(4);
  engine::test::LogCapture log;
  paint()->UpdateLocks();
  ASSERT_EQ(log.messages(engine::LogType::Error).size(), 1u);
  EXPECT_NE(log.messages(engine::LogType::Error)[0].find("4 lock icons and 4 price labels"),
            std::string::npos);

  // Colour 9 has neither icon nor label now, but it can still be bought, and its price takes all
  // 800 coins.
  paint()->SelectColor(9);
  paint()->OnBuyClick();
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_TRUE(storedBought(0, 9));
  EXPECT_EQ(painted(), 9);
}

TEST_F(CarCuztomizationManagerTest, WithNoCarOnShowTheShopDoesNothing) {
  openGarage(1000);
  // Removes the car after the garage is open, so each call below has to cope without one. Colour 0
  // is free and would normally be stored at once, which the check on the store key would reveal.
  CarColor::Instance.reset();
  paint()->SelectColor(0);
  paint()->SelectColor(5);
  paint()->UpdateLocks();
  paint()->OnCancelBuyClick();
  EXPECT_FALSE(shown("buyColor"));
  EXPECT_FALSE(world.store.HasKey("car_0_color_index_"));
  EXPECT_TRUE(eventNames().empty());
}
