/*
 * Declares the component that game code calls to report events. Callers reach it through
 * Instance(), which may be null, and call one method per event; the private send applies the
 * initialisation gate and forwards to the SDK. The methods return nothing, so a caller cannot tell
 * a dropped event from one that was passed on.
 */
#pragma once
// The analytics facade: one process-wide component, one operation per named event.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/sdk/analytics_sdk.h"

class FirebaseSetup : public engine::Component {
 public:
  // The live facade; its object survives scene loads.
  static FirebaseSetup* Instance() { return _instance.get(); }
  // Filled in Awake by the first component to get there; until then Instance() returns null.
  static inline engine::Ref<FirebaseSetup> _instance;

  // Holds "unavailable for another reason" until the dependency check reports.
  engine::sdk::DependencyStatus dependencyStatus = engine::sdk::DependencyStatus::UnavailableOther;
  // Becomes true when the dependency check reports Available; send reads it for each event.
  bool firebaseInitialized = false;

  // Claims _instance or, when another facade already holds it, destroys this object.
  void Awake() override;
  // Starts the dependency check and returns before events are necessarily accepted.
  void Start() override;

  void CoinIconClickEvent(int64_t timeStamp);
  void ShopPopupAppearEvent(int64_t timeStamp);
  void ShopPopupCloseEvent(int64_t timeStamp);
  void RewardedAdCoinBundleClickEvent(const std::string& bundleId, int rewardAmount, int64_t timeStamp);
  // The level is identified by text here and in the fail and complete events, but by a number in
  // the replay and next-level events.
  void LevelStartEvent(const std::string& levelId, int64_t timeStamp);
  void LevelFailEvent(const std::string& levelId, int64_t timeStamp, const std::string& reason);
  void ReviveRewardedAdClickEvent(int64_t timeStamp);
  void ReviveInterstitialAdClickEvent(int64_t timeStamp);
  // Takes the completion time, not a time stamp.
  void LevelCompleteEvent(const std::string& levelId, float completiontime);
  void ReturnHomeButtonClickEvent(int64_t timeStamp);
  void ReplyLevelButtonClickEvent(int64_t timeStamp, int levelNumber);
  void NextLevelButtonClickEvent(int64_t timeStamp, int levelNumber);
  void GarageClickEvent(int64_t timeStamp);
  void GarageScreenAppearEvent(int64_t timeStamp, int ownedCarCount, int notOwnedCarCount);
  void GarageExitEvent(int64_t timeStamp, int ownedCarCount, int notOwnedCarCount);
  void CarSelectClickEvent(const std::string& carOption);
  void ColorSelectClickEvent(const std::string& carColor);
  void GarageNewCarByCoinsClickEvent(const std::string& carOption, int price, const std::string& currency,
                                     int64_t timeStamp);
  void GarageNewCarByRewardedAdClickEvent(const std::string& carOption, int rewardAmount, int64_t timeStamp);
  void GarageCarUpgradeByCoinsClickEvent(const std::string& carOption, int price, const std::string& carColor,
                                         const std::string& currency, int64_t timeStamp);
  void GarageCarUpgradeByRewardedAdClickEvent(const std::string& carOption, const std::string& carColor,
                                              int rewardAmount, int64_t timeStamp);
  void DailyCheckInRewardClaimClickEvent(int64_t timeStamp, int rewardAmount);
  void DailyCheckInRewardedAdClickEvent(int64_t timeStamp, int rewardAmount);
  // The one event that send lets through before initialisation.
  void DailyCheckInPopupCloseClickEvent(int64_t timeStamp);
  void AdRewardEvent(const std::string& adUnitId, const std::string& adFormat, const std::string& adSource,
                     const std::string& adNetWork, int rewardAmount, int64_t timeStamp);

 private:
  // Hands the event to the analytics SDK; dropped while the facade is not initialised unless `always`.
  void send(const std::string& name, std::vector<engine::sdk::Parameter> params, bool always = false);
};
