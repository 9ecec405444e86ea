#pragma once
// Everything that outlives a scene: persisted settings and progress, per-level flags, in-memory choices,
// shared constants and the rewarded-advert identifiers.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/clock.h"

// What a rewarded advert pays for.
enum class enumRewardType {
  CarBuy = 0,
  ColorBuy = 1,
  EarnCoinShop = 2,
  DoubleCoins = 3,
  Revive = 4,
  SkipLevel = 5,
  DailyRewardClaimDouble = 6,
};

// The reward types by name, in the order of their numbers: content and button bindings name them.
inline const std::vector<std::string>& rewardTypeNames() {
  static const std::vector<std::string> names = {
      "CarBuy", "ColorBuy", "EarnCoinShop", "DoubleCoins", "Revive", "SkipLevel", "DailyRewardClaimDouble"};
  return names;
}
// The reward type called `name`, if there is one.
inline std::optional<enumRewardType> rewardTypeNamed(const std::string& name) {
  const auto& names = rewardTypeNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return static_cast<enumRewardType>(i);
  return std::nullopt;
}

// A persisted value: one key (fixed, or built from the current choices), one type, one default, one save
// rule. Every read goes to the settings store, so a write is visible to the next read at once, saved or not.
template <class T>
class StoredValue {
 public:
  using KeyFn = std::string (*)();
  using DefaultFn = T (*)();

  StoredValue(KeyFn key, T fallback, bool saveOnWrite) : key_(key), fallback_(fallback), save_(saveOnWrite) {}
  StoredValue(KeyFn key, DefaultFn fallback, bool saveOnWrite)
      : key_(key), fallbackFn_(fallback), save_(saveOnWrite) {}

  T get() const;
  void set(const T& value) const;
  operator T() const { return get(); }
  StoredValue& operator=(const T& value) {
    set(value);
    return *this;
  }
  std::string key() const { return key_(); }
  T defaultValue() const { return fallbackFn_ ? fallbackFn_() : fallback_; }

 private:
  KeyFn key_;
  T fallback_{};
  DefaultFn fallbackFn_ = nullptr;
  bool save_;
};

class Static_Variables {
 public:
  // ---- keys ----
  static inline const std::string str_Coins = "coins";
  static inline const std::string str_Level = "LevelsUnlocked";
  static inline const std::string str_levelNo = "Current_Level";
  static inline const std::string str_Sound = "Sound_onoff";
  static inline const std::string str_vibration = "Vibration_on";
  static inline const std::string str_ControlType = "ControlChange";
  static inline const std::string str_DrivePosition = "drivePosition";
  static inline const std::string str_CarIndex = "CarIndex";
  static inline const std::string str_distance = "distance";
  static inline const std::string str_rotationXAxis = "rotationXAxis";
  static inline const std::string str_rotationYAxis = "rotationYAxis";
  static inline const std::string str_CarLocked = "CarLocked";
  // The watched-advert counter shares the lock flag's key: one stored value read with two defaults.
  static inline const std::string str_CarRewardedWatchedNo = "CarLocked";
  static inline const std::string ownedCarCount = "ownedCarCount";
  static inline const std::string notOwnedCarCount = "notOwnedCarCount";
  static inline const std::string lastDate = "LastCallDate";

  // ---- persisted values: key, default, saved at once on write ----
  static StoredValue<int> Coins;                 // "coins", 0, saved
  static StoredValue<int> level;                 // "LevelsUnlocked", 1, saved
  static StoredValue<int> levelno;               // "Current_Level", 1, saved
  static StoredValue<int> soundValue;            // "Sound_onoff", 1, saved
  static StoredValue<int> iVibration;            // "Vibration_on", 0, saved
  static StoredValue<int> iControlType;          // "ControlChange", 0, saved
  static StoredValue<int> iDrivePosition;        // "drivePosition", 0, saved
  static StoredValue<int> iCarIndex;             // "CarIndex", 0, not saved
  static StoredValue<float> iCameraDistance;     // "distance", 7.5, saved
  static StoredValue<float> iRotationXAxis;      // "rotationXAxis", 60, saved
  static StoredValue<float> iRotationYAxis;      // "rotationYAxis", 0, saved
  static StoredValue<int> OwnedCarCount;         // "ownedCarCount", 1, saved
  static StoredValue<int> NotOwnedCarCount;      // "notOwnedCarCount", 4, saved
  static StoredValue<std::string> LastDate;      // "LastCallDate", "", saved
  static StoredValue<int> CarLocked;             // "CarLocked" + carIndex, 1, saved
  static StoredValue<int> CarRewardedWatchedNo;  // "CarLocked" + carIndex, 0, saved
  static StoredValue<int> ColorID;               // "car_" + carIndex + "Color" + selectedColorIndex, 0, saved
  static StoredValue<int> ColorIndex;  // "car_" + carIndex + "_color_index_", the car paint's default, saved
  // Where ColorIndex takes its default: the current car paint's default colour (set by the car paint code).
  static inline int (*colorIndexDefault)() = nullptr;

  // ---- in-memory state, kept across scene loads for the life of the process ----
  static inline int carIndex = 0;
  static inline int selectedColorIndex = 0;
  static inline int Level_Selected = 0;
  static inline bool isFailed = false;
  static inline bool gameWin = false;
  static inline bool isexplode = false;
  static inline bool disableEnginedSound = false;
  static inline bool Is_Next = false;
  static inline std::string failedReason = "";

  // ---- shared constants ----
  static inline const std::string carName = "car_";
  static inline const std::string carColorIndexName = "_color_index_";
  static inline const std::array<std::string, 10> carColorName = {
      "white", "black", "red", "aqua_marine", "blue", "orange", "cyan", "navy_blue", "yellow", "green"};
  static inline const std::array<std::string, 1> currency = {"USD"};
  static inline const std::string adFormat = "rewarded_ads";
  static inline const std::string adSource = "max_sdk";
  static inline const std::string adNetWork = "applovin";

  // ---- rewarded-advert unit identifiers, one per placement ----
  static inline std::string garageCarReward = "3f1c9a7e5b2d8c04";         // CarBuy
  static inline std::string garageCarUpgradeReward = "a8e47d10c93b6f25";  // ColorBuy
  static inline std::string freeShopReward = "5d02b8f6e1a7c349";          // EarnCoinShop
  static inline std::string doubleCoinReward = "c7946e3a0f5b1d82";        // DoubleCoins
  static inline std::string reviveReward = "01b5f9d7a3e8c6e4";            // Revive
  static inline std::string skipLevelReward = "e2d8a64c7b09f153";         // SkipLevel
  static inline std::string dailyReward = "9b3e07c5d1f4a2e6";             // DailyRewardClaimDouble

  // ---- analytics event and parameter names ----
  static inline const std::string FirebaseEvent_coin_icon_click = "coin_icon_click";
  static inline const std::string FirebaseEvent_shop_popup_appear = "shop_popup_appear";
  static inline const std::string FirebaseEvent_shop_popup_close = "shop_popup_close";
  static inline const std::string FirebaseEvent_rewarded_ad_coin_bundle_click =
      "rewarded_ad_coin_bundle_click";
  static inline const std::string FirebaseEvent_level_start = "level_start";
  static inline const std::string FirebaseEvent_level_fail = "level_fail";
  static inline const std::string FirebaseEvent_revive_rewarded_ad_click = "revive_rewarded_ad_click";
  static inline const std::string FirebaseEvent_revive_interstitial_ad_click = "revive_interstitial_ad_click";
  static inline const std::string FirebaseEvent_level_complete = "level_complete";
  static inline const std::string FirebaseEvent_return_home_button_click = "return_home_button_click";
  static inline const std::string FirebaseEvent_replay_level_button_click = "replay_level_button_click";
  static inline const std::string FirebaseEvent_next_level_button_click = "next_level_button_click";
  static inline const std::string FirebaseEvent_garage_click = "garage_click";
  static inline const std::string FirebaseEvent_garage_screen_appear = "garage_screen_appear";
  static inline const std::string FirebaseEvent_garage_exit = "garage_exit";
  static inline const std::string FirebaseEvent_car_select_click = "car_select_click";
  static inline const std::string FirebaseEvent_color_select_click = "color_select_click";
  static inline const std::string FirebaseEvent_garage_new_car_by_coins_click =
      "garage_new_car_by_coins_click";
  static inline const std::string FirebaseEvent_garage_new_car_by_rewarded_ad_click =
      "garage_new_car_by_rewarded_ad_click";
  static inline const std::string FirebaseEvent_garage_car_upgrade_by_coins_click =
      "garage_car_upgrade_by_coins_click";
  static inline const std::string FirebaseEvent_garage_car_upgrade_by_rewarded_ad_click =
      "garage_car_upgrade_by_rewarded_ad_click";
  static inline const std::string FirebaseEvent_daily_checkin_reward_claim_click =
      "daily_checkin_reward_claim_click";
  static inline const std::string FirebaseEvent_daily_checkin_rewarded_ad_click =
      "daily_checkin_rewarded_ad_click";
  static inline const std::string FirebaseEvent_daily_checkin_popup_close_click =
      "daily_checkin_popup_close_click";
  static inline const std::string FirebaseEvent_ad_reward = "ad_reward";
  static inline const std::string FirebaseParameter_timeStamp = "time_stamp";
  static inline const std::string FirebaseParameter_LevelID = "level_id";
  static inline const std::string FirebaseParameter_FailReason = "fail_reason";
  static inline const std::string FirebaseParameter_CompletionTime = "completion_time";
  static inline const std::string FirebaseParameter_LevelNumber = "level_number";
  static inline const std::string FirebaseParameter_NextLevelNumber = "next_level_number";
  static inline const std::string FirebaseParameter_OwnedCarCount = "owned_car_count";
  static inline const std::string FirebaseParameter_NotOwnedCarCount = "not_owned_car_count";
  static inline const std::string FirebaseParameter_CarOption = "car_option";
  static inline const std::string FirebaseParameter_CarColor = "car_color";
  static inline const std::string FirebaseParameter_Price = "price";
  static inline const std::string FirebaseParameter_Currency = "currency";
  static inline const std::string FirebaseParameter_RewardAmount = "reward_amount";
  static inline const std::string FirebaseParameter_BundleID = "bundle_id";
  static inline const std::string FirebaseParameter_AdUnitID = "ad_unit_id";
  static inline const std::string FirebaseParameter_AdFormat = "ad_format";
  static inline const std::string FirebaseParameter_AdSource = "ad_source";
  static inline const std::string FirebaseParameter_AdNetwork = "ad_network";

  // The local date as "yyyy-MM-dd".
  static std::string TodayDate();
  // The local date and time.
  static engine::DateTime Now();
  // Milliseconds since 1970-01-01T00:00:00Z, whatever the time zone.
  static int64_t GetTimeStamp();
  // Clears the per-level flags.
  static void ResetValue();

  // Coins := Coins + amount, held within the 32-bit range (a spend passes a negative amount). Every change
  // of the balance goes through here.
  static void AddCoins(int64_t amount);

  // While one is alive, the setters that save at once leave their changes pending; when the outermost one
  // ends (or `end()` is called on it), every pending change of the store is saved in one transaction. What
  // a payment changes (the coins and what they bought) thus lands whole or not at all.
  class SaveBatch {
   public:
    SaveBatch();
    ~SaveBatch() { end(); }
    SaveBatch(const SaveBatch&) = delete;
    SaveBatch& operator=(const SaveBatch&) = delete;
    void end();  // saves now (when outermost); the destructor then does nothing

   private:
    bool open_ = true;
  };

 private:
  static inline int openBatches_ = 0;
  template <class T>
  friend class StoredValue;
};
