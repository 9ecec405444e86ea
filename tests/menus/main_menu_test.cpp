/*
 * Drives the main menu through a headless world and checks what a player would see, what is stored
 * and which analytics events go out. The tests share one pattern: build the scenes, put values
 * into the stored state, open the menu, act on it, then compare panels, texts, coins and events.
 * State is written before opening because the menu takes up its sound setting, selected car and
 * panel then. Events, sounds and advert calls pile up in shared recorders, so they are cleared
 * just before a step whose exact output is compared.
 */
#include "menus/main_menu.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/core/device.h"
#include "support/menu_world.h"
#include "vehicle/classic_car.h"

using engine::sdk::ParamValue;
using engine::sdk::StoredEvent;
using SV = Static_Variables;
using testing_support::kMenuCarAdverts;
using testing_support::kMenuCarPrice;

namespace {

// A missing parameter fails the test but does not stop it: the caller gets a default value, and
// its own comparison then runs as well.
ParamValue param(const StoredEvent& e, const std::string& name) {
  for (const auto& p : e.params)
    if (p.name == name) return p.value;
  ADD_FAILURE() << e.name << " has no parameter " << name;
  return {};
}

// Reads the car number from the last character of the object's name, so "car4" gives 4. This works
// only while car numbers have a single digit; -1 means no car is on show.
int carOnShow(Main_Menu* m) {
  return m->currentCar ? m->currentCar->name().back() - '0' : -1;
}

}  // namespace

// Adds to the shared menu world the shortcuts these tests need: forcing a set of panels, stepping
// through the cars, and searching the recorded sounds and logged errors.
class MainMenuTest : public testing_support::MenuWorld {
 protected:
  // Switches off the listed panels that are not named as well as switching on those that are, so
  // nothing left over from opening the menu stays visible. A panel missing from the inner list is
  // left as it is.
  void showOnly(const std::vector<std::string>& names) {
    for (const char* p : {"Menu", "Level_Selection", "Upgrade", "Daily_Reward", "Shop", "popupPanel",
                          "Quit_Panel", "Loading"})
      obj(p)->SetActive(std::find(names.begin(), names.end(), p) != names.end());
  }
  // Steps to car `car` with the next button.
  void stepTo(int car) {
    while (SV::carIndex != car) press("nextCar");
  }
  // Looks through the one-shot sounds recorded since the last clearSounds(). Without clearing
  // first, a click from an earlier press would count too.
  bool clicked() {
    for (const auto& c : engine::Audio::headless().callsOf(engine::AudioCall::Kind::OneShot))
      if (c.clip == "click") return true;
    return false;
  }
  void clearSounds() { engine::Audio::headless().calls.clear(); }
  // Matches a part of the message only, so the rest of an error's wording can change without
  // breaking a test.
  static bool logged(const engine::test::LogCapture& log, const std::string& part) {
    for (const auto& e : log.errors())
      if (e.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MainMenuTest, AFreshInstallOpensOnTheHomeScreenWithCarZeroAndNoCoins) {
  SetUpScenes();
  Main_Menu* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(text("coins"), "0");
  EXPECT_EQ(text("soundCaption"), "SOUND ON");
  EXPECT_EQ(m->Sound_Btn->sprite->name, "sound_on");
  EXPECT_TRUE(pressable("play"));
  EXPECT_FALSE(shown("lockPanel"));
  EXPECT_TRUE(shown("upgrade"));
  EXPECT_EQ(carOnShow(m), 0);
  EXPECT_EQ(m->currentCar->transform().parent(), &obj("Stand")->transform());
  EXPECT_EQ(m->currentCar->transform().localPosition(), engine::Vector3(0, 0.2f, 0));
  EXPECT_EQ(engine::Application::targetFrameRate(), 60);
  EXPECT_EQ(world.engine.timeScale, 1);
}

TEST_F(MainMenuTest, TheStoredSoundSettingIsAppliedAndToggled) {
  SetUpScenes();
  SV::soundValue = 0;
  open();
  EXPECT_EQ(text("soundCaption"), "SOUND OFF");
  EXPECT_EQ(engine::AudioListener::volume(), 0);
  press("sound");
  EXPECT_EQ(text("soundCaption"), "SOUND ON");
  EXPECT_EQ(engine::AudioListener::volume(), 1);
  EXPECT_EQ(SV::soundValue.get(), 1);
  press("sound");
  EXPECT_EQ(SV::soundValue.get(), 0);
  EXPECT_EQ(menu()->Sound_Btn->sprite->name, "sound_off");

  // Any other stored value leaves what the scene set, and the button only clicks.
  SV::soundValue = 7;
  open();
  // Drops earlier clicks, so that clicked() below can only be answered by the press on the sound
  // button.
  clearSounds();
  EXPECT_EQ(text("soundCaption"), "SOUND ?");
  press("sound");
  EXPECT_EQ(text("soundCaption"), "SOUND ?");
  EXPECT_EQ(SV::soundValue.get(), 7);
  EXPECT_TRUE(clicked());
}

TEST_F(MainMenuTest, BackWalksThePanelsOneCaseAtATime) {
  SetUpScenes();
  struct Case {
    std::vector<std::string> before;
    const char* after;
    std::vector<std::string> events;
  };
  // Whatever lies on top closes first and the panel beneath stays. The same popup can report
  // differently: closing the shop over the home screen sends shop_popup_close, while closing it
  // over the garage sends nothing. Loading ignores the key altogether.
  const std::vector<Case> cases = {
      {{"Menu", "Shop"}, "Menu", {"shop_popup_close"}},
      {{"Menu", "popupPanel"}, "Menu", {}},
      {{"Upgrade", "popupPanel"}, "Upgrade", {}},
      {{"Menu"}, "Menu Quit_Panel", {}},
      {{"Menu", "Quit_Panel"}, "Menu", {}},
      {{"Level_Selection"}, "Menu", {}},
      {{"Level_Selection", "Daily_Reward"}, "Level_Selection", {"daily_checkin_popup_close_click"}},
      {{"Daily_Reward"}, "Menu", {"daily_checkin_popup_close_click"}},
      {{"Upgrade", "Shop"}, "Upgrade", {}},
      {{"Upgrade"}, "Menu", {"garage_exit"}},
      {{"Loading"}, "Loading", {}},
  };
  for (const Case& c : cases) {
    // Opening again for every row gives a new menu; the row's panels are forced afterwards, since
    // opening picks its own.
    open();
    showOnly(c.before);
    // The text is built here, after showOnly() and before back(), so a failure names the panels
    // the row started from.
    SCOPED_TRACE(panels());
    world.analytics.clear();
    back();
    EXPECT_EQ(panels(), c.after);
    EXPECT_EQ(eventNames(), c.events);
  }
}

TEST_F(MainMenuTest, TheQuitQuestionSwapsTheBannersAndYesQuits) {
  SetUpScenes();
  // Both formats must be ready, or the swap between the banner and the larger one would have
  // nothing to show.
  adapter()->ready[Format::Banner] = adapter()->ready[Format::MRec] = true;
  open();
  menu()->Start();  // the banner, now that one is ready
  // Removes the calls made while opening, because the lists below are compared whole and in order.
  calls.clear();
  back();
  EXPECT_EQ(panels(), "Menu Quit_Panel");
  EXPECT_EQ(calls, (std::vector<std::string>{"AdMob.HideBanner", "AdMob.ShowMRecBanner"}));
  calls.clear();
  back();
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(calls, (std::vector<std::string>{"AdMob.HideMRecBanner", "AdMob.ShowBanner"}));

  // "yes" does nothing with neither question open, quits from the quit question.
  press("yes");
  EXPECT_FALSE(engine::HeadlessDevice::quitRequested());
  back();
  press("yes");
  EXPECT_TRUE(engine::HeadlessDevice::quitRequested());
}

// The key must neither move the panels nor reach the advert networks while an advert covers the
// menu. The garage row also proves that the colour being paid for is not dropped, as the reward
// arriving later needs it.
TEST_F(MainMenuTest, TheBackKeyDoesNothingWhileAFullScreenAdvertIsShown) {
  struct Case {
    const char* name;
    const char* panels;
    bool tryOnColour;  // in the garage, a locked colour tried on and its advert asked for
  };
  SetUpScenes();
  for (const Case& c : {Case{"home", "Menu", false}, Case{"garage with a colour tried on", "Upgrade", true}}) {
    SCOPED_TRACE(c.name);
    open();
    if (c.tryOnColour) {
      press("upgrade");
      rewardedReady();
      click("color4");
      click("colorAd");
    }
    adapter()->fullScreenShown(true);
    calls.clear();
    back();
    EXPECT_EQ(panels(), c.panels);
    EXPECT_EQ(calls, std::vector<std::string>{});
    if (c.tryOnColour) {
      // Stepping back in the garage would have given up the colour on trial; the offer still open
      // and index 4 still held show that the key was ignored.
      EXPECT_TRUE(shown("buyColor"));
      EXPECT_EQ(CarColor::Instance->tempColorIndex, 4);
    }
    // Watched to the end: the reward buys what is on show, and the back key works again.
    adapter()->fullScreenShown(false);
    world.frames(1);
    if (c.tryOnColour) {
      earnReward();
      EXPECT_EQ(CarColor::Instance->actualColorIndex, 4);
    }
    back();
    EXPECT_EQ(panels(), c.tryOnColour ? "Menu" : "Menu Quit_Panel");
    // Takes the advert away again so the next row starts without one.
    rewardedReady(false);
  }
}

TEST_F(MainMenuTest, YesOnTheNotEnoughCoinsPopupOpensTheShop) {
  SetUpScenes();
  open();
  stepTo(1);
  // A fresh save has no coins, so any price is too high and the popup appears.
  click("buyCoins");
  EXPECT_EQ(panels(), "Menu popupPanel");
  EXPECT_EQ(text("popupTitle"), "ERROR");
  EXPECT_EQ(text("popupBody"),
            "Sorry, you don't have enough coins for this item. Would you like to visit store?");
  // This is the same "yes" that quits the game from the quit question; which panel is open decides
  // what it does.
  press("yes");
  EXPECT_EQ(panels(), "Menu Shop");
}

TEST_F(MainMenuTest, TheShopAndGarageButtonsReportTheirEvents) {
  SetUpScenes();
  open();
  press("shop");
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"coin_icon_click", "shop_popup_appear"}));
  back();
  world.analytics.clear();
  press("upgrade");
  EXPECT_EQ(panels(), "Upgrade");
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"garage_click", "garage_screen_appear"}));
  StoredEvent appear = event("garage_screen_appear");
  // The comparison covers the type as well as the value, so a count sent as text would not match.
  // The two counts add up to the five cars, 0 to 4.
  EXPECT_EQ(param(appear, "owned_car_count"), ParamValue(int64_t{1}));
  EXPECT_EQ(param(appear, "not_owned_car_count"), ParamValue(int64_t{4}));
}

TEST_F(MainMenuTest, TheWebButtonsOpenTheirHttpsAddresses) {
  SetUpScenes();
  open();
  press("privacyPolicy");
  press("moreGames");
  press("rateUs");
  EXPECT_EQ(engine::Device::headless().urls,
            (std::vector<std::string>{Main_Menu::privacyPolicyUrl, "https://example.org/games",
                                      "https://example.org/rate"}));
  // Searching backwards from position 0 can only match at the very start, which makes this a test
  // of the prefix.
  EXPECT_EQ(Main_Menu::privacyPolicyUrl.rfind("https://", 0), 0u);
}

TEST_F(MainMenuTest, ALevelStartsOnlyWhenUnlocked) {
  SetUpScenes();
  SV::level = 4;
  open();
  press("play");
  EXPECT_EQ(panels(), "Level_Selection");
  world.analytics.clear();
  clearSounds();

  // Calls the handler directly with the first level past the unlocked 4. A refusal has to leave no
  // trace: same panel, level number still 1, no event and no click.
  menu()->CurrentLevel(5);
  EXPECT_EQ(panels(), "Level_Selection");
  EXPECT_EQ(SV::levelno.get(), 1);
  EXPECT_TRUE(eventNames().empty());
  EXPECT_FALSE(clicked());

  menu()->CurrentLevel(4);
  EXPECT_EQ(panels(), "Loading");
  EXPECT_EQ(SV::levelno.get(), 4);
  EXPECT_EQ(SV::Level_Selected, 4);
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_start"}));
  EXPECT_EQ(param(event("level_start"), "level_id"), ParamValue(std::string("4")));
  EXPECT_TRUE(clicked());
}

TEST_F(MainMenuTest, ComingBackFromALevelWithNextOpensTheLevelSelection) {
  SetUpScenes();
  // These flags are static and outlive the level scene. Opening the menu uses them up, otherwise
  // the following visit would land on the level selection again.
  SV::Is_Next = true;
  SV::isFailed = true;
  open();
  EXPECT_EQ(panels(), "Level_Selection");
  EXPECT_FALSE(SV::Is_Next);
  EXPECT_FALSE(SV::isFailed);
}

TEST_F(MainMenuTest, TheCarsWrapAroundAndOnlyOwnedOnesAreSelected) {
  SetUpScenes();
  Main_Menu* m = open();
  // Going back from car 0 wraps to car 4, and the next press wraps forward to 0. The selection
  // event is sent for car 4 although it is not owned.
  press("previousCar");
  EXPECT_EQ(carOnShow(m), 4);
  EXPECT_EQ(SV::carIndex, 4);
  world.frames(1);
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"car_select_click"}));
  EXPECT_EQ(param(event("car_select_click"), "car_option"), ParamValue(std::string("car_4")));
  press("nextCar");
  EXPECT_EQ(carOnShow(m), 0);
  world.frames(1);
  EXPECT_EQ(world.engine.findIncludingInactive("car4"), nullptr);  // the old car goes at the end of its frame

  // A locked car is shown with its lock panel but never becomes the selected car.
  press("nextCar");
  press("nextCar");
  EXPECT_EQ(carOnShow(m), 2);
  EXPECT_TRUE(shown("lockPanel"));
  EXPECT_FALSE(shown("upgrade"));
  EXPECT_FALSE(pressable("play"));
  EXPECT_FLOAT_EQ(obj("playCaption")->GetComponent<engine::Text>()->color.a, 0.588f);
  EXPECT_EQ(text("buyPrice"), "BUY : " + std::to_string(kMenuCarPrice[2]));
  EXPECT_EQ(text("watchCount"), "WATCH : " + std::to_string(kMenuCarAdverts[2]));
  // Two indices are at work: carIndex follows the car on show, here 2, while iCarIndex is the
  // stored selection and stays on the last owned car. Reopening goes by the stored one, hence car
  // 0 below.
  EXPECT_EQ(SV::iCarIndex.get(), 0);
  open();
  EXPECT_EQ(carOnShow(menu()), 0);

  // Car 0 is owned whatever its stored lock says.
  SV::carIndex = 0;
  SV::CarLocked = 5;
  open();
  EXPECT_FALSE(shown("lockPanel"));
  EXPECT_TRUE(pressable("play"));
}

TEST_F(MainMenuTest, BuyingACarWithExactlyItsPriceSelectsItAndMovesTheCounts) {
  SetUpScenes();
  // Coins equal to the price are the boundary: the purchase must succeed and leave exactly 0.
  SV::Coins = kMenuCarPrice[1];
  open();
  stepTo(1);
  world.analytics.clear();
  click("buyCoins");
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_EQ(text("coins"), "0");
  EXPECT_EQ(carLockValue(1), 0);
  EXPECT_EQ(SV::iCarIndex.get(), 1);
  EXPECT_FALSE(shown("lockPanel"));
  EXPECT_TRUE(pressable("play"));
  // Buying with coins moves one car between the counts, from 1 and 4 to 2 and 3.
  EXPECT_EQ(SV::OwnedCarCount.get(), 2);
  EXPECT_EQ(SV::NotOwnedCarCount.get(), 3);
  StoredEvent bought = event("garage_new_car_by_coins_click");
  EXPECT_EQ(param(bought, "car_option"), ParamValue(std::string("car_1")));
  EXPECT_EQ(param(bought, "price"), ParamValue(int64_t{kMenuCarPrice[1]}));
  EXPECT_EQ(param(bought, "currency"), ParamValue(std::string("USD")));

  // One coin short: the popup, nothing else.
  stepTo(2);
  SV::Coins = kMenuCarPrice[2] - 1;
  click("buyCoins");
  EXPECT_TRUE(shown("popupPanel"));
  EXPECT_EQ(SV::Coins.get(), kMenuCarPrice[2] - 1);
  // The lock value is untouched, where 0 would mean owned, and the selection stays on car 1 bought
  // above.
  EXPECT_EQ(carLockValue(2), 1);
  EXPECT_EQ(SV::iCarIndex.get(), 1);
}

TEST_F(MainMenuTest, ACarUnlocksAfterItsAdvertsWithoutMovingTheCounts) {
  SetUpScenes();
  rewardedReady();
  open();
  stepTo(2);  // three adverts
  // The labels below are worked out for three adverts: 2 left after the first, 1 after the second,
  // owned after the third. A changed price table stops the test here instead of failing further
  // down.
  ASSERT_EQ(kMenuCarAdverts[2], 3);
  click("buyAd");
  earnReward();
  EXPECT_EQ(text("watchCount"), "WATCH : 2 AD");
  click("buyAd");
  earnReward();
  EXPECT_EQ(text("watchCount"), "WATCH : 1 AD");
  EXPECT_EQ(carLockValue(2), 2);
  // With one advert still to go the car is only on show, so the stored selection remains car 0.
  EXPECT_EQ(SV::iCarIndex.get(), 0);

  // Reopening before the last advert shows the count without the suffix.
  open();
  stepTo(2);
  EXPECT_EQ(text("watchCount"), "WATCH : 1");
  world.analytics.clear();
  click("buyAd");
  earnReward();
  EXPECT_EQ(carLockValue(2), 0);
  EXPECT_EQ(SV::iCarIndex.get(), 2);
  EXPECT_FALSE(shown("lockPanel"));
  // The car is owned now, yet the counts keep their starting 1 and 4; unlike a coin purchase,
  // unlocking by adverts does not touch them.
  EXPECT_EQ(SV::OwnedCarCount.get(), 1);
  EXPECT_EQ(SV::NotOwnedCarCount.get(), 4);
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"garage_new_car_by_rewarded_ad_click", "ad_reward"}));
  EXPECT_EQ(param(event("ad_reward"), "ad_unit_id"), ParamValue(SV::garageCarReward));
  EXPECT_EQ(param(event("ad_reward"), "reward_amount"), ParamValue(int64_t{2}));

  // A late reward for a car already owned leaves it owned.
  world.analytics.clear();
  // Delivers the reward without a request, to show that an owned car is neither locked again nor
  // reported twice.
  menu()->OnRewardedVideoClosed(enumRewardType::CarBuy);
  EXPECT_EQ(carLockValue(2), 0);
  EXPECT_TRUE(eventNames().empty());
}

TEST_F(MainMenuTest, NoAdvertReadyDropsTheRequestButTheFreeCoinsDayIsSpent) {
  SetUpScenes();
  open();
  stepTo(1);
  click("buyAd");
  world.frames(1);
  EXPECT_EQ(carLockValue(1), 1);
  // A car advert that could not be shown costs nothing: the lock stays at 1 and the day marker
  // stays empty. The free coins below behave differently and use up the day at the request.
  EXPECT_TRUE(SV::LastDate.get().empty());
  menu()->BuyWithRewarded(enumRewardType::EarnCoinShop);
  EXPECT_EQ(SV::LastDate.get(), SV::TodayDate());
  EXPECT_EQ(SV::Coins.get(), 0);

  // The day is spent: an advert ready later the same day is not shown for it.
  rewardedReady();
  world.analytics.clear();
  menu()->BuyWithRewarded(enumRewardType::EarnCoinShop);
  // No advert was shown, so there is no reward to collect and the coins stay at 0.
  earnReward();
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo"), 0);

  // The date is compared at the moment of the call, so a new day is enough here and the menu need
  // not be opened again.
  world.clock.setLocal(engine::DateTime{2025, 1, 2, 9, 0, 0});
  menu()->BuyWithRewarded(enumRewardType::EarnCoinShop);
  earnReward();
  EXPECT_EQ(SV::Coins.get(), 100);
  EXPECT_EQ(text("coins"), "100");
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"rewarded_ad_coin_bundle_click", "ad_reward"}));
  EXPECT_EQ(param(event("ad_reward"), "ad_unit_id"), ParamValue(SV::freeShopReward));
}

TEST_F(MainMenuTest, TheLevelsRewardsAndUnknownNamesPayNothingInTheMenu) {
  SetUpScenes();
  open();
  // These rewards belong to a level being driven. Paid here by mistake, they would show up as
  // coins or as an unlocked level above 1.
  for (auto type : {enumRewardType::DoubleCoins, enumRewardType::Revive, enumRewardType::SkipLevel})
    menu()->OnRewardedVideoClosed(type);
  EXPECT_EQ(SV::Coins.get(), 0);
  EXPECT_EQ(SV::level.get(), 1);
  engine::test::LogCapture log;
  // The name is a real reward type, but not one the menu sells, so the request ends in a logged
  // error.
  menu()->BuyWithRewardedNamed("Revive");
  EXPECT_TRUE(logged(log, "pays no reward \"Revive\""));
}

TEST_F(MainMenuTest, AStoredCarOutsideTheGarageShowsCarZero) {
  SetUpScenes();
  // The garage holds cars 0 to 4, so 9 has no car to load. The capture starts before opening,
  // since that is when the bad value is noticed.
  SV::iCarIndex = 9;
  engine::test::LogCapture log;
  Main_Menu* m = open();
  EXPECT_EQ(carOnShow(m), 0);
  EXPECT_TRUE(logged(log, "stored car 9"));
}

TEST_F(MainMenuTest, TheDailyGiftUnlocksShowsAndSelectsACarWithoutMovingTheCounts) {
  SetUpScenes();
  Main_Menu* m = open();
  // Called directly, without the calendar. Car 3 was locked and not on show, so the gift has to
  // unlock it, put it on the stand and store it as the selection.
  m->GiveCarOnDailyReward(3);
  EXPECT_EQ(carOnShow(m), 3);
  EXPECT_EQ(carLockValue(3), 0);
  EXPECT_EQ(SV::iCarIndex.get(), 3);
  // As with adverts, a gift leaves the owned count at 1 although a second car is now unlocked.
  EXPECT_EQ(SV::OwnedCarCount.get(), 1);
}
