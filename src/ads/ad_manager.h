#pragma once
// The game's one entry point to advertising. Loads go to every adapter, readiness is true if any adapter is
// ready, and a show goes to the first ready adapter in the order of its format's waterfall of provider names.
#include <functional>
#include <string>
#include <vector>

#include "ads/ad_adapter.h"
#include "platform/core/game_object.h"

namespace engine {
class Text;
}

class AdManager : public engine::Component {
 public:
  using AdClosed = AdAdapter::AdClosed;
  using RewardedVideoClosed = AdAdapter::RewardedVideoClosed;
  enum class AppState { Background, Foreground };

  // The process-wide manager: the first one created; its object survives scene loads.
  static AdManager* Instance() { return _instance.get(); }
  static inline engine::Ref<AdManager> _instance;

  // The adapters' provider names by list position.
  static inline const std::vector<std::string> kAdapterOrder = {"AdMob", "UnityAds", "Applovin"};

  bool autoInitialize = true;
  bool autoInitializeAdmob = false;
  // AdMob, UnityAds, Applovin; a position whose adapter is missing from the object stays empty.
  std::vector<engine::Ref<AdAdapter>> adAdapters;
  engine::Ref<AdAdapter> bannerAdapter;
  engine::Ref<AdAdapter> mRecBannerAdapter;
  std::vector<std::string> waterfallAppOpen = defaultWaterfall();
  std::vector<std::string> waterfallBanner = defaultWaterfall();
  std::vector<std::string> waterfallMRecBanner = defaultWaterfall();
  std::vector<std::string> waterfallInterstitial = defaultWaterfall();
  std::vector<std::string> waterfallRewarded = defaultWaterfall();
  engine::Ref<engine::GameObject> logWindow;
  engine::Ref<engine::Text> interstitialReadyText;
  engine::Ref<engine::Text> rewardedReadyText;

  static std::vector<std::string> defaultWaterfall() {
    return {"AdMob", "UnityAds", "Applovin", "IronSource", "Vungle", "YandexAds"};
  }

  void Awake() override;
  void Start() override;
  void Update() override;

  void Initialize();

  void LoadAppOpenAd();
  void LoadBanner();
  void LoadMRecBanner();
  void LoadInterstitial();
  void LoadInterstitialMed();
  void LoadInterstitialAllPrices();
  void LoadRewardedVideo();

  bool IsReadyAppOpenAd();
  bool IsReadyBanner();
  bool IsReadyMRecBanner();
  bool IsReadyInterstitial();
  bool IsReadyInterstitialMed();
  bool IsReadyInterstitialAllPrices();
  bool IsReadyRewardedVideo();

  // A full-screen advert (app-open, interstitial or rewarded) is on the screen: one of an adapter's, or the
  // loading cover's own interstitial.
  bool IsFullScreenAdShowing() const;

  // With nothing ready each show logs its message and never calls its callback.
  void ShowAppOpenAd(AdClosed appOpenClosed = nullptr);
  void ShowInterstitial(AdClosed interstitialClosed = nullptr);
  void ShowInterstitialMed(AdClosed interstitialClosed = nullptr);
  void ShowInterstitialAllPrices(AdClosed interstitialClosed = nullptr);
  // The parameterless callback means the reward was earned.
  void ShowRewardedVideo(AdClosed rewardedVideoClosed);
  void ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed);

  void ShowBanner();
  void HideBanner();
  void ShowMRecBanner();
  void HideMRecBanner();

  // Back in the foreground with an app-open ad ready shows it, without a callback.
  void OnAppStateChanged(AppState state);

  // The adapters in the order a show asks them: by first position in `waterfall`, missing names last in
  // list order. Built anew on every call; empty positions are left out.
  std::vector<AdAdapter*> OrderAdapters(const std::vector<std::string>& waterfall) const;

 private:
  // The first adapter in waterfall order whose readiness is true, or null.
  AdAdapter* firstReady(const std::vector<std::string>& waterfall, bool (AdAdapter::*isReady)());
  bool anyReady(bool (AdAdapter::*isReady)());
  void loadAll(void (AdAdapter::*load)());
  void showFullScreen(const std::vector<std::string>& waterfall, bool (AdAdapter::*isReady)(),
                      void (AdAdapter::*show)(AdClosed), AdClosed callback, const char* notReady);
  std::string readinessLine(const char* title, bool any, bool (AdAdapter::*isReady)()) const;
};
