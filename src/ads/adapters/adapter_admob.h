#pragma once
// The AdMob network's adapter: serves every format, the three interstitial variants each with its own ad-unit
// id. It never starts the SDK; the mobile-ads start-up does once consent allows it and then calls
// Initialize(). Until the SDK has started nothing is requested, whoever asks, so nothing is ever ready.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ads/ad_adapter.h"
#include "platform/sdk/admob_sdk.h"

class AdapterAdMob : public AdAdapter {
 public:
  // Sent with every request.
  static constexpr const char* kRequestKeyword = "car-driving-game";
  // The process-wide "is_designed_for_families" text ("true" or "false"); the extra is left out while it
  // gives none. Set by the mobile-ads start-up.
  static inline std::function<std::optional<std::string>()> designedForFamiliesSource;

  std::string ProviderName() const override { return "AdMob"; }

  void Initialize() override;

  void LoadAppOpenAd() override;
  bool IsReadyAppOpenAd() override;
  void ShowAppOpenAd(AdClosed callback) override;

  void LoadBanner() override;
  bool IsReadyBanner() override { return bannerLoaded; }
  void ShowBanner() override;
  void HideBanner() override;

  void LoadMRecBanner() override;
  bool IsReadyMRecBanner() override { return mRecBannerLoaded; }
  void ShowMRecBanner() override;
  void HideMRecBanner() override;

  void LoadInterstitial() override;
  void LoadInterstitialMed() override;
  void LoadInterstitialAllPrices() override;
  bool IsReadyInterstitial() override;
  bool IsReadyInterstitialMed() override;
  bool IsReadyInterstitialAllPrices() override;
  void ShowInterstitialMed(AdClosed interstitialClosed) override;
  void ShowInterstitialAllPrices(AdClosed interstitialClosed) override;
  void ShowInterstitial(AdClosed interstitialClosed) override;

  void LoadRewardedVideo() override;
  bool IsReadyRewardedVideo() override;
  void ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed) override;

  // The SDK's position code of a banner position (the middle row is the screen centre; unknown values 0).
  static int PositionCode(BannerAdPosition position);
  // The SDK's size of a banner size (unknown values: the standard banner).
  static engine::sdk::AdSize SdkSize(BannerSize size);
  // The request every load sends.
  static engine::sdk::AdRequest BuildRequest();

 private:
  enum class FullScreen { AppOpen, Interstitial, InterstitialMed, InterstitialAllPrices, Rewarded };
  enum class BannerKind { Banner, MRec };

  engine::sdk::AdmobSdk* sdk() const;
  // The SDK is there and has started; otherwise logs why `what` does not happen.
  bool sdkStarted(const char* what) const;
  std::shared_ptr<engine::sdk::AdmobAd>& held(FullScreen kind);
  const std::string& idOf(FullScreen kind) const;
  void loadFullScreen(FullScreen kind);
  void onFullScreenLoaded(FullScreen kind, std::shared_ptr<engine::sdk::AdmobAd> ad,
                          std::optional<engine::sdk::AdError> error);
  void attachHandlers(FullScreen kind, engine::sdk::AdmobAd& ad);
  bool isReady(FullScreen kind);
  // Logs the not-ready line and returns false, or logs the showing line and returns true.
  bool beginShow(FullScreen kind);
  void destroyFullScreen(FullScreen kind);
  std::shared_ptr<engine::sdk::AdmobBanner>& view(BannerKind kind);
  void loadBannerView(BannerKind kind);
  void createBannerView(BannerKind kind);
  void destroyBannerView(BannerKind kind);
  void setBannerVisible(BannerKind kind, bool visible);
  // SDK calls stay on the main thread: from an event on a worker thread they run on the next frame.
  void onMainThread(std::function<void()> fn);
  double now() const;

  std::shared_ptr<engine::sdk::AdmobAd> appOpenAd;
  std::shared_ptr<engine::sdk::AdmobBanner> bannerView;
  std::shared_ptr<engine::sdk::AdmobBanner> mRecBannerView;
  std::shared_ptr<engine::sdk::AdmobAd> interstitialAd;
  std::shared_ptr<engine::sdk::AdmobAd> interstitialAdMed;
  std::shared_ptr<engine::sdk::AdmobAd> interstitialAdAllPrices;
  std::shared_ptr<engine::sdk::AdmobAd> rewardedAd;
  double appOpenExpireTime = 0;  // engine real time
  std::atomic<bool> bannerLoaded = false;
  std::atomic<bool> mRecBannerLoaded = false;
};
