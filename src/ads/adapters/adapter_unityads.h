#pragma once
// The UnityAds network: banner, plain interstitial and rewarded video. The SDK answers through one load and
// one show listener for both full-screen formats, so every answer is matched to a format by placement id.
#include <atomic>
#include <string>

#include "ads/ad_adapter.h"
#include "platform/sdk/unityads_sdk.h"

class AdapterUnityAds : public AdAdapter,
                        public engine::sdk::UnityAdsSdk::InitializationListener,
                        public engine::sdk::UnityAdsSdk::LoadListener,
                        public engine::sdk::UnityAdsSdk::ShowListener {
 public:
  using Sdk = engine::sdk::UnityAdsSdk;

  // Send the privacy metadata before the SDK starts.
  bool directedForChildren = false;

  std::string ProviderName() const override { return "UnityAds"; }
  void Initialize() override;

  void LoadAppOpenAd() override {}
  bool IsReadyAppOpenAd() override { return false; }
  void ShowAppOpenAd(AdClosed callback) override { AdAdapter::ShowAppOpenAd(std::move(callback)); }

  void LoadBanner() override;
  bool IsReadyBanner() override;
  void ShowBanner() override;
  void HideBanner() override;

  void LoadMRecBanner() override {}
  bool IsReadyMRecBanner() override { return false; }
  void ShowMRecBanner() override {}
  void HideMRecBanner() override {}

  void LoadInterstitial() override;
  bool IsReadyInterstitial() override { return interstitialLoaded; }
  void ShowInterstitial(AdClosed interstitialClosed) override;

  void LoadRewardedVideo() override;
  bool IsReadyRewardedVideo() override { return rewardedVideoLoaded; }
  void ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) override;

  // The SDK's position code of a banner position: 0-2 top, 3-5 bottom, 6 centre; 1 for an unknown value.
  static int BannerPositionCode(BannerAdPosition position);

  // The SDK's listeners; they may be called on a worker thread.
  void onInitializationComplete() override;
  void onInitializationFailed(Sdk::InitializationError error, const std::string& message) override;
  void onAdLoaded(const std::string& placementId) override;
  void onAdFailedToLoad(const std::string& placementId, Sdk::LoadError error,
                        const std::string& message) override;
  void onShowFailure(const std::string& placementId, Sdk::ShowError error,
                     const std::string& message) override;
  void onShowStart(const std::string& placementId) override;
  void onShowClick(const std::string& placementId) override;
  void onShowComplete(const std::string& placementId, Sdk::CompletionState state) override;

 private:
  // The runtime's SDK; null (with an error line) when the engine holds none.
  Sdk* sdk();
  void log(const std::string& text) const;
  void logError(const std::string& text) const;
  bool isInterstitial(const std::string& placementId) const;
  bool isRewarded(const std::string& placementId) const;

  std::atomic<bool> interstitialLoaded = false;
  std::atomic<bool> rewardedVideoLoaded = false;
};
