/*
 * Stands in for an advert network so that a test decides what is ready and when an advert ends.
 * Each load, show and hide is written to a log, and the readiness queries answer from a table the
 * test fills. Show calls also hand their callback to the base class, and the test later raises the
 * close or reward event through that same base class, so the real callback handling is exercised.
 * A second adapter leaves the base class's own behaviour in place and exposes just the events.
 */
#pragma once
// An adapter that serves every format when told to, records the calls it gets and raises close and reward
// events on demand, the way a network's SDK event would.
#include <string>
#include <vector>

#include "ads/ad_adapter.h"

class FakeAdAdapter : public AdAdapter {
 public:
  // The values index `ready`, and `kFormats` gives its size, so it has to stay last.
  enum Format {
    AppOpen,
    Banner,
    MRec,
    Interstitial,
    InterstitialMed,
    InterstitialAllPrices,
    Rewarded,
    kFormats
  };

  std::string name;  // the provider name it reports
  bool ready[kFormats] = {};
  // Not owned: the list must outlive the adapter's calls. Left null, nothing is recorded.
  std::vector<std::string>* calls = nullptr;  // shared by the adapters of one test, "Name.Operation"

  void setReady(bool value) {
    for (bool& r : ready) r = value;
  }

  std::string ProviderName() const override { return name; }
  // Counts as initialized before the call returns, so no frames need to pass.
  void Initialize() override {
    record("Initialize");
    setInitialized();
  }

  // Loading leaves `ready` alone; an advert becomes available when the test sets its entry,
  // whether or not it was loaded.
  void LoadAppOpenAd() override { record("LoadAppOpenAd"); }
  bool IsReadyAppOpenAd() override { return ready[AppOpen]; }
  // Nothing closes by itself: the advert's end comes when the test calls `closeAppOpen`.
  void ShowAppOpenAd(AdClosed callback) override {
    record("ShowAppOpenAd");
    AdAdapter::ShowAppOpenAd(std::move(callback));
  }

  void LoadBanner() override { record("LoadBanner"); }
  bool IsReadyBanner() override { return ready[Banner]; }
  void ShowBanner() override { record("ShowBanner"); }
  void HideBanner() override { record("HideBanner"); }

  void LoadMRecBanner() override { record("LoadMRecBanner"); }
  bool IsReadyMRecBanner() override { return ready[MRec]; }
  void ShowMRecBanner() override { record("ShowMRecBanner"); }
  void HideMRecBanner() override { record("HideMRecBanner"); }

  void LoadInterstitial() override { record("LoadInterstitial"); }
  void LoadInterstitialMed() override { record("LoadInterstitialMed"); }
  void LoadInterstitialAllPrices() override { record("LoadInterstitialAllPrices"); }
  bool IsReadyInterstitial() override { return ready[Interstitial]; }
  bool IsReadyInterstitialMed() override { return ready[InterstitialMed]; }
  bool IsReadyInterstitialAllPrices() override { return ready[InterstitialAllPrices]; }
  void ShowInterstitial(AdClosed callback) override {
    record("ShowInterstitial");
    AdAdapter::ShowInterstitial(std::move(callback));
  }
  void ShowInterstitialMed(AdClosed callback) override {
    record("ShowInterstitialMed");
    AdAdapter::ShowInterstitialMed(std::move(callback));
  }
  void ShowInterstitialAllPrices(AdClosed callback) override {
    record("ShowInterstitialAllPrices");
    AdAdapter::ShowInterstitialAllPrices(std::move(callback));
  }

  void LoadRewardedVideo() override { record("LoadRewardedVideo"); }
  bool IsReadyRewardedVideo() override { return ready[Rewarded]; }
  void ShowRewardedVideo(RewardedVideoClosed callback) override {
    record("ShowRewardedVideo");
    AdAdapter::ShowRewardedVideo(std::move(callback));
  }

  // The SDK events.
  void closeAppOpen() { AppOpenAdClosed(); }
  // One event serves all three interstitial price levels.
  void closeInterstitial() { InterstitialClosed(); }
  void reward(const std::string& reward, float amount) { RewardedVideoWatched(reward, amount); }
  // A full-screen advert of this network goes up (true) or ends (false).
  void fullScreenShown(bool shown) { setFullScreenShowing(shown); }

  using AdAdapter::Key;
  using AdAdapter::Placements;

 private:
  // With the name "A", `LoadBanner` adds "A.LoadBanner"; a shared list therefore also shows the
  // order of calls between adapters.
  void record(const std::string& op) {
    if (calls) calls->push_back(name + "." + op);
  }
};

// Overrides nothing but its name.
class BareAdAdapter : public AdAdapter {
 public:
  void closeAppOpen() { AppOpenAdClosed(); }
  void closeInterstitial() { InterstitialClosed(); }
  void reward(const std::string& reward, float amount) { RewardedVideoWatched(reward, amount); }
};
