#include "menus/daily_reward_manager.h"

#include "platform/content/reflect.h"

namespace {
engine::Ref<DailyRewardManager> instance;
}

DailyRewardManager* DailyRewardManager::Instance() {
  if (!instance) instance = engine::FindObjectOfType<DailyRewardManager>(true);
  return instance.get();
}

void DailyRewardManager::Start() {}
void DailyRewardManager::Update() {}
void DailyRewardManager::OnBtnGetYourDailyRewardClick(bool) {}
void DailyRewardManager::ResetDailyRewardtoStart() {}
int DailyRewardManager::CheckIfAnyUnlockedCarAvailable() {
  return -1;
}
void DailyRewardManager::ButtonActiveDeactive(engine::GameObject*, bool) {}
std::string DailyRewardManager::Format(const DateTimeInfo&) {
  return {};
}
std::optional<DateTimeInfo> DailyRewardManager::Parse(const std::string&) {
  return std::nullopt;
}

BARRICADE_COMPONENT(DailyRewardManager) {
  t.field("m_DailyRewardPlayerPrefName", &DailyRewardManager::m_DailyRewardPlayerPrefName);
  t.field("g_DailyRewardDateTime", &DailyRewardManager::g_DailyRewardDateTime);
  t.field("m_CanGetDailyReaward", &DailyRewardManager::m_CanGetDailyReaward);
  t.field("m_DailyRewardDialog", &DailyRewardManager::m_DailyRewardDialog);
  t.field("m_ClaimBtns", &DailyRewardManager::m_ClaimBtns);
  t.field("Isinitialized", &DailyRewardManager::Isinitialized);
  t.field("isShownOnce", &DailyRewardManager::isShownOnce);
  t.field("timerforOneSec", &DailyRewardManager::timerforOneSec);
  t.method("OnBtnGetYourDailyRewardClick", &DailyRewardManager::OnBtnGetYourDailyRewardClick);
}
