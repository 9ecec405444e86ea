#include "menus/free_ad_setting.h"

#include "platform/content/reflect.h"

void FreeAdSetting::Update() {}
void FreeAdSetting::EnableUI() {}
void FreeAdSetting::DisableUI(bool) {}
bool FreeAdSetting::TodayDate() {
  return false;
}

BARRICADE_COMPONENT(FreeAdSetting) {
  t.field("currentType", &FreeAdSetting::currentType,
          {"CarBuy", "ColorBuy", "EarnCoinShop", "DoubleCoins", "Revive", "SkipLevel", "DailyRewardClaimDouble"});
  t.field("button", &FreeAdSetting::button);
  t.field("text", &FreeAdSetting::text);
  t.field("image", &FreeAdSetting::image);
  t.field("adText", &FreeAdSetting::adText);
  t.field("adReady", &FreeAdSetting::adReady);
}
