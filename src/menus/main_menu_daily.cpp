// The menu's side of the daily reward calendar: opening and closing its panel.
#include <string>

#include "analytics/firebase_setup.h"
#include "menus/daily_reward_manager.h"
#include "menus/main_menu.h"
#include "platform/services/log.h"
#include "platform/ui/ui.h"

namespace {

void show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (engine::GameObject* g = object.get()) g->SetActive(visible);
}

}  // namespace

void Main_Menu::ShowDailyRewardPanel() {
  DailyRewardManager* daily = DailyRewardManager::Instance();
  if (!daily) {
    engine::Log::error("Main_Menu: the menu has no daily reward calendar to open");
    return;
  }
  const int claimed = daily->g_LastRewardDateTime.m_ConsectiveDays;
  // The claimed count at which the day-5 gift is today's claim (one allowed now) or already taken.
  const int lastDay = daily->m_CanGetDailyReaward ? 4 : 5;
  if (claimed > lastDay) {
    // A full streak whose next claim is due starts over instead of opening.
    daily->ResetDailyRewardtoStart();
    return;
  }
  show(Menu, false);
  show(Daily_Reward, true);
  const bool carGift = daily->CheckIfAnyUnlockedCarAvailable() >= 0;
  show(ImgDay5Car, carGift);
  show(ImgDay5Coins, !carGift);
  std::string label;
  if (claimed == lastDay) {
    show(RewardedAdDailyReward2XBtn, false);
    label = "GET YOUR CAR";
  } else {
    label = "COME BACK IN " + std::to_string(lastDay - claimed) + " DAYS";
  }
  if (engine::GameObject* picture = ImgDay5Car.get())
    if (auto* text = picture->GetComponentInChildren<engine::Text>(true)) text->text = label;
}

void Main_Menu::HideDailyPanel() {
  show(Daily_Reward, false);
  if (FirebaseSetup* fb = FirebaseSetup::Instance())
    fb->DailyCheckInPopupCloseClickEvent(Static_Variables::GetTimeStamp());
}
