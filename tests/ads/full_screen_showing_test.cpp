// The ad manager says whether a full-screen advert is on the screen, whichever network or the loading cover
// put it there, from the networks' own opened and closed events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ads/ad_manager.h"
#include "ads/adapters/adapter_admob.h"
#include "ads/admob_interstiial_loading.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/applovin_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "platform/sdk/unityads_sdk.h"
#include "support/test_world.h"

namespace {

using namespace engine::sdk;

// These statics outlive a single test. Clearing them, queued tasks included, keeps one case's
// objects from being used by the next.
void resetStatics() {
  AdManager::_instance.reset();
  AdmobInterstiialLoading::_instance.reset();
  AdapterAdMob::designedForFamiliesSource = nullptr;
  ThreadSaveExecutor::clearTasks();
  ThreadSaveExecutor::Instance.reset();
}

// The three real adapters and the manager over the three SDK stand-ins, every network started and its
// full-screen formats loaded; the loading cover's interstitial beside them. Adverts close only when told.
struct Networks {
  // The order matters: clear the statics, parse the profile, register the SDKs, load the scene,
  // then start the networks and request the adverts.
  explicit Networks(const std::string& profileText) {
    resetStatics();
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    // A profile that does not parse fails the test but does not stop the constructor, which goes
    // on with the default profile.
    if (parsed) profile = *parsed;
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
    screen.setClosesItself(false);
    admob = std::make_unique<AdmobSdk>(clock, screen, profile);
    applovin = std::make_unique<ApplovinSdk>(clock, screen, profile);
    unity = std::make_unique<UnityAdsSdk>(clock, screen, profile);
    // Registered before the scene loads, so the services are already in the engine when the
    // scene's components are created.
    world.engine.setService<AdmobSdk>(admob.get());
    world.engine.setService<ApplovinSdk>(applovin.get());
    world.engine.setService<UnityAdsSdk>(unity.get());
    world.addScene("Splash", R"([
      {"name": "Advertising", "components": [
        {"type": "AdapterAdMob", "fields": {"AndroidPlacements": {
          "loadAppOpenAd": true, "appOpenAdId": "ca-app-pub-7215839046281573/1093856274",
          "loadInterstitial": true, "interstitialId": "ca-app-pub-7215839046281573/5172938460",
          "loadRewardedVideo": true, "rewardedVideoId": "ca-app-pub-7215839046281573/8529164037"}}},
        {"type": "AdapterUnityAds", "fields": {"AndroidKey": "4d8f0b2c6a9e1375", "AndroidPlacements": {
          "loadInterstitial": true, "interstitialId": "2b6f0d4a8c3e1597",
          "loadRewardedVideo": true, "rewardedVideoId": "7e3a9c1f5b0d2468"}}},
        {"type": "AdapterApplovin", "fields": {"AndroidKey": "5f2b9c4e8a1d7036", "AndroidPlacements": {
          "loadAppOpenAd": true, "appOpenAdId": "3c9e1a7b5d2f8046",
          "loadInterstitial": true, "interstitialId": "6d0b8f2a4c1e9735",
          "loadRewardedVideo": true, "rewardedVideoId": "a2c4e6f8b0d13579"}}},
        {"type": "AdManager"}]},
      {"name": "LoadingAd", "components": [{"type": "AdmobInterstiialLoading", "fields": {
        "interstitialId": "ca-app-pub-7215839046281573/4928173650"}}]}])");
    EXPECT_TRUE(world.engine.loadSceneNow("Splash")) << world.engine.lastLoadError();
    manager = AdManager::Instance();
    admob->initialize(owner, [](auto) {});
    manager->Initialize();
    // Runs 0.1 past AdMob's start latency, so its SDK is up before the first adapter is
    // initialized and the cover asks for its interstitial.
    world.run(AdmobSdk::kStartLatency + 0.1);
    manager->adAdapters[0]->Initialize();
    AdmobInterstiialLoading::Instance()->LoadInterstitial();
    // The cases use a latency of 1, so a run of 4 leaves ample room for every load to finish
    // before a test shows anything.
    world.run(4);
  }
  // The body runs before any member is destroyed, so the statics are cleared while the world and
  // the SDKs still exist.
  ~Networks() { resetStatics(); }

  // The clock and the screen are declared before the world and so are destroyed after it; its
  // engine was given pointers to both.
  SdkClock clock;
  AdScreen screen;
  testing_support::TestWorld world;
  AdProfile profile;
  std::unique_ptr<AdmobSdk> admob;
  std::unique_ptr<ApplovinSdk> applovin;
  std::unique_ptr<UnityAdsSdk> unity;
  engine::Lifetime owner;
  AdManager* manager = nullptr;
};

enum class Show { AppOpen, Interstitial, Rewarded, LoadingCover };

// The loading cover is shown through its own instance, not through the manager, yet the manager is
// still expected to report it. The rewarded callback is empty because no reward is checked here.
void show(Networks& n, Show what) {
  switch (what) {
    case Show::AppOpen:
      n.manager->ShowAppOpenAd();
      break;
    case Show::Interstitial:
      n.manager->ShowInterstitial();
      break;
    case Show::Rewarded:
      n.manager->ShowRewardedVideo(AdManager::AdClosed([] {}));
      break;
    case Show::LoadingCover:
      AdmobInterstiialLoading::Instance()->ShowInterstitial();
      break;
  }
}

}  // namespace

TEST(FullScreenShowingTest, TrueFromTheAdvertsOpeningToItsCloseOrFailureForEveryNetworkAndFormat) {
  struct Case {
    const char* profile;  // the one network that fills, then how it shows
    Show what;
    AdNetwork shownBy;
  };
  // "none" first turns every network off, then one is switched on, so the advert can only come
  // from that one. Unity Ads has no app-open row because the scene gives it no such placement, and
  // the loading cover appears with AdMob alone.
  const Case cases[] = {
      {"none,admob=fill:latency=1", Show::AppOpen, AdNetwork::AdMob},
      {"none,admob=fill:latency=1", Show::Interstitial, AdNetwork::AdMob},
      {"none,admob=fill:latency=1", Show::Rewarded, AdNetwork::AdMob},
      {"none,admob=fill:latency=1", Show::LoadingCover, AdNetwork::AdMob},
      {"none,unityads=fill:latency=1", Show::Interstitial, AdNetwork::UnityAds},
      {"none,unityads=fill:latency=1", Show::Rewarded, AdNetwork::UnityAds},
      {"none,applovin=fill:latency=1", Show::AppOpen, AdNetwork::Applovin},
      {"none,applovin=fill:latency=1", Show::Interstitial, AdNetwork::Applovin},
      {"none,applovin=fill:latency=1", Show::Rewarded, AdNetwork::Applovin},
  };
  for (const Case& c : cases) {
    // Each case runs twice, once with an advert that opens and once with one that loads but fails
    // to show.
    for (bool failsToShow : {false, true}) {
      const std::string network(networkName(c.shownBy));
      // A later entry for the same network overrides the earlier one:
      // "none,admob=fill:latency=1,admob=fail-show:latency=1" ends as fail-show.
      const std::string profile =
          std::string(c.profile) + (failsToShow ? "," + network + "=fail-show:latency=1" : "");
      SCOPED_TRACE(profile + " show " + std::to_string(static_cast<int>(c.what)));
      // Built anew for every run, so no advert or flag carries over.
      Networks n(profile);
      EXPECT_FALSE(n.manager->IsFullScreenAdShowing());
      n.manager->ShowBanner();  // a banner is not a full-screen advert
      show(n, c.what);
      // One frame lets the show request reach its opened or failed event before the state is read.
      n.world.frames(1);
      // After a failed show the flag must be down, or the game would go on believing an advert
      // covers it. There is nothing to close, so the rest is skipped.
      if (failsToShow) {
        EXPECT_FALSE(n.screen.showing());
        EXPECT_FALSE(n.manager->IsFullScreenAdShowing());
        continue;
      }
      // Has to be an ASSERT, since the next line dereferences the current advert.
      ASSERT_TRUE(n.screen.showing());
      EXPECT_EQ(n.screen.current()->network, c.shownBy);
      EXPECT_TRUE(n.manager->IsFullScreenAdShowing());
      // The advert does not close itself here, so the flag must hold for as long as it stays up.
      n.world.run(3);
      EXPECT_TRUE(n.manager->IsFullScreenAdShowing());
      // The flag is read straight after the close, with no frame between, and again two frames
      // later to catch a late event that would raise it again.
      n.screen.close();
      EXPECT_FALSE(n.manager->IsFullScreenAdShowing());
      n.world.frames(2);
      EXPECT_FALSE(n.manager->IsFullScreenAdShowing());
    }
  }
}
