#pragma once
// The AppLovin network's adapter. It starts the SDK with its key and, once started, subscribes to and loads
// the formats switched on. The SDK keeps the adverts; the adapter addresses them by ad-unit id.
#include <atomic>
#include <functional>
#include <string>

#include "ads/ad_adapter.h"
#include "platform/sdk/applovin_sdk.h"

class AdapterApplovin : public AdAdapter {
 public:
  bool directedForChildren = false;  // kept with the scene; the SDK is not told

  std::string ProviderName() const override { return "Applovin"; }
  void Initialize() override;

  void LoadAppOpenAd() override;
  bool IsReadyAppOpenAd() override;
  void ShowAppOpenAd(AdClosed callback) override;

  void LoadBanner() override;
  bool IsReadyBanner() override;
  void ShowBanner() override;
  void HideBanner() override;

  void LoadMRecBanner() override;
  bool IsReadyMRecBanner() override;
  void ShowMRecBanner() override;
  void HideMRecBanner() override;

  void LoadInterstitial() override;
  bool IsReadyInterstitial() override;
  void ShowInterstitial(AdClosed interstitialClosed) override;

  void LoadRewardedVideo() override;
  bool IsReadyRewardedVideo() override;
  void ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) override;

  // The SDK's position code of a banner position; 1 (top centre) for a value outside the enumeration.
  static int PositionCode(BannerAdPosition position);

 private:
  using Sdk = engine::sdk::ApplovinSdk;
  using Format = engine::sdk::AdFormat;

  void OnSdkInitialized(const Sdk::Configuration& configuration);
  void Subscribe(Format format);
  bool FullScreenReady(Format format, const std::string& id);
  void Log(const std::string& text) const;
  void LogError(const std::string& text) const;
  void LogRevenue(const char* what, const Sdk::AdInfo& info) const;

  // Wraps a handler method for the SDK's event table.
  template <class... Args>
  std::function<void(Args...)> Handler(void (AdapterApplovin::*method)(Args...)) {
    return [this, method](Args... args) { (this->*method)(args...); };
  }

  using Id = const std::string&;
  using Info = const Sdk::AdInfo&;
  using Error = const Sdk::ErrorInfo&;

  void OnAppOpenAdLoadedEvent(Id, Info);
  void OnAppOpenAdLoadFailedEvent(Id, Error);
  void OnAppOpenAdDisplayedEvent(Id, Info);
  void OnAppOpenAdClickedEvent(Id, Info);
  void OnAppOpenAdRevenuePaidEvent(Id, Info);
  void OnAppOpenAdDismissedEvent(Id, Info);
  void OnAppOpenAdFailedToDisplayEvent(Id, Error, Info);

  void OnBannerAdLoadedEvent(Id, Info);
  void OnBannerAdLoadFailedEvent(Id, Error);
  void OnBannerAdClickedEvent(Id, Info);
  void OnBannerAdRevenuePaidEvent(Id, Info);
  void OnBannerAdExpandedEvent(Id, Info);
  void OnBannerAdCollapsedEvent(Id, Info);
  void OnBannerAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info);

  void OnMRecAdLoadedEvent(Id, Info);
  void OnMRecAdFailedEvent(Id, Error);
  void OnMRecAdClickedEvent(Id, Info);
  void OnMRecAdRevenuePaidEvent(Id, Info);
  void OnMRecAdExpandedEvent(Id, Info);
  void OnMRecAdCollapsedEvent(Id, Info);
  void OnMrecAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info);

  void OnInterstitialAdLoadedEvent(Id, Info);
  void OnInterstitialAdLoadFailedEvent(Id, Error);
  void OnInterstitialAdDisplayedEvent(Id, Info);
  void OnInterstitialAdClickedEvent(Id, Info);
  void OnInterstitialAdRevenuePaidEvent(Id, Info);
  void OnInterstitialAdHiddenEvent(Id, Info);
  void OnInterstitialAdFailedToDisplayEvent(Id, Error, Info);
  void OnInterstitialAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info);

  void OnRewardedAdLoadedEvent(Id, Info);
  void OnRewardedAdLoadFailedEvent(Id, Error);
  void OnRewardedAdDisplayedEvent(Id, Info);
  void OnRewardedAdClickedEvent(Id, Info);
  void OnRewardedAdRevenuePaidEvent(Id, Info);
  void OnRewardedAdHiddenEvent(Id, Info);
  void OnRewardedAdFailedToDisplayEvent(Id, Error, Info);
  void OnRewardedAdReviewCreativeIdGeneratedEvent(Id, const std::string&, Info);
  void OnRewardedAdReceivedRewardEvent(Id, const Sdk::Reward&, Info);

  Sdk* sdk_ = nullptr;
  // Set by SDK events, which may come on a worker thread.
  std::atomic<bool> bannerLoaded = false;
  std::atomic<bool> mRecBannerLoaded = false;
};
