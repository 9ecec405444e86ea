#include "platform/sdk/unityads_sdk.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;
using Sdk = engine::sdk::UnityAdsSdk;

namespace {

const std::string kInterstitial = "0123456789abcdef";
const std::string kRewarded = "fedcba9876543210";
const std::string kBanner = "aaaaaaaaaaaaaaaa";

// Writes every listener call down, with the thread it came on.
struct Recorder : Sdk::InitializationListener, Sdk::LoadListener, Sdk::ShowListener {
  void note(std::string what) {
    threads.push_back(std::this_thread::get_id());
    calls.push_back(std::move(what));
  }
  void onInitializationComplete() override { note("init complete"); }
  void onInitializationFailed(Sdk::InitializationError e, const std::string& m) override {
    note("init failed " + std::string(Sdk::name(e)) + " " + m);
  }
  void onAdLoaded(const std::string& id) override { note("loaded " + id); }
  void onAdFailedToLoad(const std::string& id, Sdk::LoadError e, const std::string& m) override {
    note("load failed " + id + " " + std::string(Sdk::name(e)) + " " + m);
  }
  void onShowFailure(const std::string& id, Sdk::ShowError e, const std::string&) override {
    note("show failed " + id + " " + std::string(Sdk::name(e)));
  }
  void onShowStart(const std::string& id) override { note("start " + id); }
  void onShowClick(const std::string& id) override { note("click " + id); }
  void onShowComplete(const std::string& id, Sdk::CompletionState s) override {
    // The state is written as its number: 0 skipped, 1 completed, 2 unknown. The shows test pins
    // these values.
    note("complete " + id + " " + std::to_string(static_cast<int>(s)));
  }
  // Empties calls but leaves threads alone, so a test that indexes threads has to clear it first.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
};

class UnityAdsSdkTest : public ::testing::Test {
 protected:
  UnityAdsSdkTest() {
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
  }
  // Replaces the SDK held by the fixture, so a reference returned by an earlier make or started
  // must not be used afterwards.
  Sdk& make(const std::string& profileText) {
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    profile = std::make_unique<AdProfile>(*parsed);
    sdk = std::make_unique<Sdk>(clock, screen, *profile);
    // The test ids say nothing about their format, so the rewarded one is registered here. Without
    // it the placement would count as an interstitial, as kInterstitial does.
    sdk->setPlacementFormat(kRewarded, AdFormat::Rewarded);
    return *sdk;
  }
  Sdk& started(const std::string& profileText) {
    make(profileText).initialize("1234567", false, &rec, owner);
    // Start-up takes between 0.4 and 0.6 s, so one second is ample. The recorded "init complete"
    // is then dropped to give tests an empty list.
    world.run(1.0);
    EXPECT_TRUE(sdk->initialized());
    rec.take();
    return *sdk;
  }
  // Needs a profile whose latency is 1 s, and an empty recorder, since it compares the full list.
  // A failed assertion here leaves this helper but not the calling test.
  void loaded(const std::string& id) {
    sdk->load(id, &rec, owner);
    world.run(1.1);
    ASSERT_EQ(rec.take(), (std::vector<std::string>{"loaded " + id}));
  }

  testing_support::TestWorld world;
  SdkClock clock;
  AdScreen screen;
  std::unique_ptr<AdProfile> profile;
  Lifetime owner;
  Recorder rec;
  std::unique_ptr<Sdk> sdk;  // last: goes first
};

TEST_F(UnityAdsSdkTest, MetadataIsKeptInTheOrderHandedOver) {
  Sdk& sdk = make("normal");
  Sdk::MetaData user{"user", {}}, privacy{"privacy", {}};
  user.set("nonbehavioral", "true");
  privacy.set("mode", "app");
  sdk.setMetaData(user);
  sdk.setMetaData(privacy);
  ASSERT_EQ(sdk.metaData().size(), 2u);
  EXPECT_EQ(sdk.metaData()[0].category, "user");
  EXPECT_EQ(sdk.metaData()[1].category, "privacy");
  EXPECT_EQ(sdk.metaValue("user", "nonbehavioral"), "true");
  EXPECT_EQ(sdk.metaValue("privacy", "mode"), "app");
  // Keys are looked up within their category: "nonbehavioral" was set for "user" and is not found
  // under "privacy".
  EXPECT_EQ(sdk.metaValue("privacy", "nonbehavioral"), std::nullopt);
  Sdk::MetaData later{"privacy", {}};
  later.set("mode", "mixed");
  sdk.setMetaData(later);
  // When a category is handed over twice, the later value wins.
  EXPECT_EQ(sdk.metaValue("privacy", "mode"), "mixed");
}

TEST_F(UnityAdsSdkTest, StartUpCompletesOrFailsAfterItsLatency) {
  Sdk& sdk = make("normal");
  // Fails although initialize follows at once: what counts is the state when load is called. The
  // failure still arrives later, through the listener.
  sdk.load(kInterstitial, &rec, owner);  // before start-up
  sdk.initialize("1234567", true, &rec, owner);
  sdk.initialize("1234567", true, &rec, owner);  // already starting
  EXPECT_EQ(sdk.gameId(), "1234567");
  EXPECT_TRUE(sdk.testMode());
  world.run(0.1);
  EXPECT_EQ(rec.take(),
            (std::vector<std::string>{"load failed 0123456789abcdef INITIALIZE_FAILED UnityAds is "
                                      "not initialized"}));
  // Total 0.4 s, still starting; the next run brings it to 0.6 s and past the latency. The single
  // "init complete" shows that the second initialize added nothing.
  world.run(0.3);
  EXPECT_FALSE(sdk.initialized());
  world.run(0.2);
  EXPECT_TRUE(sdk.initialized());
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"init complete"}));

  make("normal").initialize("", false, &rec, owner);
  world.run(1.0);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"init failed INVALID_ARGUMENT Game ID is empty"}));
  Sdk& blocked = make("normal");
  // Has to be armed before initialize. The given error and message then reach the listener, and
  // the SDK stays uninitialized.
  blocked.failInitialization(Sdk::InitializationError::AdBlockerDetected, "blocked");
  blocked.initialize("1234567", false, &rec, owner);
  world.run(1.0);
  EXPECT_FALSE(blocked.initialized());
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"init failed AD_BLOCKER_DETECTED blocked"}));
}

TEST_F(UnityAdsSdkTest, LoadsCompleteAfterTheProfilesLatencyAsFillNoFillOrError) {
  struct Case {
    const char* profile;
    std::string call;
  };
  for (const Case& c :
       {Case{"unityads=fill:latency=2", "loaded " + kInterstitial},
        Case{"unityads=nofill:latency=2",
             "load failed " + kInterstitial + " NO_FILL No fill for placement " + kInterstitial},
        Case{"unityads=fail:latency=2", "load failed " + kInterstitial +
                                            " INTERNAL_ERROR Internal error while loading "
                                            "placement " +
                                            kInterstitial}}) {
    SCOPED_TRACE(c.profile);
    Sdk& sdk = started(c.profile);
    sdk.load(kInterstitial, &rec, owner);
    // Brackets the 2 s latency from the profile: nothing at 1.9 s, the answer by 2.1 s. Failures
    // wait as long as fills do.
    world.run(1.9);
    EXPECT_TRUE(rec.calls.empty());
    world.run(0.2);
    EXPECT_EQ(rec.take(), (std::vector<std::string>{c.call}));
  }
}

TEST_F(UnityAdsSdkTest, ShowsCompleteWithTheirStateAndTakeTheLoadedAdvert) {
  EXPECT_EQ(static_cast<int>(Sdk::CompletionState::Skipped), 0);
  EXPECT_EQ(static_cast<int>(Sdk::CompletionState::Completed), 1);
  EXPECT_EQ(static_cast<int>(Sdk::CompletionState::Unknown), 2);
  Sdk& sdk = started("unityads=fill:latency=1");
  // This name is recognised as rewarded without being registered, unlike the opaque ids.
  EXPECT_EQ(sdk.placementFormat("Rewarded_Android"), AdFormat::Rewarded);
  EXPECT_EQ(sdk.placementFormat(kInterstitial), AdFormat::Interstitial);

  loaded(kRewarded);
  sdk.show(kRewarded, &rec, owner);
  ASSERT_TRUE(screen.showing());
  EXPECT_EQ(screen.current()->network, AdNetwork::UnityAds);
  EXPECT_EQ(screen.current()->duration, 15.0);
  screen.click();
  world.run(15.1);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"start " + kRewarded, "click " + kRewarded,
                                                  "complete " + kRewarded + " 1"}));
  // The refusal is recorded without running the world, so show failures of this kind arrive within
  // the call.
  sdk.show(kRewarded, &rec, owner);  // taken by the show
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"show failed " + kRewarded + " NOT_READY"}));

  loaded(kRewarded);
  sdk.show(kRewarded, &rec, owner);
  world.run(3.0);
  screen.close();  // early: skipped
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"start " + kRewarded, "complete " + kRewarded + " 0"}));

  loaded(kInterstitial);
  loaded(kRewarded);
  sdk.show(kInterstitial, &rec, owner);
  EXPECT_EQ(screen.current()->duration, 5.0);
  // A show refused with ALREADY_SHOWING does not use up its advert. That is why the same placement
  // starts below without another load.
  sdk.show(kRewarded, &rec, owner);  // one at a time; the rewarded one stays loaded
  world.run(5.1);
  sdk.show(kRewarded, &rec, owner);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"start " + kInterstitial,
                                                  "show failed " + kRewarded + " ALREADY_SHOWING",
                                                  "complete " + kInterstitial + " 1", "start " + kRewarded}));
}

TEST_F(UnityAdsSdkTest, TheProfileFailsOrSkipsShows) {
  Sdk& failing = started("unityads=fail-show:latency=1");
  // Readiness is checked before the profile's fail-show: with nothing loaded the error is
  // NOT_READY, and VIDEO_PLAYER_ERROR needs a loaded advert.
  failing.show(kInterstitial, &rec, owner);
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"show failed " + kInterstitial + " NOT_READY"}));
  loaded(kInterstitial);
  failing.show(kInterstitial, &rec, owner);
  EXPECT_FALSE(screen.showing());
  failing.show(kInterstitial, &rec, owner);  // the failed show took it
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"show failed " + kInterstitial + " VIDEO_PLAYER_ERROR",
                                                  "show failed " + kInterstitial + " NOT_READY"}));

  // The entry for the rewarded format overrides the general one, so only the rewarded advert is
  // skipped.
  Sdk& skipping = started("unityads=fill:latency=1,unityads.rewarded=skip:latency=1");
  loaded(kRewarded);
  skipping.show(kRewarded, &rec, owner);
  // The skip falls halfway through the 15 s advert, at about 7.5 s: still up at 7.4 s, gone at 7.6
  // s.
  world.run(7.4);
  EXPECT_TRUE(screen.showing());
  world.run(0.2);
  EXPECT_FALSE(screen.showing());
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"start " + kRewarded, "complete " + kRewarded + " 0"}));
}

TEST_F(UnityAdsSdkTest, TheBannerShowsAtItsPositionAndHidingDestroysIt) {
  Sdk& sdk = started("unityads=fill:latency=1");
  std::vector<std::string> calls;
  Sdk::BannerLoadOptions options{[&] { calls.push_back("loaded"); },
                                 [&](const std::string& m) { calls.push_back("error " + m); }};
  // Positions are numbers here and names on the screen: 4 gives "bottom", 6 gives "center", and 9
  // matches nothing and changes nothing.
  sdk.setBannerPosition(4);
  sdk.loadBanner(kBanner, options, owner);
  // The request is remembered while the banner loads, so no second showBanner is needed after the
  // loaded callback.
  sdk.showBanner(kBanner);  // appears once loaded
  EXPECT_FALSE(sdk.isBannerLoaded());
  EXPECT_TRUE(screen.banners().empty());
  world.run(1.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"loaded"}));
  EXPECT_TRUE(sdk.isBannerLoaded());
  ASSERT_EQ(screen.banners().size(), 1u);
  EXPECT_EQ(screen.banners()[0].network, AdNetwork::UnityAds);
  EXPECT_EQ(screen.banners()[0].position, "bottom");
  nlohmann::json dump;
  screen.report(dump);
  EXPECT_EQ(dump["networks"]["unityads"]["banner"]["shown"], true) << dump;
  sdk.setBannerPosition(6);
  EXPECT_EQ(screen.banners()[0].position, "center");
  sdk.setBannerPosition(9);  // none: stays
  EXPECT_EQ(screen.banners()[0].position, "center");

  // Hiding also unloads: showing the banner again takes a new loadBanner.
  sdk.hideBanner();
  EXPECT_TRUE(screen.banners().empty());
  EXPECT_FALSE(sdk.isBannerLoaded());
  sdk.showBanner(kBanner);  // destroyed: nothing to show
  EXPECT_TRUE(screen.banners().empty());
  sdk.hideBanner();  // with no banner at all

  sdk.loadBanner(kBanner, options, owner);
  sdk.hideBanner();  // destroyed while loading: no answer
  world.run(1.1);
  // Still the one "loaded" from the first banner. Hiding cancelled the second load, so neither of
  // its callbacks ran.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_FALSE(sdk.isBannerLoaded());

  // Builds a new SDK, so the sdk reference above is no longer valid. The options are reused and
  // add to the same list.
  Sdk& empty = started("unityads=fill:latency=1,unityads.banner=nofill:latency=1");
  empty.loadBanner(kBanner, options, owner);
  world.run(1.1);
  EXPECT_EQ(calls.back(), "error No fill for banner placement " + kBanner);
  EXPECT_FALSE(empty.isBannerLoaded());
}

TEST_F(UnityAdsSdkTest, ListenersAreCalledFromAWorkerThreadWhereTheProfileSaysSoAndNotOnceTheirOwnerIsGone) {
  Sdk& sdk = started("unityads=fill:latency=1,unityads.rewarded=fill:latency=1:worker");
  // Drops the thread noted for start-up, so that index 0 is the interstitial load and index 1 the
  // rewarded one.
  rec.threads.clear();
  loaded(kInterstitial);
  loaded(kRewarded);
  ASSERT_EQ(rec.threads.size(), 2u);
  EXPECT_EQ(rec.threads[0], std::this_thread::get_id());
  EXPECT_NE(rec.threads[1], std::this_thread::get_id());

  auto gone = std::make_unique<Lifetime>();
  sdk.show(kRewarded, &rec, *gone);
  // "start" was already delivered inside show. With the owner gone, the advert still runs its 15 s
  // and leaves the screen, but its completion is not reported.
  gone.reset();
  world.run(15.1);
  EXPECT_FALSE(screen.showing());
  EXPECT_EQ(rec.take(), (std::vector<std::string>{"start " + kRewarded}));
}

}  // namespace
