#include "menus/free_ad_setting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "support/menu_world.h"

using SV = Static_Variables;

namespace {

// Two more advert buttons beside the coin shop's: a car advert that starts pressable and one that starts
// not pressable, and a doubled daily claim of its own (the calendar's claim buttons are switched by the
// calendar itself).
const char* kMoreButtons = R"(
  {"name": "TestCanvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "carAd", "components": [{"type": "Button", "id": "carAdButton"}, {"type": "Image", "id": "carAdImage"},
      {"type": "FreeAdSetting", "fields": {"currentType": "CarBuy", "button": {"ref": "carAdButton"},
        "text": {"ref": "carAdCaption"}, "image": {"ref": "carAdImage"}}}], "children": [
      {"name": "carAdCaption", "components": [{"type": "Text", "id": "carAdCaption", "fields": {"text": "WATCH"}}]}]},
    {"name": "idleAd", "components": [{"type": "Button", "id": "idleButton", "fields": {"interactable": false}},
      {"type": "Image", "id": "idleImage"},
      {"type": "FreeAdSetting", "fields": {"currentType": "ColorBuy", "button": {"ref": "idleButton"},
        "image": {"ref": "idleImage"}}}]},
    {"name": "doubleAd", "components": [{"type": "Button", "id": "doubleButton"},
      {"type": "FreeAdSetting", "fields": {"currentType": "DailyRewardClaimDouble",
        "button": {"ref": "doubleButton"}}}]}]})";

}  // namespace

class FreeAdSettingTest : public testing_support::MenuWorld {
 protected:
  // Opens the menu and the coin shop; the first frame has no advert, so every managed button waits for one.
  void openShop() {
    open();
    press("shop");
    world.frames(1);
  }
  float alpha(const std::string& name) { return obj(name)->GetComponent<engine::Image>()->color.a; }
  float textAlpha(const std::string& name) { return obj(name)->GetComponent<engine::Text>()->color.a; }
  FreeAdSetting* setting(const std::string& name) { return obj(name)->GetComponent<FreeAdSetting>(); }
  // Caption and pressable state of the free-coins button, as "FREE / pressable".
  std::string freeCoins() {
    return text("freeCaption") + (pressable("freeCoins") ? " / pressable" : " / dimmed");
  }
  bool shownRewarded() { return std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo") > 0; }
};

TEST_F(FreeAdSettingTest, FreeCoinsAreOfferedOnceADayWhileAnAdvertIsLoaded) {
  SetUpScenes();
  openShop();
  EXPECT_EQ(freeCoins(), "AD NOT LOADED CHECK INTERNET CONNECTION / dimmed");
  EXPECT_FLOAT_EQ(textAlpha("freeCaption"), 0.588f);
  EXPECT_FLOAT_EQ(textAlpha("freeAdMark"), 0.588f);
  EXPECT_FLOAT_EQ(alpha("freeCoins"), 0.588f);

  rewardedReady();
  world.frames(1);
  EXPECT_EQ(freeCoins(), "FREE / pressable");
  EXPECT_FLOAT_EQ(textAlpha("freeCaption"), 1.0f);
  EXPECT_FLOAT_EQ(alpha("freeCoins"), 1.0f);

  // The advert is gone by the time the button is pressed: no coins, but the day is used, and the button
  // says so whether or not an advert comes.
  rewardedReady(false);
  click("freeCoins");
  EXPECT_FALSE(shownRewarded());
  EXPECT_EQ(SV::LastDate.get(), "2025-01-01");
  world.frames(1);
  EXPECT_EQ(freeCoins(), "COME BACK TOMORROW / dimmed");
  rewardedReady();
  world.frames(1);
  EXPECT_EQ(freeCoins(), "COME BACK TOMORROW / dimmed");
  EXPECT_FLOAT_EQ(textAlpha("freeCaption"), 0.588f);

  // Blocked for the rest of the visit, even past midnight; entering the menu again on the new day frees it.
  world.clock.setLocal(engine::DateTime{2025, 1, 2, 9, 0, 0});
  world.frames(3);
  EXPECT_EQ(freeCoins(), "COME BACK TOMORROW / dimmed");
  rewardedReady(false);
  openShop();
  rewardedReady();
  world.frames(1);
  EXPECT_EQ(freeCoins(), "FREE / pressable");
  click("freeCoins");
  EXPECT_TRUE(shownRewarded());
  EXPECT_EQ(SV::LastDate.get(), "2025-01-02");
}

TEST_F(FreeAdSettingTest, OnlyTodaysDateInTheDayMarkerBlocksTheFreeCoins) {
  SetUpScenes();
  for (const char* lastDate : {"2025-01-01", "2025-01-02", "2024-12-31", "garbage"}) {
    SCOPED_TRACE(lastDate);
    SV::LastDate = std::string(lastDate);
    openShop();
    rewardedReady();
    world.frames(1);
    EXPECT_EQ(freeCoins(),
              std::string(lastDate) == "2025-01-01" ? "COME BACK TOMORROW / dimmed" : "FREE / pressable");
    rewardedReady(false);
  }
}

TEST_F(FreeAdSettingTest, OtherAdvertButtonsDimWithoutAnAdvertAndKeepTheirCaption) {
  SetUpScenes(kMoreButtons);
  openShop();
  EXPECT_FALSE(pressable("carAd"));
  EXPECT_FALSE(setting("carAd")->adReady);
  EXPECT_FLOAT_EQ(alpha("carAd"), 0.588f);
  EXPECT_FLOAT_EQ(textAlpha("carAdCaption"), 0.588f);
  EXPECT_EQ(text("carAdCaption"), "WATCH");
  // A button the scene starts not pressable is not this component's to manage.
  EXPECT_FALSE(pressable("idleAd"));
  EXPECT_FLOAT_EQ(alpha("idleAd"), 1.0f);

  rewardedReady();
  world.frames(1);
  EXPECT_TRUE(pressable("carAd"));
  EXPECT_FLOAT_EQ(alpha("carAd"), 1.0f);
  EXPECT_EQ(text("carAdCaption"), "WATCH");
  EXPECT_FALSE(pressable("idleAd"));

  // A menu opened without the advertising object has no advert to offer.
  engine::Destroy(AdManager::Instance()->gameObject());
  world.frames(2);
  EXPECT_FALSE(pressable("carAd"));
}

TEST_F(FreeAdSettingTest, TheDoubledDailyClaimIsOfferedOnlyWhileAClaimIsAllowed) {
  struct Case {
    const char* name;
    bool calendar;
    bool canClaim;
    bool pressable;
  };
  SetUpScenes(kMoreButtons);
  for (const Case& c : {Case{"claim allowed", true, true, true}, Case{"no claim", true, false, false},
                        Case{"no calendar", false, false, false}}) {
    SCOPED_TRACE(c.name);
    openShop();
    ASSERT_FALSE(pressable("doubleAd"));
    if (c.calendar) {
      daily()->m_CanGetDailyReaward = c.canClaim;
    } else {
      engine::Destroy(obj("DailyReward"));
      world.frames(1);
    }
    rewardedReady();
    world.frames(1);
    EXPECT_EQ(pressable("doubleAd"), c.pressable);
    EXPECT_TRUE(setting("doubleAd")->adReady);
    // Blocked stays blocked when a claim comes due later; only the calendar makes the button pressable again.
    if (c.calendar && !c.canClaim) {
      daily()->m_CanGetDailyReaward = true;
      world.frames(2);
      EXPECT_FALSE(pressable("doubleAd"));
    }
    rewardedReady(false);
  }
}

TEST_F(FreeAdSettingTest, TheFreeCoinsArePaidOnceADayHoweverOftenAnAdvertIsReady) {
  struct Case {
    const char* name;
    bool throughButton;  // pressed as a finger would (only while pressable), or bound call regardless
  };
  SetUpScenes();
  for (const Case& c : {Case{"the button", true}, Case{"the binding", false}}) {
    SCOPED_TRACE(c.name);
    SV::LastDate = std::string("2024-12-31");
    SV::Coins = 0;
    openShop();
    rewardedReady();
    world.frames(1);
    ASSERT_EQ(freeCoins(), "FREE / pressable");
    for (int press = 0; press < 5; ++press) {
      if (!c.throughButton || pressable("freeCoins")) click("freeCoins");
      earnReward();
      world.frames(1);
    }
    EXPECT_EQ(SV::Coins.get(), Main_Menu::kFreeShopCoins);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo"), 1);
    EXPECT_EQ(freeCoins(), "COME BACK TOMORROW / dimmed");
    rewardedReady(false);
  }
}

TEST_F(FreeAdSettingTest, DimmingKeepsTheColoursTheSceneGaveTheButton) {
  const engine::Color purple{0.5f, 0.3f, 0.8f, 1}, gold{1, 0.78f, 0.1f, 1}, dark{0.1f, 0.1f, 0.12f, 1};
  SetUpScenes(R"(
  {"name": "TintCanvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "tinted", "components": [{"type": "Button", "id": "tintButton"},
      {"type": "Image", "id": "tintImage", "fields": {"color": [0.5, 0.3, 0.8, 1]}},
      {"type": "FreeAdSetting", "fields": {"currentType": "ColorBuy", "button": {"ref": "tintButton"},
        "text": {"ref": "tintCaption"}, "image": {"ref": "tintImage"}, "adText": {"ref": "tintMark"}}}],
     "children": [
      {"name": "tintCaption", "components": [{"type": "Text", "id": "tintCaption", "fields": {"color": [0.1, 0.1, 0.12, 1]}}]},
      {"name": "tintMark", "components": [{"type": "Text", "id": "tintMark", "fields": {"color": [1, 0.78, 0.1, 1]}}]}]}]})");
  auto colourOf = [&](const char* name) -> engine::Color {
    engine::GameObject* g = obj(name);
    if (auto* image = g->GetComponent<engine::Image>()) return image->color;
    return g->GetComponent<engine::Text>()->color;
  };
  auto expectColour = [&](const char* name, engine::Color want, float alpha) {
    const engine::Color got = colourOf(name);
    EXPECT_FLOAT_EQ(got.r, want.r) << name;
    EXPECT_FLOAT_EQ(got.g, want.g) << name;
    EXPECT_FLOAT_EQ(got.b, want.b) << name;
    EXPECT_FLOAT_EQ(got.a, alpha) << name;
  };
  openShop();
  for (int cycle = 0; cycle < 2; ++cycle) {
    SCOPED_TRACE(cycle);
    ASSERT_FALSE(pressable("tinted"));
    for (auto [name, colour] : {std::pair{"tinted", purple}, {"tintCaption", dark}, {"tintMark", gold}})
      expectColour(name, colour, 0.588f);
    rewardedReady();
    world.frames(1);
    ASSERT_TRUE(pressable("tinted"));
    for (auto [name, colour] : {std::pair{"tinted", purple}, {"tintCaption", dark}, {"tintMark", gold}})
      expectColour(name, colour, 1.0f);
    rewardedReady(false);
    world.frames(1);
  }
}
