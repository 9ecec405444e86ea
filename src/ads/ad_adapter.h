#pragma once
// The contract every advertising network's adapter fulfils: a provider name, an initialisation and a load,
// readiness and show per format. The base does nothing and is never ready; it holds the settings and the
// pending close and reward callbacks, which it delivers on the main thread on a following frame.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "platform/core/game_object.h"

enum class BannerSize { Banner = 0, IABBanner = 1, Leaderboard = 2, MediumRectangle = 3, Adaptive = 4 };

enum class BannerAdPosition {
  TopLeft = 0,
  TopCenter = 1,
  TopRight = 2,
  CenterLeft = 3,
  Center = 4,
  CenterRight = 5,
  BottomLeft = 6,
  BottomCenter = 7,
  BottomRight = 8,
};

// Ad-unit ids and load switches of one network on one platform. An empty id turns its format off.
struct Placements {
  bool loadAppOpenAd = false;
  std::string appOpenAdId;
  bool loadBanner = false;
  BannerSize bannerSize = BannerSize::Banner;
  BannerAdPosition bannerAdPosition = BannerAdPosition::TopCenter;
  std::string bannerId;
  bool loadMRecBanner = false;
  static constexpr BannerSize MRecSize = BannerSize::MediumRectangle;
  BannerAdPosition MRecAdPosition = BannerAdPosition::TopLeft;
  std::string mRecBannerId;
  bool loadInterstitial = false;
  std::string interstitialId;
  bool loadInterstitialMed = false;
  std::string interstitialIdMed;
  bool loadInterstitialAllPrices = false;
  std::string interstitialIdAllPrices;
  bool loadRewardedVideo = false;
  std::string rewardedVideoId;
};

// An id as an SDK gets it or compares it: without leading and trailing white space.
std::string TrimmedId(const std::string& id);

class AdAdapter : public engine::Component {
 public:
  using AdClosed = std::function<void()>;
  using RewardedVideoClosed =
      std::function<void(const std::string& providerName, const std::string& reward, float amount)>;

  ~AdAdapter() override = 0;

  std::string AndroidKey;
  ::Placements AndroidPlacements;
  std::string IOSKey;
  ::Placements IOSPlacements;

  // "AdMob", "Applovin" or "UnityAds" in the concrete adapters; empty (absent) in the base.
  virtual std::string ProviderName() const { return providerName_; }
  bool Initialized() const { return initialized_; }
  // One of this network's app-open, interstitial or rewarded adverts is on the screen: from its SDK's
  // opened event to its closed or failed-to-open event.
  bool IsFullScreenAdShowing() const { return fullScreenShowing_; }

  virtual void Initialize() {}

  virtual void LoadAppOpenAd() {}
  virtual bool IsReadyAppOpenAd() { return false; }
  virtual void ShowAppOpenAd(AdClosed callback);

  virtual void LoadBanner() {}
  virtual bool IsReadyBanner() { return false; }
  virtual void ShowBanner() {}
  virtual void HideBanner() {}

  virtual void LoadMRecBanner() {}
  virtual bool IsReadyMRecBanner() { return false; }
  virtual void ShowMRecBanner() {}
  virtual void HideMRecBanner() {}

  virtual void LoadInterstitial() {}
  virtual void LoadInterstitialMed() {}
  virtual void LoadInterstitialAllPrices() {}
  virtual bool IsReadyInterstitial() { return false; }
  virtual bool IsReadyInterstitialMed() { return false; }
  virtual bool IsReadyInterstitialAllPrices() { return false; }
  // The three variants share one pending close callback.
  virtual void ShowInterstitialMed(AdClosed interstitialClosed);
  virtual void ShowInterstitialAllPrices(AdClosed interstitialClosed);
  virtual void ShowInterstitial(AdClosed interstitialClosed);

  virtual void LoadRewardedVideo() {}
  virtual bool IsReadyRewardedVideo() { return false; }
  virtual void ShowRewardedVideo(RewardedVideoClosed rewardedVideoClosed);

 protected:
  // The settings of the running platform: the iOS pair on an iPhone, the Android pair everywhere else.
  const std::string& Key() const;
  const ::Placements& Placements() const;

  void setInitialized() { initialized_ = true; }
  // From the SDK's full-screen opened (true), closed and failed-to-open (false) events, on any thread.
  void setFullScreenShowing(bool showing) { fullScreenShowing_ = showing; }

  // Called from an SDK event, on any thread: queue the pending callback for the main thread and clear the
  // slot at once, so a repeated event delivers nothing.
  void AppOpenAdClosed();
  void InterstitialClosed();
  void RewardedVideoWatched(const std::string& reward, float amount);

 private:
  std::string providerName_;
  std::atomic<bool> initialized_ = false;  // an SDK may report its start-up on a worker thread
  std::atomic<bool> fullScreenShowing_ = false;
  AdClosed onAppOpenAdClosed;
  AdClosed onInterstitialClosed;
  RewardedVideoClosed onRewardedVideoClosed;
  // Guards the three slots: shows write them on the main thread, SDK events take them on theirs.
  std::mutex pendingLock_;
};
