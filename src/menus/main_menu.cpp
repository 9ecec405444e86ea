/*
 * Runs the menu scene, with most of its state kept in Static_Variables and mirrored in panels and
 * labels. Awake restores the stored car and opens the right panel, after which button presses
 * arrive through MenuDesign or through the bindings at the end, and the back key arrives through
 * Update. Stepping to another car changes SV::carIndex, rebuilds the clone and then refreshes the
 * price and lock display, in that order, because the prices are read from the clone. Rewarded
 * purchases take two steps: BuyWithRewarded requests the advert and OnRewardedVideoClosed pays
 * when its callback arrives. Adverts, analytics, the paint manager and the calendar may each be
 * absent, so their pointers are tested before use.
 */
#include "menus/main_menu.h"

#include <utility>

#include "ads/ad_manager.h"
#include "analytics/firebase_setup.h"
#include "cameras/camera_swipe.h"
#include "menus/car_cuztomization_manager.h"
#include "menus/daily_reward_manager.h"
#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/services/log.h"
#include "state/scene_refs.h"
#include "vehicle/car_color.h"
#include "vehicle/classic_car.h"

using engine::GameObject;
using engine::Ref;
using scene_refs::isShown;
using scene_refs::setText;
using scene_refs::show;
using SV = Static_Variables;

namespace {

engine::Ref<Main_Menu> instance;

// For labels that the scene links as whole objects. A missing object, or one without a Text
// component, is passed over silently.
void setObjectText(const Ref<GameObject>& object, const std::string& text) {
  if (GameObject* g = object.get())
    if (auto* t = g->GetComponent<engine::Text>()) t->text = text;
}

// A menu opened without the advertising object (a scene started on its own) runs without adverts.
AdManager* adverts() {
  return AdManager::Instance();
}

FirebaseSetup* analytics() {
  return FirebaseSetup::Instance();
}

// A full-screen advert lies over the menu and takes the back key itself.
bool fullScreenAdvertShown() {
  const AdManager* ads = adverts();
  return ads && ads->IsFullScreenAdShowing();
}

// "car_3": the car on show as analytics names it.
std::string carOption() {
  return SV::carName + std::to_string(SV::carIndex);
}

// Alpha of the Play caption and icon while the car on show is locked.
constexpr float kLockedAlpha = 0.588f;
// The car controller's own default price, for a garage with no car on show.
constexpr int kUnknownCarPrice = 1;

}  // namespace

Main_Menu* Main_Menu::Instance() {
  if (!instance) instance = engine::FindObjectOfType<Main_Menu>(true);
  return instance.get();
}

// ---- creation and frame tick ----

void Main_Menu::Awake() {
  engine::Time::setTimeScale(1);
  engine::Application::setTargetFrameRate(60);
  // A positive Level_number set in the scene overwrites the player's level; the default 0 leaves
  // it alone.
  if (Level_number > 0) SV::level = Level_number;
  // iCarIndex holds the last unlocked car chosen, while carIndex follows the car on show and may
  // point at a locked one.
  SV::carIndex = SV::iCarIndex.get();
  // An empty Car_Array fails this test for every index, so carIndex becomes 0 and ClonePlayerCar
  // then reports the missing template.
  if (SV::carIndex < 0 || SV::carIndex >= static_cast<int>(Car_Array.size())) {
    engine::Log::error("Main_Menu: the stored car " + std::to_string(SV::carIndex) +
                       " is not one of the garage's cars; car 0 is shown");
    SV::carIndex = 0;
  }
  ClonePlayerCar();
  // The lock need not be read here: CurrentCarIndex stores a car in iCarIndex only when it is
  // unlocked, and the fallback, car 0, counts as unlocked.
  Locked_Condition(false);
  // An AudioSource on the menu's own object takes precedence over the one linked in the scene.
  if (auto* own = GetComponent<engine::AudioSource>()) ads = own;
  DefaultSetting();
  SV::ResetValue();
}

void Main_Menu::Start() {
  UpdateCoinsInUI();
  if (AdManager* m = adverts()) m->ShowBanner();
}

void Main_Menu::Update() {
  // Without the advert test, one press would also act on the panel underneath the advert.
  if (engine::Input::GetKeyDown("escape") && !fullScreenAdvertShown()) OnBackPressClick();
}

void Main_Menu::ClickSound() {
  if (engine::AudioSource* a = ads.get()) a->PlayOneShot(click);
}

// ---- the shell ----

void Main_Menu::DefaultSetting() {
  // Applies the stored choice without changing it. A value other than 0 or 1 leaves the volume,
  // picture and caption as they are.
  const int sound = SV::soundValue.get();
  if (sound == 1) {
    engine::AudioListener::setVolume(1);
    if (Sound_Btn && !Sound_Spr.empty()) Sound_Btn->sprite = Sound_Spr[0];
    setText(soundText, "SOUND ON");
  } else if (sound == 0) {
    engine::AudioListener::setVolume(0);
    if (Sound_Btn && Sound_Spr.size() > 1) Sound_Btn->sprite = Sound_Spr[1];
    setText(soundText, "SOUND OFF");
  }
  // A one-time request to open on level selection instead of home. It is cleared here, or the next
  // menu load would skip home as well.
  if (SV::Is_Next) {
    show(Level_Selection, true);
    show(Menu, false);
    SV::Is_Next = false;
  }
}

// Flips the stored value and applies the opposite state, so the branch for 1 silences the game and
// the branch for 0 restores the sound.
void Main_Menu::SoundCheck() {
  const int sound = SV::soundValue.get();
  if (sound == 1) {
    engine::AudioListener::setVolume(0);
    if (Sound_Btn && Sound_Spr.size() > 1) Sound_Btn->sprite = Sound_Spr[1];
    setText(soundText, "SOUND OFF");
    SV::soundValue = 0;
  } else if (sound == 0) {
    engine::AudioListener::setVolume(1);
    if (Sound_Btn && !Sound_Spr.empty()) Sound_Btn->sprite = Sound_Spr[0];
    setText(soundText, "SOUND ON");
    SV::soundValue = 1;
  }
  // Played after the volume change, so switching the sound on is confirmed by an audible click and
  // switching it off is silent.
  ClickSound();
}

// Names are compared exactly and an unknown one does nothing, so renaming a button object in the
// scene cuts it off from its action.
void Main_Menu::MenuDesign(GameObject* obj_name) {
  if (!obj_name) return;
  const std::string& name = obj_name->name();
  if (name == "play") {
    ClickSound();
    show(Level_Selection, true);
    show(Menu, false);
  } else if (name == "privacyPolicy") {
    ClickSound();
    engine::Application::OpenURL(privacyPolicyUrl);
  } else if (name == "yes") {
    // Two panels share the name "yes". The popup is tested first, so while it is open the answer
    // leads to the shop and cannot quit the game.
    if (isShown(popupPanel)) {
      show(popupPanel, false);
      show(Shop, true);
      ClickSound();
    } else if (isShown(Quit_Panel)) {
      ClickSound();
      engine::Application::Quit();
    }
  } else if (name == "sound") {
    SoundCheck();
  } else if (name == "back") {
    OnBackPressClick();
  } else if (name == "moreGames") {
    ClickSound();
    engine::Application::OpenURL(str_MoreGames);
  } else if (name == "rateUs") {
    ClickSound();
    engine::Application::OpenURL(str_RateUs);
  } else if (name == "nextCar") {
    NextCar();
  } else if (name == "previousCar") {
    PreviousCar();
  } else if (name == "dailyReward") {
    ShowDailyRewardPanel();
  } else if (name == "shop") {
    // The shop opens over the panel beneath, which stays shown. OnBackPressClick depends on that
    // to tell a shop over home from a shop over the garage.
    show(Shop, true);
    if (FirebaseSetup* fb = analytics()) {
      fb->CoinIconClickEvent(SV::GetTimeStamp());
      fb->ShopPopupAppearEvent(SV::GetTimeStamp());
    }
  } else if (name == "upgrade") {
    show(Menu, false);
    show(Upgrade, true);
    if (FirebaseSetup* fb = analytics()) {
      fb->GarageClickEvent(SV::GetTimeStamp());
      fb->GarageScreenAppearEvent(SV::GetTimeStamp(), SV::OwnedCarCount.get(), SV::NotOwnedCarCount.get());
    }
  }
}

// Undoes one step per press, and the first matching case wins, so the order of the tests is the
// order of closing. With home, shop and popup all shown, the first press closes the shop, the
// second the popup, and the third opens the quit question.
void Main_Menu::OnBackPressClick() {
  ClickSound();
  AdManager* m = adverts();
  const bool menu = isShown(Menu), shop = isShown(Shop), quit = isShown(Quit_Panel);
  const bool upgrade = isShown(Upgrade);
  if (menu && shop) {
    show(Shop, false);
    if (FirebaseSetup* fb = analytics()) fb->ShopPopupCloseEvent(SV::GetTimeStamp());
    return;
  }
  if (isShown(popupPanel) && (menu || upgrade)) {
    show(popupPanel, false);
    return;
  }
  // The quit question swaps the banner for the MRec one. The next case swaps them back, so a
  // change to one needs its mirror in the other.
  if (menu && !quit) {
    show(Quit_Panel, true);
    if (m) {
      m->HideBanner();
      m->ShowMRecBanner();
    }
    return;
  }
  if (menu && quit) {
    if (m) {
      m->HideMRecBanner();
      m->ShowBanner();
    }
    show(Quit_Panel, false);
    return;
  }
  const bool levels = isShown(Level_Selection);
  // Home returns only when level selection is not showing underneath; otherwise both panels would
  // be visible together.
  if (isShown(Daily_Reward)) {
    HideDailyPanel();
    if (!levels) show(Menu, true);
    return;
  }
  if (levels) {
    show(Level_Selection, false);
    // Must come before the plain garage case, which would leave the garage while the shop is still
    // open over it.
    show(Menu, true);
  } else if (upgrade && shop) {
    show(Shop, false);
  } else if (upgrade) {
    show(Upgrade, false);
    show(Menu, true);
    if (CarCuztomizationManager* paint = CarCuztomizationManager::Instance()) paint->OnCancelBuyClick();
    if (FirebaseSetup* fb = analytics())
      fb->GarageExitEvent(SV::GetTimeStamp(), SV::OwnedCarCount.get(), SV::NotOwnedCarCount.get());
  }
}

// The label holds a copy of the balance, so a change to SV::Coins shows only after a call here.
void Main_Menu::UpdateCoinsInUI() {
  setText(TxtCoinsMainMenu, std::to_string(SV::Coins.get()));
}

// The popup's "yes" button opens the shop whatever the text says, so the wording passed in should
// fit that answer.
void Main_Menu::ShowPopupPanel(const std::string& title, const std::string& description) {
  show(popupPanel, true);
  setObjectText(titleText, title);
  setObjectText(descriptionText, description);
}

void Main_Menu::CurrentLevel(int _level) {
  // Recorded before the lock test, so a refused choice still changes Level_Selected. With level 5
  // reached, choosing 7 leaves Level_Selected at 7 and levelno as it was.
  SV::Level_Selected = _level;
  if (SV::level.get() < SV::Level_Selected) return;
  SV::levelno = SV::Level_Selected;
  ClickSound();
  show(Level_Selection, false);
  show(Loading, true);
  if (AdManager* m = adverts()) m->HideBanner();
  if (FirebaseSetup* fb = analytics())
    fb->LevelStartEvent(std::to_string(SV::levelno.get()), SV::GetTimeStamp());
}

// ---- the car on show ----

void Main_Menu::ClonePlayerCar() {
  if (GameObject* old = currentCar.get()) engine::Destroy(old);
  // Both references are cleared before the checks below, so an early return leaves no stale car
  // behind and the price methods fall back to kUnknownCarPrice.
  currentCar.reset();
  classicCar.reset();
  const int n = SV::carIndex;
  // GiveCarOnDailyReward passes its index on unchecked, so the range is tested here; an empty slot
  // is treated like a bad index.
  if (n < 0 || n >= static_cast<int>(Car_Array.size()) || !Car_Array[static_cast<size_t>(n)]) {
    engine::Log::error("Main_Menu: car " + std::to_string(n) + " has no template; no car is shown");
    return;
  }
  GameObject* car = engine::Instantiate(Car_Array[static_cast<size_t>(n)]);
  if (!car) return;  // its template could not be built; Instantiate said why
  currentCar = car;
  car->transform().setLocalPosition(_carposition);
  if (GameObject* parent = carParent.get()) car->transform().SetParent(&parent->transform(), false);
  // Null when the template has no Classic_Car on its root; both prices then read 1.
  classicCar = car->GetComponent<Classic_Car>();
  // The camera has to be given the new clone, since the car it was given before is being
  // destroyed.
  if (CameraSwipe* camera = CameraSwipe::Instance()) camera->GetTarget(car);
  // The new car's paint became current as it was enabled; the old car goes at the end of the frame without
  // taking that away.
  if (CarCuztomizationManager* paint = CarCuztomizationManager::Instance()) paint->UpdateLocks();
}

// Changes only how the menu looks and responds. The lock itself lives in SV::CarLocked, which
// callers set or read beforehand.
void Main_Menu::Locked_Condition(bool isLocked) {
  if (GameObject* play = Play.get())
    if (auto* b = play->GetComponent<engine::Button>()) b->interactable = !isLocked;
  // The tint is white with a varying alpha, so it replaces whatever colour the scene gave the
  // caption and icon.
  const engine::Color tint{1, 1, 1, isLocked ? kLockedAlpha : 1.0f};
  if (GameObject* t = playText.get())
    if (auto* label = t->GetComponent<engine::Text>()) label->color = tint;
  if (GameObject* i = playIcon.get())
    if (auto* image = i->GetComponent<engine::Image>()) image->color = tint;
  show(Locked, isLocked);
  show(BtnUpgrade, !isLocked);
}

int Main_Menu::ShownCarPrice() const {
  if (const Classic_Car* car = classicCar.get()) return car->CarPrice;
  return kUnknownCarPrice;
}

int Main_Menu::ShownCarRewardedPrice() const {
  if (const Classic_Car* car = classicCar.get()) return car->CarRewardedPrice;
  return kUnknownCarPrice;
}

// Brings the display in line with the car on show. Car 0 counts as unlocked whatever its lock
// value, which gives Awake a usable fallback.
void Main_Menu::CurrentCarIndex() {
  if (SV::CarLocked.get() != 0 && SV::carIndex != 0) {
    setText(TxtCarBuyPrice, "BUY : " + std::to_string(ShownCarPrice()));
    // Shows the adverts still to watch: a price of 5 with 2 watched reads "WATCH : 3".
    setText(TxtCarBuyRewardedNumber,
            "WATCH : " + std::to_string(ShownCarRewardedPrice() - SV::CarRewardedWatchedNo.get()));
    Locked_Condition(true);
  } else {
    Locked_Condition(false);
    // Only an unlocked car becomes the stored choice, so browsing past a locked one does not
    // change what the next menu load shows.
    SV::iCarIndex = SV::carIndex;
  }
}

void Main_Menu::ShowCarStep(int direction) {
  const int count = static_cast<int>(Car_Array.size());
  // The count is the divisor below, so an empty garage has to stop here.
  if (count == 0) return;
  // Adding count again keeps the result from going negative, as C++ remainders take the sign of
  // the dividend. With 4 cars, stepping back from 0 gives (-1 + 4) % 4 = 3, and stepping on from 3
  // gives 0.
  SV::carIndex = ((SV::carIndex + direction) % count + count) % count;
  ClonePlayerCar();
  CurrentCarIndex();
  if (FirebaseSetup* fb = analytics()) fb->CarSelectClickEvent(carOption());
}

void Main_Menu::NextCar() {
  ShowCarStep(+1);
}

void Main_Menu::PreviousCar() {
  ShowCarStep(-1);
}

void Main_Menu::BuyCarWithCoins() {
  const int price = ShownCarPrice();
  // A balance equal to the price is enough and leaves 0 coins.
  if (SV::Coins.get() < price) {
    ShowPopupPanel(notEnoughCoinsTitle, notEnoughCoinsText);
    return;
  }
  Static_Variables::SaveBatch paid;  // the coins and the car, or neither
  SV::AddCoins(-int64_t{price});
  SV::CarLocked = 0;
  // With the lock cleared, this enables Play and also stores the car as the player's choice,
  // within the same batch.
  CurrentCarIndex();
  UpdateCoinsInUI();
  SV::OwnedCarCount = SV::OwnedCarCount.get() + 1;
  SV::NotOwnedCarCount = SV::NotOwnedCarCount.get() - 1;
  paid.end();
  if (FirebaseSetup* fb = analytics())
    fb->GarageNewCarByCoinsClickEvent(carOption(), price, SV::currency[0], SV::GetTimeStamp());
}

// ---- rewarded adverts ----

void Main_Menu::BuyWithRewarded(enumRewardType RewardType) {
  // The advert closes later, when this menu may already be gone. The callback therefore holds a
  // Ref and tests it instead of keeping a bare this pointer.
  Ref<Main_Menu> self(this);
  AdManager::AdClosed paid = [self, RewardType] {
    if (Main_Menu* menu = self.get()) menu->OnRewardedVideoClosed(RewardType);
  };
  if (RewardType == enumRewardType::EarnCoinShop) {
    // The free coins are once a calendar day, however many adverts are ready.
    if (SV::LastDate.get() == SV::TodayDate()) return;
    SV::LastDate = SV::TodayDate();
  }
  AdManager* m = adverts();
  if (m && m->IsReadyRewardedVideo()) m->ShowRewardedVideo(std::move(paid));
}

void Main_Menu::BuyWithRewardedNamed(const std::string& rewardName) {
  // The result may be empty for an unknown name, and an empty optional equals none of these
  // values, so it falls through to the error, as does a reward that belongs elsewhere.
  const auto type = rewardTypeNamed(rewardName);
  if (type == enumRewardType::CarBuy || type == enumRewardType::ColorBuy ||
      type == enumRewardType::EarnCoinShop || type == enumRewardType::DailyRewardClaimDouble)
    return BuyWithRewarded(*type);
  engine::Log::error("Main_Menu: the menu pays no reward \"" + rewardName +
                     "\" (CarBuy, ColorBuy, EarnCoinShop or DailyRewardClaimDouble)");
}

// Pays for the car that SV::carIndex names when the advert closes; the request carries only the
// reward type, not the car.
void Main_Menu::OnRewardedVideoClosed(enumRewardType rewardType) {
  FirebaseSetup* fb = analytics();
  switch (rewardType) {
    case enumRewardType::CarBuy: {
      // The lock value of an owned car is 0, which also reads as "no advert watched": counting an advert for
      // it would lock a car the player already has.
      if (SV::carIndex == 0 || SV::CarLocked.get() == 0) return;
      const int needed = ShownCarRewardedPrice();
      const int watched = SV::CarRewardedWatchedNo.get();
      // Keeps the count from passing the price. With 3 needed, the first advert shows "WATCH : 2
      // AD", the second "WATCH : 1 AD", and the third unlocks the car.
      if (watched >= needed) return;
      Static_Variables::SaveBatch watchedOne;
      SV::CarRewardedWatchedNo = watched + 1;
      if (watched + 1 == needed) {
        SV::CarLocked = 0;
        CurrentCarIndex();
        UpdateCoinsInUI();
        watchedOne.end();
        if (fb) {
          fb->GarageNewCarByRewardedAdClickEvent(carOption(), SV::carIndex, SV::GetTimeStamp());
          fb->AdRewardEvent(SV::garageCarReward, SV::adFormat, SV::adSource, SV::adNetWork, SV::carIndex,
                            SV::GetTimeStamp());
        }
      } else {
        setText(TxtCarBuyRewardedNumber, "WATCH : " + std::to_string(needed - (watched + 1)) + " AD");
      }
      break;
    }
    case enumRewardType::ColorBuy: {
      CarCuztomizationManager* paint = CarCuztomizationManager::Instance();
      if (!paint) return;
      paint->BuyCurrentItem();
      const int i = CarColor::Instance ? CarColor::Instance->actualColorIndex : paint->itemID;
      // An index outside the name table is reported with an empty colour name instead of reading
      // past the end.
      const std::string colour = i >= 0 && i < static_cast<int>(SV::carColorName.size())
                                     ? SV::carColorName[static_cast<size_t>(i)]
                                     : "";
      if (fb) {
        fb->GarageCarUpgradeByRewardedAdClickEvent(carOption() + SV::carColorIndexName, colour, i,
                                                   SV::GetTimeStamp());
        fb->AdRewardEvent(SV::garageCarUpgradeReward, SV::adFormat, SV::adSource, SV::adNetWork, i,
                          SV::GetTimeStamp());
      }
      break;
    }
    case enumRewardType::EarnCoinShop:
      SV::AddCoins(kFreeShopCoins);
      UpdateCoinsInUI();
      if (fb) {
        fb->RewardedAdCoinBundleClickEvent(freeCoinsBundleId, kFreeShopCoins, SV::GetTimeStamp());
        fb->AdRewardEvent(SV::freeShopReward, SV::adFormat, SV::adSource, SV::adNetWork, kFreeShopCoins,
                          SV::GetTimeStamp());
      }
      break;
    case enumRewardType::DailyRewardClaimDouble:
      // The calendar pays this reward itself; the menu only passes on that the advert has closed.
      if (DailyRewardManager* daily = DailyRewardManager::Instance())
        daily->OnBtnGetYourDailyRewardClick(true);
      break;
    // Other reward types pay nothing here; BuyWithRewardedNamed refuses them before an advert is
    // requested.
    default:
      break;
  }
}

// Unlocks the car and also makes it the one on show and the stored choice. The index is set first
// because ClonePlayerCar builds from it, and the clone must exist before the display is refreshed.
void Main_Menu::GiveCarOnDailyReward(int CarIndex) {
  SV::carIndex = CarIndex;
  SV::CarLocked = 0;
  ClonePlayerCar();
  CurrentCarIndex();
}

// Ties each member to a text name. The strings are separate from the C++ identifiers, so renaming
// a member leaves its registered name unchanged.
BARRICADE_COMPONENT(Main_Menu) {
  t.field("Level_number", &Main_Menu::Level_number);
  t.field("Sound_Btn", &Main_Menu::Sound_Btn);
  t.field("soundText", &Main_Menu::soundText);
  t.field("Sound_Spr", &Main_Menu::Sound_Spr);
  t.field("Menu", &Main_Menu::Menu);
  t.field("Quit_Panel", &Main_Menu::Quit_Panel);
  t.field("popupPanel", &Main_Menu::popupPanel);
  t.field("titleText", &Main_Menu::titleText);
  t.field("descriptionText", &Main_Menu::descriptionText);
  t.field("Level_Selection", &Main_Menu::Level_Selection);
  t.field("Loading", &Main_Menu::Loading);
  t.field("Daily_Reward", &Main_Menu::Daily_Reward);
  t.field("Shop", &Main_Menu::Shop);
  t.field("Upgrade", &Main_Menu::Upgrade);
  t.field("ads", &Main_Menu::ads);
  t.field("click", &Main_Menu::click);
  t.field("str_MoreGames", &Main_Menu::str_MoreGames);
  t.field("str_RateUs", &Main_Menu::str_RateUs);
  t.field("TxtCoinsMainMenu", &Main_Menu::TxtCoinsMainMenu);
  t.field("_carposition", &Main_Menu::_carposition);
  t.field("carParent", &Main_Menu::carParent);
  t.field("Car_Array", &Main_Menu::Car_Array);
  t.field("currentCar", &Main_Menu::currentCar);
  t.field("classicCar", &Main_Menu::classicCar);
  t.field("Play", &Main_Menu::Play);
  t.field("playText", &Main_Menu::playText);
  t.field("playIcon", &Main_Menu::playIcon);
  t.field("Locked", &Main_Menu::Locked);
  t.field("BtnUpgrade", &Main_Menu::BtnUpgrade);
  t.field("TxtCarBuyPrice", &Main_Menu::TxtCarBuyPrice);
  t.field("TxtCarBuyRewardedNumber", &Main_Menu::TxtCarBuyRewardedNumber);
  t.field("ImgDay5Car", &Main_Menu::ImgDay5Car);
  t.field("ImgDay5Coins", &Main_Menu::ImgDay5Coins);
  t.field("RewardedAdDailyReward2XBtn", &Main_Menu::RewardedAdDailyReward2XBtn);
  t.method("MenuDesign", &Main_Menu::MenuDesign);
  t.method("OnBackPressClick", &Main_Menu::OnBackPressClick);
  t.method("SoundCheck", &Main_Menu::SoundCheck);
  t.method("BuyCarWithCoins", &Main_Menu::BuyCarWithCoins);
  // The registered name leads to the overload that takes a string, since a binding names its
  // reward as text.
  t.method("BuyWithRewarded", &Main_Menu::BuyWithRewardedNamed);
  t.method("CurrentLevel", &Main_Menu::CurrentLevel);
}
