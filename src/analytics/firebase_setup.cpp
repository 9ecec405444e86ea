/*
 * Turns game events into analytics calls. Each event method builds its parameter list with the
 * small helpers below, takes the event and parameter names from Static_Variables, and hands both
 * to send, the one place that talks to the SDK's event log. Start asks the SDK to check its
 * dependencies, and the answer arrives in a callback that opens the gate in send. Events raised
 * before that are dropped, not queued, apart from the one that passes always.
 */
#include "analytics/firebase_setup.h"

#include "platform/content/reflect.h"
#include "platform/core/engine.h"
#include "platform/services/log.h"
#include "state/static_variables.h"

using engine::sdk::Parameter;
using SV = Static_Variables;

namespace {
// Time stamps travel as the decimal text of the epoch milliseconds, never as a number.
Parameter stamp(int64_t timeStamp) {
  // For example 1500 is sent as the text "1500".
  return {SV::FirebaseParameter_timeStamp, std::to_string(timeStamp)};
}
// For identifiers and labels; the value goes out unchanged, even when it is empty.
Parameter text(const std::string& name, const std::string& value) {
  return {name, value};
}
// Counts, prices, rewards and level numbers go through here. The cast to int64_t selects the
// parameter's integer type explicitly, so these values stay numbers, unlike time stamps.
Parameter whole(const std::string& name, int value) {
  return {name, static_cast<int64_t>(value)};
}
}  // namespace

BARRICADE_COMPONENT(FirebaseSetup) {
  t.field("firebaseInitialized", &FirebaseSetup::firebaseInitialized);
}

void FirebaseSetup::Awake() {
  // The first facade wins: a later one destroys its own object and returns before touching
  // _instance. An empty reference, or one already naming this component, falls through to the
  // registration below.
  if (_instance && _instance.get() != this) {
    engine::Destroy(gameObject());
    return;
  }
  _instance = this;
  engine::DontDestroyOnLoad(gameObject());
}

void FirebaseSetup::Start() {
  auto* sdk = engine::Engine::get().service<engine::sdk::AnalyticsSdk>();
  // Without the service there is nothing to check, so firebaseInitialized is left as it is and
  // ordinary events go on being dropped.
  if (!sdk) {
    engine::Log::error("Could not resolve all analytics dependencies: no analytics service in this build");
    return;
  }
  // The result comes through the callback, so code after Start cannot assume that events are
  // already accepted.
  sdk->CheckAndFixDependenciesAsync(this, [this](engine::sdk::DependencyStatus status) {
    // Stored for success and failure alike, so the exact reason can be read later; only Available
    // opens the gate.
    dependencyStatus = status;
    if (status == engine::sdk::DependencyStatus::Available) {
      firebaseInitialized = true;
    } else {
      engine::Log::error("Could not resolve all analytics dependencies: " +
                         std::string(engine::sdk::statusName(status)));
    }
  });
}

void FirebaseSetup::send(const std::string& name, std::vector<Parameter> params, bool always) {
  // The always flag skips this gate only; the service lookup below still applies.
  if (!firebaseInitialized && !always) return;
  // Looked up for each event instead of being kept from Start; with no service the event vanishes
  // without a log line.
  if (auto* sdk = engine::Engine::get().service<engine::sdk::AnalyticsSdk>()) sdk->LogEvent(name, params);
}

void FirebaseSetup::CoinIconClickEvent(int64_t t) {
  send(SV::FirebaseEvent_coin_icon_click, {stamp(t)});
}
void FirebaseSetup::ShopPopupAppearEvent(int64_t t) {
  send(SV::FirebaseEvent_shop_popup_appear, {stamp(t)});
}
void FirebaseSetup::ShopPopupCloseEvent(int64_t t) {
  send(SV::FirebaseEvent_shop_popup_close, {stamp(t)});
}

// The amount comes before the time here, while the daily check-in methods take the time first.
// Both are integers, so swapped arguments would still compile.
void FirebaseSetup::RewardedAdCoinBundleClickEvent(const std::string& bundleId, int rewardAmount, int64_t t) {
  send(SV::FirebaseEvent_rewarded_ad_coin_bundle_click,
       {text(SV::FirebaseParameter_BundleID, bundleId),
        whole(SV::FirebaseParameter_RewardAmount, rewardAmount), stamp(t)});
}

void FirebaseSetup::LevelStartEvent(const std::string& levelId, int64_t t) {
  send(SV::FirebaseEvent_level_start, {text(SV::FirebaseParameter_LevelID, levelId), stamp(t)});
}

// The reason is sent as free text beside the level and time; no set of allowed values is enforced.
void FirebaseSetup::LevelFailEvent(const std::string& levelId, int64_t t, const std::string& reason) {
  send(SV::FirebaseEvent_level_fail, {text(SV::FirebaseParameter_LevelID, levelId), stamp(t),
                                      text(SV::FirebaseParameter_FailReason, reason)});
}

void FirebaseSetup::ReviveRewardedAdClickEvent(int64_t t) {
  send(SV::FirebaseEvent_revive_rewarded_ad_click, {stamp(t)});
}

void FirebaseSetup::ReviveInterstitialAdClickEvent(int64_t t) {
  send(SV::FirebaseEvent_revive_interstitial_ad_click, {stamp(t)});
}

// Carries a duration instead of a time stamp. The float is widened to double, so a value such as
// 12.5 is sent as a number and keeps its fraction.
void FirebaseSetup::LevelCompleteEvent(const std::string& levelId, float completiontime) {
  send(SV::FirebaseEvent_level_complete,
       {text(SV::FirebaseParameter_LevelID, levelId),
        {SV::FirebaseParameter_CompletionTime, static_cast<double>(completiontime)}});
}

void FirebaseSetup::ReturnHomeButtonClickEvent(int64_t t) {
  send(SV::FirebaseEvent_return_home_button_click, {stamp(t)});
}

// The number goes out as LevelNumber, while NextLevelButtonClickEvent uses NextLevelNumber for its
// own.
void FirebaseSetup::ReplyLevelButtonClickEvent(int64_t t, int levelNumber) {
  send(SV::FirebaseEvent_replay_level_button_click,
       {stamp(t), whole(SV::FirebaseParameter_LevelNumber, levelNumber)});
}

// The number is sent as given, with nothing added: passing 5 reports 5, so the caller decides
// which level it means.
void FirebaseSetup::NextLevelButtonClickEvent(int64_t t, int levelNumber) {
  send(SV::FirebaseEvent_next_level_button_click,
       {stamp(t), whole(SV::FirebaseParameter_NextLevelNumber, levelNumber)});
}

void FirebaseSetup::GarageClickEvent(int64_t t) {
  send(SV::FirebaseEvent_garage_click, {stamp(t)});
}

// Both counts are supplied by the caller and are not checked against each other. They are
// neighbouring ints, so their order at the call matters.
void FirebaseSetup::GarageScreenAppearEvent(int64_t t, int owned, int notOwned) {
  send(SV::FirebaseEvent_garage_screen_appear, {stamp(t), whole(SV::FirebaseParameter_OwnedCarCount, owned),
                                                whole(SV::FirebaseParameter_NotOwnedCarCount, notOwned)});
}

// Sends the same parameters as the appear event, so the counts on entering and leaving the garage
// can be compared.
void FirebaseSetup::GarageExitEvent(int64_t t, int owned, int notOwned) {
  send(SV::FirebaseEvent_garage_exit, {stamp(t), whole(SV::FirebaseParameter_OwnedCarCount, owned),
                                       whole(SV::FirebaseParameter_NotOwnedCarCount, notOwned)});
}

// Sends the option alone, with no time stamp; ColorSelectClickEvent does the same with the colour.
void FirebaseSetup::CarSelectClickEvent(const std::string& carOption) {
  send(SV::FirebaseEvent_car_select_click, {text(SV::FirebaseParameter_CarOption, carOption)});
}

void FirebaseSetup::ColorSelectClickEvent(const std::string& carColor) {
  send(SV::FirebaseEvent_color_select_click, {text(SV::FirebaseParameter_CarColor, carColor)});
}

// Price and currency travel as separate parameters, the price as a whole number.
void FirebaseSetup::GarageNewCarByCoinsClickEvent(const std::string& carOption, int price,
                                                  const std::string& currency, int64_t t) {
  send(SV::FirebaseEvent_garage_new_car_by_coins_click,
       {text(SV::FirebaseParameter_CarOption, carOption), whole(SV::FirebaseParameter_Price, price),
        text(SV::FirebaseParameter_Currency, currency), stamp(t)});
}

void FirebaseSetup::GarageNewCarByRewardedAdClickEvent(const std::string& carOption, int rewardAmount,
                                                       int64_t t) {
  send(SV::FirebaseEvent_garage_new_car_by_rewarded_ad_click,
       {text(SV::FirebaseParameter_CarOption, carOption),
        whole(SV::FirebaseParameter_RewardAmount, rewardAmount), stamp(t)});
}

// Colour and currency are neighbouring strings in the signature; the parameter names keep them
// apart only if the caller passes them in this order.
void FirebaseSetup::GarageCarUpgradeByCoinsClickEvent(const std::string& carOption, int price,
                                                      const std::string& carColor,
                                                      const std::string& currency, int64_t t) {
  send(SV::FirebaseEvent_garage_car_upgrade_by_coins_click,
       {text(SV::FirebaseParameter_CarOption, carOption), whole(SV::FirebaseParameter_Price, price),
        text(SV::FirebaseParameter_CarColor, carColor), text(SV::FirebaseParameter_Currency, currency),
        stamp(t)});
}

// Has a reward amount where the coin version has price and currency.
void FirebaseSetup::GarageCarUpgradeByRewardedAdClickEvent(const std::string& carOption,
                                                           const std::string& carColor, int rewardAmount,
                                                           int64_t t) {
  send(SV::FirebaseEvent_garage_car_upgrade_by_rewarded_ad_click,
       {text(SV::FirebaseParameter_CarOption, carOption), text(SV::FirebaseParameter_CarColor, carColor),
        whole(SV::FirebaseParameter_RewardAmount, rewardAmount), stamp(t)});
}

// Differs from DailyCheckInRewardedAdClickEvent in the event name only; the parameters are
// identical.
void FirebaseSetup::DailyCheckInRewardClaimClickEvent(int64_t t, int rewardAmount) {
  send(SV::FirebaseEvent_daily_checkin_reward_claim_click,
       {stamp(t), whole(SV::FirebaseParameter_RewardAmount, rewardAmount)});
}

void FirebaseSetup::DailyCheckInRewardedAdClickEvent(int64_t t, int rewardAmount) {
  send(SV::FirebaseEvent_daily_checkin_rewarded_ad_click,
       {stamp(t), whole(SV::FirebaseParameter_RewardAmount, rewardAmount)});
}

// Passed on even before the dependency check has reported.
void FirebaseSetup::DailyCheckInPopupCloseClickEvent(int64_t t) {
  send(SV::FirebaseEvent_daily_checkin_popup_close_click, {stamp(t)}, true);
}

// Four strings in a row: unit, format, source, network. The compiler cannot catch a swap, which
// would file values under the wrong names.
void FirebaseSetup::AdRewardEvent(const std::string& adUnitId, const std::string& adFormat,
                                  const std::string& adSource, const std::string& adNetWork, int rewardAmount,
                                  int64_t t) {
  send(SV::FirebaseEvent_ad_reward,
       {text(SV::FirebaseParameter_AdUnitID, adUnitId), text(SV::FirebaseParameter_AdFormat, adFormat),
        text(SV::FirebaseParameter_AdSource, adSource), text(SV::FirebaseParameter_AdNetwork, adNetWork),
        whole(SV::FirebaseParameter_RewardAmount, rewardAmount), stamp(t)});
}
