#include "ads/admob_interstiial_loading.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/core/engine.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "support/test_world.h"

namespace {

using engine::sdk::AdFormat;
using engine::sdk::AdmobSdk;

constexpr const char* kUnit = "ca-app-pub-3940256099942544/1033173712";

// A splash scene with the loading interstitial, over an AdMob stand-in on the given profile.
struct LoadingWorld {
  explicit LoadingWorld(const std::string& profileText, const std::string& id = kUnit) {
    // A leftover instance would count as the first one, and the component in the new scene would
    // then destroy its own object as a later copy.
    AdmobInterstiialLoading::_instance.reset();
    AdmobInterstiialLoading::designedForFamilies = "true";
    std::string error;
    auto parsed = engine::sdk::AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) profile = *parsed;
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
    sdk = std::make_unique<AdmobSdk>(clock, screen, profile);
    world.engine.setService<AdmobSdk>(sdk.get());
    // The id is pasted into the scene text without escaping, so it must not contain quotes or
    // backslashes.
    world.addScene("Splash", R"([{"name": "LoadingAd", "components": [{"type": "AdmobInterstiialLoading",
        "fields": {"interstitialId": ")" + id + R"("}}]}])");
    EXPECT_TRUE(world.engine.loadSceneNow("Splash")) << world.engine.lastLoadError();
    loading = AdmobInterstiialLoading::Instance();
  }
  ~LoadingWorld() {
    AdmobInterstiialLoading::_instance.reset();
    AdmobInterstiialLoading::designedForFamilies.reset();
  }

  engine::sdk::SdkClock clock;
  engine::sdk::AdScreen screen;
  testing_support::TestWorld world;
  engine::sdk::AdProfile profile;
  std::unique_ptr<AdmobSdk> sdk;
  AdmobInterstiialLoading* loading = nullptr;
};

TEST(AdmobInterstiialLoadingTest, TheFirstIsKeptAcrossSceneLoadsAndALaterCopyDestroysItsObject) {
  LoadingWorld w("admob=fill:latency=1");
  ASSERT_TRUE(w.loading);
  w.world.addScene("Menu", R"([{"name": "MenuRoot"}, {"name": "LoadingAd", "components": [
      {"type": "AdmobInterstiialLoading", "fields": {"interstitialId": ""}}]}])");
  w.world.engine.loadScene("Menu");
  // The scene change was requested with loadScene, so frames have to run before the new scene is
  // in place and the second copy is gone.
  w.world.frames(3);
  ASSERT_TRUE(w.world.engine.find("MenuRoot"));
  EXPECT_EQ(AdmobInterstiialLoading::Instance(), w.loading);
  EXPECT_EQ(engine::FindObjectsOfType<AdmobInterstiialLoading>().size(), 1u);
  // The copy in Menu has an empty id, so finding kUnit here proves that the survivor is the first
  // component.
  EXPECT_EQ(w.loading->interstitialId, kUnit);
}

TEST(AdmobInterstiialLoadingTest, ALoadSendsTheTrimmedIdWithTheFamiliesExtraAndTheKeyword) {
  std::string padded = "  ";
  padded.append(kUnit).append(" ");  // one append at a time: GCC 12 misreads a chain of + here
  LoadingWorld w("admob=fill:latency=1", padded);
  ASSERT_TRUE(w.loading);
  w.loading->LoadInterstitial();
  ASSERT_EQ(w.sdk->requests().size(), 1u);
  const AdmobSdk::SentRequest& sent = w.sdk->requests()[0];
  EXPECT_EQ(sent.format, AdFormat::Interstitial);
  EXPECT_EQ(sent.adUnitId, kUnit);
  EXPECT_EQ(sent.request.extras, (std::map<std::string, std::string>{{"is_designed_for_families", "true"}}));
  EXPECT_EQ(sent.request.keywords, std::vector<std::string>{AdmobInterstiialLoading::kRequestKeyword});
  EXPECT_FALSE(w.loading->IsReadyInterstitial());
  // Goes past the latency of 1 second; until then the load is under way and the ad is not ready.
  w.world.run(1.1);
  EXPECT_TRUE(w.loading->IsReadyInterstitial());
}

TEST(AdmobInterstiialLoadingTest, NoIdOrAFailedLoadLeavesItNeverReadyAndAShowDoesNothing) {
  struct Case {
    const char* profile;
    const char* id;
    // How many requests the SDK records. An empty id stops in the component and gives 0, while a
    // malformed id is still passed on and refused there, which gives 1.
    size_t requests;
  };
  const Case cases[] = {
      {"admob=fill:latency=1", "", 0},
      {"admob=nofill:latency=1", kUnit, 1},
      {"admob=fail:latency=1", kUnit, 1},
      {"admob=fill:latency=1", "ca-app-pub-1/2", 1},  // not an ad-unit id: the SDK refuses it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " \"" + c.id + "\"");
    LoadingWorld w(c.profile, c.id);
    ASSERT_TRUE(w.loading);
    w.loading->LoadInterstitial();
    EXPECT_EQ(w.sdk->requests().size(), c.requests);
    // A full minute leaves time for a retry, which would raise the request count.
    w.world.run(60);
    EXPECT_FALSE(w.loading->IsReadyInterstitial());
    EXPECT_EQ(w.sdk->requests().size(), c.requests);  // never retried
    w.loading->ShowInterstitial();
    EXPECT_FALSE(w.screen.showing());
    EXPECT_FALSE(w.loading->isLoadingInsterstitialShown);
  }
}

TEST(AdmobInterstiialLoadingTest, AShowBeforeTheLoadCompletesDoesNothing) {
  LoadingWorld w("admob=fill:latency=2");
  ASSERT_TRUE(w.loading);
  w.loading->LoadInterstitial();
  // Halfway through the latency of 2 seconds, so there is nothing to show yet.
  w.world.run(1);
  w.loading->ShowInterstitial();
  EXPECT_FALSE(w.screen.showing());
  EXPECT_FALSE(w.loading->isLoadingInsterstitialShown);
  // Brings the total to 2.1 seconds. The load completes normally, so the early show neither
  // cancelled it nor used it up.
  w.world.run(1.1);
  EXPECT_TRUE(w.loading->IsReadyInterstitial());
}

TEST(AdmobInterstiialLoadingTest, ItShowsOnceAndIsNeverReadyAgainInThatRun) {
  LoadingWorld w("admob=fill:latency=1");
  ASSERT_TRUE(w.loading);
  w.loading->LoadInterstitial();
  w.world.run(1.1);
  ASSERT_TRUE(w.loading->IsReadyInterstitial());
  w.loading->ShowInterstitial();
  ASSERT_TRUE(w.screen.showing());
  EXPECT_EQ(w.screen.current()->format, AdFormat::Interstitial);
  EXPECT_TRUE(w.loading->isLoadingInsterstitialShown);
  // This world leaves the screen's self-closing as it is, so the ad ends by itself after its full
  // duration.
  w.world.run(AdmobSdk::kFullScreenDuration + 1);
  EXPECT_FALSE(w.screen.showing());
  EXPECT_FALSE(w.loading->IsReadyInterstitial());
  w.loading->ShowInterstitial();
  EXPECT_FALSE(w.screen.showing());
  // The flag records that the ad has been shown, not that it is on screen, so it stays set after
  // the close.
  EXPECT_TRUE(w.loading->isLoadingInsterstitialShown);
  EXPECT_EQ(w.sdk->requests().size(), 1u);  // not reloaded after the show
}

TEST(AdmobInterstiialLoadingTest, ALoadReplacesAndDestroysTheHeldInterstitial) {
  LoadingWorld w("admob=fill:latency=1");
  ASSERT_TRUE(w.loading);
  w.loading->LoadInterstitial();
  w.world.run(1.1);
  // A shared copy keeps the first ad alive after the component lets go of it, so that its
  // destroyed state can still be read.
  std::shared_ptr<engine::sdk::AdmobAd> first = w.loading->interstitialAd;
  ASSERT_TRUE(first);
  w.loading->LoadInterstitial();
  EXPECT_TRUE(first->destroyed());
  // The held ad is destroyed when the new load starts, not when it completes, so nothing is ready
  // in between.
  EXPECT_FALSE(w.loading->IsReadyInterstitial());
  w.world.run(1.1);
  ASSERT_TRUE(w.loading->interstitialAd);
  EXPECT_NE(w.loading->interstitialAd, first);
  w.loading->DestroyInterstitialAd();
  // Destroying also clears the component's pointer, which leaves it as it was before a load.
  EXPECT_FALSE(w.loading->interstitialAd);
  EXPECT_FALSE(w.loading->IsReadyInterstitial());
}

}  // namespace
