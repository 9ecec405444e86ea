#pragma once
// The controller of the menu scene. Every panel of the menu (home, level selection, garage, coin shop,
// message popup, quit question, daily reward calendar, loading cover) lives in the one scene; this shows and
// hides them, dispatches every menu button by its object name, runs the back key, the sound toggle and the
// coin counter, starts levels, and owns the car on show with everything that buys or unlocks cars and pays
// the menu's rewarded adverts.
#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/content/assets.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"

class Classic_Car;

class Main_Menu : public engine::Component {
 public:
  // The menu of the loaded scene, looked up on first use and again once the cached one is gone; null when
  // the scene has none.
  static Main_Menu* Instance();

  // The privacy-policy page the "privacyPolicy" button opens.
  static inline std::string privacyPolicyUrl = "https://barricade-game.example/privacy";
  // Coins paid by the coin shop's free-coins advert, and the bundle it is reported as.
  static constexpr int kFreeShopCoins = 100;
  static inline const std::string freeCoinsBundleId = "free_coins_100";
  static inline const std::string notEnoughCoinsTitle = "ERROR";
  static inline const std::string notEnoughCoinsText =
      "Sorry, you don't have enough coins for this item. Would you like to visit store?";

  // ---- the menu shell ----
  int Level_number = 0;
  engine::Ref<engine::Image> Sound_Btn;
  engine::Ref<engine::Text> soundText;
  std::vector<engine::SpriteRef> Sound_Spr;  // [0] sound on, [1] sound off
  engine::Ref<engine::GameObject> Menu;
  engine::Ref<engine::GameObject> Quit_Panel;
  engine::Ref<engine::GameObject> popupPanel;
  engine::Ref<engine::GameObject> titleText;
  engine::Ref<engine::GameObject> descriptionText;
  engine::Ref<engine::GameObject> Level_Selection;
  engine::Ref<engine::GameObject> Loading;
  engine::Ref<engine::GameObject> Daily_Reward;
  engine::Ref<engine::GameObject> Shop;
  engine::Ref<engine::GameObject> Upgrade;
  engine::Ref<engine::AudioSource> ads;
  engine::AudioClipRef click;
  std::string str_MoreGames = "https://barricade-game.example/games";
  std::string str_RateUs = "https://barricade-game.example/rate";
  engine::Ref<engine::Text> TxtCoinsMainMenu;

  // ---- the car on show and its purchase ----
  engine::Vector3 _carposition{0, 0.2f, 0};
  engine::Ref<engine::GameObject> carParent;
  std::vector<engine::Prefab> Car_Array;
  engine::Ref<engine::GameObject> currentCar;
  engine::Ref<Classic_Car> classicCar;
  engine::Ref<engine::GameObject> Play;
  engine::Ref<engine::GameObject> playText;
  engine::Ref<engine::GameObject> playIcon;
  engine::Ref<engine::GameObject> Locked;
  engine::Ref<engine::GameObject> BtnUpgrade;
  engine::Ref<engine::Text> TxtCarBuyPrice;
  engine::Ref<engine::Text> TxtCarBuyRewardedNumber;

  // ---- the daily reward calendar's pictures ----
  engine::Ref<engine::GameObject> ImgDay5Car;
  engine::Ref<engine::GameObject> ImgDay5Coins;
  engine::Ref<engine::GameObject> RewardedAdDailyReward2XBtn;

  void Awake() override;
  void Start() override;
  void Update() override;

  // Every menu button calls this with its own object; the object's name selects the action.
  void MenuDesign(engine::GameObject* obj_name);
  void OnBackPressClick();
  void SoundCheck();
  void DefaultSetting();
  void UpdateCoinsInUI();
  void ShowPopupPanel(const std::string& title, const std::string& description);
  // Starts level `_level` when it is unlocked.
  void CurrentLevel(int _level);

  void ClonePlayerCar();
  void Locked_Condition(bool isLocked);
  void CurrentCarIndex();
  void NextCar();
  void PreviousCar();
  void BuyCarWithCoins();
  // Asks for a rewarded advert and pays `RewardType` once it has been watched to the end.
  void BuyWithRewarded(enumRewardType RewardType);
  // The same, for a button binding that names the reward ("CarBuy", "ColorBuy", "EarnCoinShop",
  // "DailyRewardClaimDouble").
  void BuyWithRewardedNamed(const std::string& rewardName);
  void OnRewardedVideoClosed(enumRewardType rewardType);
  void GiveCarOnDailyReward(int CarIndex);

  // The daily reward calendar's panel.
  void ShowDailyRewardPanel();
  void HideDailyPanel();

  // The price fields of the car on show's controller (the controller's default, 1, with no car shown).
  int ShownCarPrice() const;
  int ShownCarRewardedPrice() const;

 private:
  void ClickSound();
  void ShowCarStep(int direction);
};
