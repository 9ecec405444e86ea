#include "menus/free_ad_setting.h"

#include "ads/ad_manager.h"
#include "menus/daily_reward_manager.h"
#include "platform/content/reflect.h"
#include "platform/services/log.h"

using SV = Static_Variables;

namespace {

constexpr float kDimmedAlpha = 0.588f;

const std::string kFree = "FREE";
const std::string kComeBackTomorrow = "COME BACK TOMORROW";
const std::string kAdNotLoaded = "AD NOT LOADED CHECK INTERNET CONNECTION";

// A scene without the advertising object has no advert to offer.
bool rewardedReady() {
  AdManager* m = AdManager::Instance();
  return m && m->IsReadyRewardedVideo();
}

// A scene without the calendar allows no claim.
bool dailyClaimAllowed() {
  DailyRewardManager* daily = DailyRewardManager::Instance();
  return daily && daily->m_CanGetDailyReaward;
}

// `alpha` 1 gives back the colour the graphic had when first tinted; a dimmed graphic keeps its hue.
void tint(engine::Graphic* graphic, std::optional<engine::Color>& found, float alpha) {
  if (!graphic) return;
  if (!found) found = graphic->color;
  graphic->color = engine::Color{found->r, found->g, found->b, found->a * alpha};
}

}  // namespace

void FreeAdSetting::Update() {
  engine::Button* b = button.get();
  if (!b) {
    if (!reportedNoButton_)
      engine::Log::error("FreeAdSetting on " + gameObject()->path() + ": no button to manage");
    reportedNoButton_ = true;
    return;
  }
  if (!adReady) {
    // Waiting for an advert; a button made pressable by someone else meanwhile is theirs.
    if (b->interactable || !rewardedReady()) return;
    switch (currentType) {
      case enumRewardType::EarnCoinShop:
        if (TodayDate()) {
          EnableUI();
          setCaption(kFree);
        } else {
          DisableUI(true);
          setCaption(kComeBackTomorrow);
        }
        break;
      case enumRewardType::DailyRewardClaimDouble:
        if (dailyClaimAllowed())
          EnableUI();
        else
          DisableUI(true);
        break;
      default:
        EnableUI();
        break;
    }
    return;
  }
  // Offered, or blocked (not pressable) until someone else makes the button pressable again.
  if (!b->interactable) return;
  if (currentType == enumRewardType::EarnCoinShop && !TodayDate()) {
    // Taken today: the free coins come back tomorrow, whether or not an advert is loaded.
    DisableUI(true);
    setCaption(kComeBackTomorrow);
    return;
  }
  if (rewardedReady()) return;
  DisableUI(false);
  if (currentType == enumRewardType::EarnCoinShop) setCaption(kAdNotLoaded);
}

void FreeAdSetting::EnableUI() {
  if (engine::Button* b = button.get()) b->interactable = true;
  setAlpha(1.0f);
  adReady = true;
}

void FreeAdSetting::DisableUI(bool disable) {
  if (engine::Button* b = button.get()) b->interactable = false;
  setAlpha(kDimmedAlpha);
  adReady = disable;
}

bool FreeAdSetting::TodayDate() {
  return SV::LastDate.get() != SV::TodayDate();
}

void FreeAdSetting::setAlpha(float alpha) {
  tint(text.get(), foundText_, alpha);
  tint(image.get(), foundImage_, alpha);
  tint(adText.get(), foundAdText_, alpha);
}

void FreeAdSetting::setCaption(const std::string& caption) {
  if (engine::Text* t = text.get()) t->text = caption;
}

BARRICADE_COMPONENT(FreeAdSetting) {
  t.field("currentType", &FreeAdSetting::currentType, rewardTypeNames());
  t.field("button", &FreeAdSetting::button);
  t.field("text", &FreeAdSetting::text);
  t.field("image", &FreeAdSetting::image);
  t.field("adText", &FreeAdSetting::adText);
  t.field("adReady", &FreeAdSetting::adReady);
}
