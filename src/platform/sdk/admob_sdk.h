#pragma once
// Stand-in for the AdMob mobile-ads SDK. Nothing leaves the machine: start-up, loads and shows behave as the
// advert profile says for "admob" (AdProfile), every delay runs on the SdkClock and a shown advert goes on
// the AdScreen.
//
//   AdmobSdk& sdk = *engine.service<AdmobSdk>();
//   sdk.setRaiseAdEventsOnMainThread(true);
//   sdk.initialize(this, [](std::optional<InitializationStatus> s) { ... });   // after kStartLatency
//   sdk.loadInterstitial(id, request, this, [](std::shared_ptr<AdmobAd> ad, std::optional<AdError> e) {
//     if (ad) ad->events.closed = {owner, [] { ... }};                           // attach handlers, then
//   });                                                                          // ad->canShowAd(),
//   ad->show() auto banner = sdk.createBanner(id, AdSize::banner(), 1);                     // position code
//   1: bottom banner->loadAd(request); banner->hide(); ... banner->show();
//
// Loads complete after the profile's latency: fill gives the ad, nofill the error code 3 "No fill.", fail
// the error code 0 "Internal error.", an ad-unit id not of the form ca-app-pub-<16 digits>/<10 digits> the
// error code 1. A full-screen ad shows once: opened, impression and paid when it goes up, clicked on a click,
// and when it ends the reward (rewarded ads watched to the end only) and then closed; fail-show raises
// failed-to-show (code 0) instead. An app-open ad can be shown until 4 hours after it loaded, not from then
// on. A banner view is visible from its creation (hide it after the load to keep it off screen); it is on
// the screen while visible and loaded, and records its impression and pay on its first time up per load.
//
// Load completions and ad events run on the main thread, or on a worker thread (the caller waiting) when the
// profile gives `worker` for that format and the raise-on-main-thread option is off. The start-up completion
// runs on a worker thread unless that option is on. Handlers are Owned: one whose owner has gone is skipped.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/owned.h"
#include "platform/sdk/ad_profile.h"

namespace engine::sdk {

class SdkClock;
class AdScreen;
class AdmobSdk;

// A load or show error, as the SDK reports it.
struct AdError {
  int code = 0;
  std::string message;
  std::string responseInfo;  // text of the failed response; empty for show errors
  std::string text() const;  // {"Code": 3, "Message": "No fill.", ...}
};

struct AdValue {
  int64_t valueMicros = 0;  // revenue in millionths of the currency unit
  std::string currencyCode = "USD";
};

struct Reward {
  std::string type;
  double amount = 0;
};

struct AdRequest {
  std::map<std::string, std::string> extras;
  std::vector<std::string> keywords;
};

enum class Tag { Unspecified, False, True };
struct RequestConfiguration {
  std::string maxAdContentRating;  // "G", "PG", "T", "MA" or "" (unspecified)
  Tag tagForChildDirectedTreatment = Tag::Unspecified;
  Tag tagForUnderAgeOfConsent = Tag::Unspecified;
  std::vector<std::string> testDeviceIds;
};

enum class AdapterState { NotReady, Ready };
std::string_view adapterStateName(AdapterState s);  // "NotReady", "Ready"
struct AdapterStatus {
  AdapterState state = AdapterState::NotReady;
  std::string description;
  int latencyMillis = 0;
};
// Mediation adapter class name -> its state once the SDK has started.
using InitializationStatus = std::map<std::string, AdapterStatus>;

struct FullScreenEvents {
  Owned<void(AdValue)> paid;
  Owned<void()> impression, clicked, opened, closed;
  Owned<void(AdError)> failedToShow;
};

struct BannerEvents {
  Owned<void()> loaded;
  Owned<void(AdError)> loadFailed;
  Owned<void(AdValue)> paid;
  Owned<void()> impression, clicked, opened, closed;
};

// A loaded app-open, interstitial or rewarded ad.
class AdmobAd : public std::enable_shared_from_this<AdmobAd> {
 public:
  AdFormat format() const { return format_; }
  const std::string& adUnitId() const { return adUnitId_; }
  double loadedAt() const { return loadedAt_; }  // engine real time
  // Not shown yet, not destroyed and, for an app-open ad, less than 4 hours since it loaded.
  bool canShowAd() const;
  void show();                                                   // app-open and interstitial
  void show(Owner owner, std::function<void(Reward)> onReward);  // rewarded
  void destroy();
  bool destroyed() const { return destroyed_; }
  const std::string& responseInfo() const { return responseInfo_; }

  FullScreenEvents events;

 private:
  friend class AdmobSdk;
  void start(Owned<void(Reward)> onReward);
  AdmobSdk* sdk_ = nullptr;
  Owner sdkLife_;
  AdFormat format_ = AdFormat::Interstitial;
  std::string adUnitId_;
  std::string responseInfo_;
  double loadedAt_ = 0;
  bool shown_ = false;
  bool onScreen_ = false;
  bool destroyed_ = false;
};

struct AdSize {
  int width = 320, height = 50;
  bool operator==(const AdSize&) const = default;
  static AdSize banner() { return {320, 50}; }
  static AdSize iabBanner() { return {468, 60}; }
  static AdSize leaderboard() { return {728, 90}; }
  static AdSize mediumRectangle() { return {300, 250}; }
  // Anchored adaptive banner as wide as `width`: about a sixth as high, 50 to 90.
  static AdSize anchoredAdaptive(int width);
};

// A banner view: created once, loaded, shown and hidden at its position code (0 top centre, 1 bottom centre,
// 2 top left, 3 top right, 4 bottom left, 5 bottom right, 6 screen centre; others count as 0).
class AdmobBanner : public std::enable_shared_from_this<AdmobBanner> {
 public:
  const std::string& adUnitId() const { return adUnitId_; }
  AdSize size() const { return size_; }
  int position() const { return position_; }
  AdFormat format() const { return size_ == AdSize::mediumRectangle() ? AdFormat::MRec : AdFormat::Banner; }
  void loadAd(const AdRequest& request);
  void show();
  void hide();
  void destroy();  // off the screen; later calls do nothing
  bool visible() const { return visible_; }
  bool loaded() const { return !responseInfo_.empty(); }
  bool onScreen() const;
  const std::string& responseInfo() const { return responseInfo_; }
  // A click on the banner while it is on the screen: clicked, opened (the landing page), closed (back).
  void click();

  BannerEvents events;

 private:
  friend class AdmobSdk;
  void update();
  AdmobSdk* sdk_ = nullptr;
  Owner sdkLife_;
  std::string adUnitId_;
  AdSize size_;
  int position_ = 0;
  bool visible_ = true;
  bool destroyed_ = false;
  bool impressed_ = false;  // for the ad now loaded
  std::string responseInfo_;
};

class AdmobSdk {
 public:
  static constexpr double kStartLatency = 0.8;          // seconds from initialize() to its completion
  static constexpr double kAppOpenLifetime = 4 * 3600;  // seconds an app-open ad can be shown
  static constexpr double kFullScreenDuration = 5;      // app-open and interstitial
  static constexpr double kRewardedDuration = 15;

  using LoadCompletion = std::function<void(std::shared_ptr<AdmobAd>, std::optional<AdError>)>;

  AdmobSdk(SdkClock& clock, AdScreen& screen, AdProfile& profile);
  ~AdmobSdk();
  AdmobSdk(const AdmobSdk&) = delete;
  AdmobSdk& operator=(const AdmobSdk&) = delete;

  // Options and configuration, kept as given.
  void setIosAppPauseOnBackground(bool on) { iosPauseOnBackground_ = on; }
  bool iosAppPauseOnBackground() const { return iosPauseOnBackground_; }
  void setRaiseAdEventsOnMainThread(bool on) { mainThreadEvents_ = on; }
  bool raiseAdEventsOnMainThread() const { return mainThreadEvents_; }
  void setRequestConfiguration(RequestConfiguration c) { configuration_ = std::move(c); }
  const RequestConfiguration& requestConfiguration() const { return configuration_; }

  // Starts the SDK; the completion gets the adapter map, or none when the start failed. A call while
  // starting completes with that start; a call once started completes on the next frame.
  void initialize(Owner owner, std::function<void(std::optional<InitializationStatus>)> done);
  bool started() const { return started_; }
  void failNextStarts(int count) { failStarts_ = count; }  // those starts complete with no status
  static const InitializationStatus& adapterStatuses();

  // Completes on the next frame: an error while the SDK has not started, else none.
  void openAdInspector(Owner owner, std::function<void(std::optional<AdError>)> done);

  void loadAppOpenAd(const std::string& adUnitId, const AdRequest& request, Owner owner, LoadCompletion done);
  void loadInterstitial(const std::string& adUnitId, const AdRequest& request, Owner owner,
                        LoadCompletion done);
  void loadRewarded(const std::string& adUnitId, const AdRequest& request, Owner owner, LoadCompletion done);
  std::shared_ptr<AdmobBanner> createBanner(const std::string& adUnitId, AdSize size, int positionCode);

  // The application went to the background (false) or came back (true): every live subscriber hears it, on
  // the main thread, in the order they subscribed. The window's focus and the `app-state` script command say
  // it.
  int subscribeAppState(Owner owner, std::function<void(bool foreground)> handler);
  void notifyAppState(bool foreground);

  // Every request sent, in order, for tests and `dump ads`.
  struct SentRequest {
    AdFormat format;
    std::string adUnitId;
    AdRequest request;
  };
  const std::vector<SentRequest>& requests() const { return requests_; }
  int pendingLoads() const { return pending_; }

  static bool validAdUnitId(std::string_view id);
  static std::string_view positionName(int code);  // the AdScreen position of a code

 private:
  friend class AdmobAd;
  friend class AdmobBanner;
  void load(AdFormat format, const std::string& adUnitId, const AdRequest& request, Owner owner,
            LoadCompletion done);
  // Runs `fn` where events of `format` are raised.
  void raise(AdFormat format, const std::function<void()>& fn) const;
  void finishStart();
  std::string nextResponseInfo(AdFormat format, double latency);
  void report(nlohmann::json& out) const;
  double now() const;

  std::vector<std::pair<int, Owned<void(bool)>>> appState_;
  int nextAppStateId_ = 1;
  SdkClock& clock_;
  AdScreen& screen_;
  AdProfile& profile_;
  bool iosPauseOnBackground_ = false;
  bool mainThreadEvents_ = false;
  RequestConfiguration configuration_;
  bool starting_ = false, started_ = false;
  int failStarts_ = 0;
  std::vector<Owned<void(std::optional<InitializationStatus>)>> startWaiters_;
  std::vector<SentRequest> requests_;
  int pending_ = 0;
  uint64_t responses_ = 0;
  std::vector<std::weak_ptr<AdmobAd>> ads_;
  std::vector<std::weak_ptr<AdmobBanner>> banners_;
  Lifetime lifetime_;
};

}  // namespace engine::sdk
