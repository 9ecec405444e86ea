/*
 * Exercises AdapterUnityAds against a simulated Unity Ads SDK, from start-up through loading and
 * showing to the callbacks and log lines. makeSdk() registers an SDK that behaves as its profile
 * text says, and started() initialises the adapter, runs past start-up and loading and discards
 * the lines so far. Tests then compare take() with exact lines, so one unexpected message fails
 * them. Several tests also call the adapter's listener methods directly, to feed it repeated
 * answers or answers for other placements. Callbacks are queued for the main thread, so a frame
 * has to pass before their effect is checked.
 */
#include "ads/adapters/adapter_unityads.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/simple_logger.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;
using Sdk = engine::sdk::UnityAdsSdk;
using Lines = std::vector<std::string>;

namespace {

const std::string kInterstitial = "0123456789abcdef";
const std::string kRewarded = "fedcba9876543210";
const std::string kBanner = "a1b2c3d4e5f60718";

class AdapterUnityAdsTest : public ::testing::Test {
 protected:
  AdapterUnityAdsTest() {
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
  }
  // Resets the static executor and the logger before use, so that nothing queued or logged by an
  // earlier test is seen here.
  void SetUp() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::resetForTests();
    SimpleLogger::Initialize();
    world.frames(1);
    makeAdapter();
  }
  // A fresh adapter with every full-screen format and the banner switched on.
  void makeAdapter() {
    // Tests call this again when they need an adapter that has not started yet, since a started
    // one ignores a further Initialize. adapter then points at the new component, and the earlier
    // object is not removed.
    adapter = world.engine.createObject("Advertising")->AddComponent<AdapterUnityAds>();
    adapter->AndroidKey = " 1234567 ";
    // A reference, so the edits below reach the adapter's own placements. The interstitial and
    // rewarded ids are padded with spaces or a tab, and the banner id is not.
    Placements& p = adapter->AndroidPlacements;
    p.loadBanner = p.loadInterstitial = p.loadRewardedVideo = true;
    p.bannerAdPosition = BannerAdPosition::BottomCenter;
    p.bannerId = kBanner;
    p.interstitialId = " " + kInterstitial + "\t";
    p.rewardedVideoId = kRewarded + " ";
  }
  // Tasks left in the queue may refer to local variables of the finished test, so they are dropped
  // and not run.
  void TearDown() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::resetForTests();
  }
  // The runtime's SDK stand-in under the profile, held as the engine's service.
  Sdk& makeSdk(const std::string& profileText) {
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. Each call replaces the SDK, so a reference returned earlier must not be used
    // afterwards.
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    profile = std::make_unique<AdProfile>(*parsed);
    sdk = std::make_unique<Sdk>(clock, screen, *profile);
    // Set again on each call, as the engine holds a plain pointer and the SDK it pointed to before
    // has just been destroyed.
    world.engine.setService<Sdk>(sdk.get());
    return *sdk;
  }
  // Started and every switched-on format loaded (start-up 0.5 s, loads 1 s).
  void started(const std::string& profileText) {
    makeSdk(profileText);
    adapter->Initialize();
    // Start-up and load end at about 1.5 s, so 1.7 s leaves a small margin.
    world.run(1.7);
    ASSERT_TRUE(adapter->Initialized());
    take();
  }
  // The advert lines written since the last take, errors marked "! ".
  Lines take() {
    // No filter by name: whatever the log captured is returned in full, so the "UnityAds " prefix
    // is part of the expected texts.
    Lines out;
    std::vector<LogLine> all = log.lines();
    for (size_t i = seen; i < all.size(); ++i)
      out.push_back((all[i].type == LogType::Error ? "! " : "") + all[i].message);
    // Moves past the lines just returned, so the next call begins after them.
    seen = all.size();
    return out;
  }

  testing_support::TestWorld world;
  SdkClock clock;
  AdScreen screen;
  test::LogCapture log;
  size_t seen = 0;
  // Declared before sdk, which is built on it, so it outlives the SDK on destruction.
  std::unique_ptr<AdProfile> profile;
  std::unique_ptr<Sdk> sdk;
  // Not owned by the fixture; makeAdapter() sets it.
  AdapterUnityAds* adapter = nullptr;
};

TEST_F(AdapterUnityAdsTest, StartsWithTheTrimmedGameIdThenLoadsTheSwitchedOnFormats) {
  Sdk& unity = makeSdk("unityads=fill:latency=1");
  // Switched on to show that it has no effect: no line appears for these two formats and they do
  // not become ready.
  adapter->AndroidPlacements.loadAppOpenAd = adapter->AndroidPlacements.loadMRecBanner = true;
  adapter->Initialize();
  // The id is known to the SDK right after Initialize, before start-up has finished, and without
  // the spaces set in makeAdapter().
  EXPECT_EQ(unity.gameId(), "1234567");
  EXPECT_FALSE(unity.testMode());
  // Our hex ids do not say which is rewarded; the adapter tells the SDK.
  EXPECT_EQ(unity.placementFormat(kRewarded), AdFormat::Rewarded);
  EXPECT_EQ(unity.placementFormat(kInterstitial), AdFormat::Interstitial);
  EXPECT_EQ(unity.placementFormat(kBanner), AdFormat::Banner);
  // Start-up takes 0.5 s: at 0.4 s nothing has happened, and at 0.6 s the adapter is initialised
  // and has begun its loads.
  world.run(0.4);
  EXPECT_FALSE(adapter->Initialized());
  EXPECT_TRUE(take().empty());
  world.run(0.2);
  EXPECT_TRUE(adapter->Initialized());
  EXPECT_EQ(take(), (Lines{"UnityAds initialization complete.", "UnityAds creating banner view.",
                           "UnityAds banner view created.", "UnityAds loading banner ad.",
                           "UnityAds loading Interstitial ad.", "UnityAds loading rewarded ad."}));
  EXPECT_FALSE(adapter->IsReadyInterstitial() || adapter->IsReadyRewardedVideo() || adapter->IsReadyBanner());
  // The loads began at about 0.5 s with a latency of 1 s, so they are done by 1.7 s but not at the
  // check before this.
  world.run(1.1);
  EXPECT_EQ(take(), (Lines{"UnityAds banner view loaded.", "UnityAds interstitial ad loaded.",
                           "UnityAds rewarded ad loaded."}));
  EXPECT_TRUE(adapter->IsReadyInterstitial() && adapter->IsReadyRewardedVideo() && adapter->IsReadyBanner());
  EXPECT_FALSE(adapter->IsReadyAppOpenAd() || adapter->IsReadyMRecBanner());
  EXPECT_FALSE(adapter->IsReadyInterstitialMed() || adapter->IsReadyInterstitialAllPrices());
  adapter->Initialize();  // already started: nothing again
  world.run(1.1);
  EXPECT_TRUE(take().empty());
}

TEST_F(AdapterUnityAdsTest, AFailedOrImpossibleStartLeavesItUninitialised) {
  adapter->Initialize();  // no SDK in this engine
  adapter->LoadInterstitial();
  adapter->LoadBanner();
  adapter->HideBanner();
  EXPECT_FALSE(adapter->IsReadyBanner());
  EXPECT_FALSE(adapter->Initialized());
  Lines lines = take();
  // Makes sure there is a first line before it is read; only its error mark and prefix are
  // checked.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("! UnityAds ", 0), 0u) << lines[0];

  // The same adapter is tried again now that a service exists. The first attempt did not mark it
  // as started, so this one reaches the SDK and gets its failure.
  makeSdk("all=fill").failInitialization(Sdk::InitializationError::AdBlockerDetected, "blocked");
  adapter->Initialize();
  world.run(5.0);
  EXPECT_FALSE(adapter->Initialized());
  EXPECT_EQ(take(), (Lines{"! UnityAds initialization failed with error : AD_BLOCKER_DETECTED - blocked"}));
}

TEST_F(AdapterUnityAdsTest, ThePrivacyMetadataGoesBeforeStartUpOnlyForChildren) {
  for (bool children : {false, true}) {
    SCOPED_TRACE(children);
    // A new adapter for each value, because the metadata is sent during Initialize and that has an
    // effect only once per started adapter.
    makeAdapter();
    Sdk& unity = makeSdk("normal");
    adapter->directedForChildren = children;
    adapter->Initialize();
    // Checked without letting any time pass, so the metadata must have been set within the
    // Initialize call itself.
    if (!children) {
      EXPECT_TRUE(unity.metaData().empty());
      continue;
    }
    // The order counts as well: "user" comes first, then "privacy".
    ASSERT_EQ(unity.metaData().size(), 2u);
    EXPECT_EQ(unity.metaData()[0].category, "user");
    EXPECT_EQ(unity.metaData()[0].entries,
              (std::vector<std::pair<std::string, std::string>>{{"nonbehavioral", "true"}}));
    EXPECT_EQ(unity.metaData()[1].category, "privacy");
    EXPECT_EQ(unity.metaData()[1].entries,
              (std::vector<std::pair<std::string, std::string>>{{"mode", "app"}}));
  }
}

// Load, ready, show, close: the caller's callback once, on the main thread, never inside the SDK's event.
TEST_F(AdapterUnityAdsTest, EachFullScreenFormatDeliversItsCallbackOnceOnALaterFrame) {
  struct Case {
    const char* profile;
    bool rewarded;
    double duration;
  };
  // Both formats, each with events raised on the main thread and on a worker thread. The durations
  // are how long each advert stays on the screen.
  for (const Case& c :
       {Case{"unityads=fill:latency=1", false, 5.0}, Case{"unityads=fill:latency=1", true, 15.0},
        Case{"unityads=fill:latency=1:worker", false, 5.0},
        Case{"unityads=fill:latency=1:worker", true, 15.0}}) {
    SCOPED_TRACE(std::string(c.profile) + (c.rewarded ? " rewarded" : " interstitial"));
    makeAdapter();
    started(c.profile);
    int delivered = 0;
    std::thread::id deliveredOn;
    std::string provider, reward;
    float amount = 0;
    if (c.rewarded) {
      ASSERT_TRUE(adapter->IsReadyRewardedVideo());
      adapter->ShowRewardedVideo([&](const std::string& p, const std::string& r, float a) {
        ++delivered;
        deliveredOn = std::this_thread::get_id();
        provider = p, reward = r, amount = a;
      });
      // Showing uses up the loaded advert, so readiness drops at once.
      EXPECT_FALSE(adapter->IsReadyRewardedVideo());
    } else {
      ASSERT_TRUE(adapter->IsReadyInterstitial());
      adapter->ShowInterstitial([&] {
        ++delivered;
        deliveredOn = std::this_thread::get_id();
      });
      EXPECT_FALSE(adapter->IsReadyInterstitial());
    }
    // Runs just past the advert's own end, 5.1 s or 15.1 s, which also gives the queued callback
    // its frame.
    world.run(c.duration + 0.1);
    EXPECT_EQ(delivered, 1);
    // Holds for the worker profiles too, where the completion event itself arrives on another
    // thread.
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
    const std::string what = c.rewarded ? "rewarded" : "interstitial";
    // The four lines differ only in the format's name, except that the interstitial's "loading"
    // line has a capital letter and is spelled out.
    EXPECT_EQ(
        take(),
        (Lines{"UnityAds showing " + what + " ad.", "UnityAds " + what + " ad full screen content opened.",
               "UnityAds " + what + " ad full screen content closed.",
               c.rewarded ? "UnityAds loading rewarded ad." : "UnityAds loading Interstitial ad."}));
    if (c.rewarded) {
      EXPECT_EQ(provider, "UnityAds");
      EXPECT_EQ(reward, "");
      EXPECT_EQ(amount, 1.0f);
    }
    // A repeated completion event delivers nothing more; the reload made it ready again.
    adapter->onShowComplete(c.rewarded ? kRewarded : kInterstitial, Sdk::CompletionState::Completed);
    // Waits out the reload's latency of 1 s before readiness is checked.
    world.run(1.1);
    EXPECT_EQ(delivered, 1);
    EXPECT_TRUE(c.rewarded ? adapter->IsReadyRewardedVideo() : adapter->IsReadyInterstitial());
    take();
  }
}

TEST_F(AdapterUnityAdsTest, CallbacksAreQueuedNotRunInsideTheEvent) {
  started("unityads=fill:latency=1");
  int closed = 0, paid = 0;
  adapter->ShowInterstitial([&] { ++closed; });
  // Raised by hand on this thread while the advert is still open. If the adapter ran the callback
  // directly, closed would be 1 already on the next line.
  adapter->onShowComplete(kInterstitial, Sdk::CompletionState::Completed);
  EXPECT_EQ(closed, 0);
  world.frames(1);
  EXPECT_EQ(closed, 1);
  // Only the event was sent by hand, so the interstitial is still on the screen and is taken off
  // before the rewarded video is shown.
  screen.skip();
  world.run(1.1);
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++paid; });
  adapter->onShowComplete(kRewarded, Sdk::CompletionState::Completed);
  EXPECT_EQ(paid, 0);
  world.frames(1);
  EXPECT_EQ(paid, 1);
}

// One listener serves both formats: the placement id alone says which one an answer is for.
TEST_F(AdapterUnityAdsTest, AnswersAreMatchedToTheirFormatByPlacementId) {
  started("unityads=fill:latency=1");
  int closed = 0, paid = 0;
  auto pay = [&](const std::string&, const std::string&, float) { ++paid; };
  adapter->ShowRewardedVideo(pay);
  take();

  // An id that belongs to neither format goes through the listener methods one by one. They must
  // write no line, pay nothing and change no readiness, even for the loaded event.
  adapter->onAdLoaded("00000000ffffffff");
  adapter->onAdFailedToLoad("00000000ffffffff", Sdk::LoadError::NoFill, "none");
  adapter->onShowStart("00000000ffffffff");
  adapter->onShowClick("00000000ffffffff");
  adapter->onShowFailure("00000000ffffffff", Sdk::ShowError::InternalError, "x");
  adapter->onShowComplete("00000000ffffffff", Sdk::CompletionState::Completed);
  world.frames(2);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(adapter->IsReadyRewardedVideo());

  // The interstitial's completion while a rewarded video is pending: no reward, an interstitial reload.
  adapter->onShowComplete(kInterstitial, Sdk::CompletionState::Completed);
  world.frames(2);
  EXPECT_EQ(paid, 0);
  EXPECT_EQ(take(), (Lines{"UnityAds interstitial ad full screen content closed.",
                           "UnityAds loading Interstitial ad."}));
  // The pending reward callback has survived the interstitial's completion and is delivered by its
  // own.
  adapter->onShowClick(kRewarded);
  adapter->onShowComplete(kRewarded, Sdk::CompletionState::Completed);
  world.frames(2);
  EXPECT_EQ(paid, 1);
  EXPECT_EQ(take(),
            (Lines{"UnityAds rewarded ad was clicked.", "UnityAds rewarded ad full screen content closed.",
                   "UnityAds loading rewarded ad."}));

  screen.skip();  // the rewarded video on the screen
  world.run(1.1);
  ASSERT_TRUE(adapter->IsReadyInterstitial());
  adapter->ShowInterstitial([&] { ++closed; });
  // Adding 100 tells the two callbacks apart: closed ends at 1 if only the first one runs, and at
  // 100 or more if this one does.
  adapter->ShowInterstitial([&] { closed += 100; });  // not ready now: no line, the first stays pending
  // The rewarded format has nothing pending here, and its completion must not release the
  // interstitial's callback.
  adapter->onShowComplete(kRewarded, Sdk::CompletionState::Completed);
  world.frames(2);
  EXPECT_EQ(closed, 0);
  // A skipped interstitial still counts as closed, whereas a skipped rewarded video pays nothing.
  adapter->onShowComplete(kInterstitial, Sdk::CompletionState::Skipped);
  world.frames(2);
  EXPECT_EQ(closed, 1);
  Lines lines = take();
  // Counted and not compared as a list, since reload and completion lines of both formats are
  // mixed in.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "UnityAds showing interstitial ad."), 1) << lines.size();

  // One id for both formats: every answer runs both rows.
  adapter->AndroidPlacements.rewardedVideoId = kInterstitial;
  // The id was changed after start-up and the next answer already follows it, so the adapter reads
  // its placements when the event arrives and does not keep an earlier copy.
  adapter->onAdLoaded(kInterstitial);
  EXPECT_EQ(take(), (Lines{"UnityAds interstitial ad loaded.", "UnityAds rewarded ad loaded."}));
  EXPECT_TRUE(adapter->IsReadyInterstitial() && adapter->IsReadyRewardedVideo());
}

TEST_F(AdapterUnityAdsTest, ASkippedRewardedVideoPaysNothingAndIsReloaded) {
  started("unityads=fill:latency=1,unityads.rewarded=skip:latency=1");
  int paid = 0;
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++paid; });
  // The skip comes halfway through the 15 s video, at 7.5 s, so the screen is empty again by 8 s.
  world.run(8.0);
  EXPECT_FALSE(screen.showing());
  EXPECT_EQ(paid, 0);
  // A skip writes no "closed" line but still starts the reload.
  EXPECT_EQ(take(),
            (Lines{"UnityAds showing rewarded ad.", "UnityAds rewarded ad full screen content opened.",
                   "UnityAds loading rewarded ad."}));
  world.run(1.1);
  EXPECT_TRUE(adapter->IsReadyRewardedVideo());
  // Only a completed view pays, so an unknown end state must not deliver anything either.
  adapter->onShowComplete(kRewarded, Sdk::CompletionState::Unknown);
  world.frames(2);
  EXPECT_EQ(paid, 0);
}

TEST_F(AdapterUnityAdsTest, NoFillLogsAndWaitsForTheNextLoad) {
  makeSdk("unityads=nofill:latency=1");
  // Without the banner the expected list holds just the two full-screen formats.
  adapter->AndroidPlacements.loadBanner = false;
  adapter->Initialize();
  world.run(1.7);
  // Both loads are requested before either answer arrives, hence the order. The ids in the
  // messages have no padding.
  EXPECT_EQ(
      take(),
      (Lines{"UnityAds initialization complete.", "UnityAds loading Interstitial ad.",
             "UnityAds loading rewarded ad.",
             "! UnityAds interstitial ad failed to load an ad with error : NO_FILL - No fill for placement " +
                 kInterstitial,
             "! UnityAds rewarded ad failed to load an ad with error : NO_FILL - No fill for placement " +
                 kRewarded}));
  world.run(10.0);
  EXPECT_TRUE(take().empty());  // no retry
  EXPECT_FALSE(adapter->IsReadyInterstitial() || adapter->IsReadyRewardedVideo());
  // Unlike a normal show, these are refused silently: no line is written and the callbacks are not
  // kept for later.
  int called = 0;
  adapter->ShowInterstitial([&] { ++called; });
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++called; });
  world.frames(2);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(take().empty());
}

TEST_F(AdapterUnityAdsTest, AFailedShowClosesTheInterstitialOnceAndReloadsNothing) {
  started("unityads=fail-show:latency=1");
  int closed = 0, paid = 0;
  adapter->ShowInterstitial([&] { ++closed; });
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++paid; });
  // Longer than a load takes, so the readiness check below would notice if a failed show had
  // started a new one.
  world.run(2.0);
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(paid, 0);
  EXPECT_FALSE(adapter->IsReadyInterstitial() || adapter->IsReadyRewardedVideo());
  Lines lines = take();
  // Exactly four lines, which also rules out any "loading" line after the failures.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "UnityAds showing interstitial ad.");
  // rfind with position 0 tests the beginning of the line only, leaving the SDK's own text after
  // the dash open.
  EXPECT_EQ(lines[1].rfind("! UnityAds interstitial ad failed to open full screen content with error : "
                           "VIDEO_PLAYER_ERROR - ",
                           0),
            0u)
      << lines[1];
  EXPECT_EQ(lines[2], "UnityAds showing rewarded ad.");
  EXPECT_EQ(lines[3].rfind("! UnityAds rewarded ad failed to open full screen content with error : "
                           "VIDEO_PLAYER_ERROR - ",
                           0),
            0u)
      << lines[3];
  // The first failure already used up the pending callback, so a second one finds nothing to
  // deliver.
  adapter->onShowFailure(kInterstitial, Sdk::ShowError::VideoPlayerError, "again");
  world.run(3.0);
  EXPECT_EQ(closed, 1);
  take();
}

// The order differs from the enum's: positions 3, 4 and 5 share code 6, while 6, 7 and 8 become 3,
// 4 and 5. The value 9, past the last position, falls back to 1.
TEST_F(AdapterUnityAdsTest, BannerPositionsMapToTheSdksCodes) {
  const std::vector<std::pair<int, int>> table = {{0, 0}, {1, 1}, {2, 2}, {3, 6}, {4, 6},
                                                  {5, 6}, {6, 3}, {7, 4}, {8, 5}, {9, 1}};
  for (auto [position, code] : table)
    EXPECT_EQ(AdapterUnityAds::BannerPositionCode(static_cast<BannerAdPosition>(position)), code) << position;
}

TEST_F(AdapterUnityAdsTest, TheBannerLoadsShowsAtItsPositionAndHidingDestroysIt) {
  adapter->HideBanner();  // never shown, no SDK yet: the line all the same
  EXPECT_EQ(take(), (Lines{"UnityAds hiding banner view."}));
  started("unityads=fill:latency=1");
  ASSERT_TRUE(adapter->IsReadyBanner());
  adapter->ShowBanner();
  EXPECT_EQ(take(), (Lines{"UnityAds showing banner view."}));
  ASSERT_EQ(screen.banners().size(), 1u);
  EXPECT_EQ(screen.banners()[0].network, AdNetwork::UnityAds);
  // This follows from BottomCenter, which makeAdapter() sets.
  EXPECT_EQ(screen.banners()[0].position, "bottom");
  adapter->HideBanner();
  EXPECT_TRUE(screen.banners().empty());
  // Hiding gives up the loaded banner, so it has to be loaded again before it can be shown.
  EXPECT_FALSE(adapter->IsReadyBanner());
  adapter->ShowBanner();  // destroyed: not ready, no line
  adapter->HideBanner();
  EXPECT_EQ(take(), (Lines{"UnityAds hiding banner view.", "UnityAds hiding banner view."}));

  // Blanks alone trim to nothing, which counts as having no banner id, so no load is started.
  adapter->AndroidPlacements.bannerId = "  ";
  adapter->LoadBanner();  // not configured
  EXPECT_TRUE(take().empty());

  // The adapter above has already started and would ignore Initialize, so the failing banner needs
  // a new one along with its own SDK.
  makeAdapter();
  makeSdk("unityads=fill:latency=1,unityads.banner=nofill:latency=1");
  adapter->AndroidPlacements.loadInterstitial = adapter->AndroidPlacements.loadRewardedVideo = false;
  adapter->Initialize();
  world.run(1.7);
  // The banner's failure line carries only the message, without an error name such as the NO_FILL
  // in the full-screen formats' lines.
  EXPECT_EQ(take(),
            (Lines{"UnityAds initialization complete.", "UnityAds creating banner view.",
                   "UnityAds banner view created.", "UnityAds loading banner ad.",
                   "! UnityAds banner view failed to load an ad with error : No fill for banner placement " +
                       kBanner}));
  EXPECT_FALSE(adapter->IsReadyBanner());
}

}  // namespace
