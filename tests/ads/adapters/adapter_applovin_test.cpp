/*
 * Drives AdapterApplovin through a simulated AppLovin SDK and checks its readiness answers, log
 * lines, on-screen adverts and callbacks. start() parses a profile text that decides how loads and
 * shows turn out, registers the SDK with the engine and initialises the adapter; the tests then
 * move simulated time with world.run, in seconds, or world.frames. lines() hands over each log
 * line once, so a bare call to it throws away what came before. Callbacks are expected on a later
 * frame than the event behind them, hence the checks on both sides of world.frames(1). Tests that
 * loop over cases call TearDown and SetUp by hand to get a fresh adapter.
 */
#include "ads/adapters/adapter_applovin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ads/ad_manager.h"
#include "diagnostics/simple_logger.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;

namespace {

const std::string kAppOpen = "a0a0a0a0a0a0a0a0";
const std::string kBanner = "b1b1b1b1b1b1b1b1";
const std::string kMRec = "c2c2c2c2c2c2c2c2";
const std::string kInterstitial = "d3d3d3d3d3d3d3d3";
const std::string kRewarded = "e4e4e4e4e4e4e4e4";

// Banner size and positions keep the defaults of Placements. The padding covers a leading space, a
// trailing space and a tab.
Placements everyFormat() {
  Placements p;
  p.loadAppOpenAd = p.loadBanner = p.loadMRecBanner = p.loadInterstitial = p.loadRewardedVideo = true;
  p.appOpenAdId = " " + kAppOpen + " ";  // ids reach the SDK trimmed
  p.bannerId = kBanner;
  p.mRecBannerId = kMRec;
  p.interstitialId = kInterstitial;
  p.rewardedVideoId = kRewarded + "\t";
  return p;
}

// A test engine with the AppLovin stand-in as its service and an adapter on an object; the adapter's log
// lines are read back as "I ..." or "E ..." by level.
class AdapterApplovinTest : public ::testing::Test {
 protected:
  // SetUp runs again in the tests that loop over cases, so the clock and screen are added here,
  // where it happens once per fixture.
  AdapterApplovinTest() {
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
  }
  // The task queue and the executor instance are static and would otherwise carry over from the
  // previous test. A second call within one test creates another "Advertising" object and points
  // adapter at the new component; the earlier object is not removed here.
  void SetUp() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::Initialize();
    world.frames(1);
    adapter = world.engine.createObject("Advertising")->AddComponent<AdapterApplovin>();
    adapter->AndroidKey = " fedcba9876543210 ";
  }
  // Queued tasks are dropped because they may hold callbacks that captured a test's local
  // variables by reference, which are gone by the next case.
  void TearDown() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::resetForTests();
  }

  // The SDK with this profile as the engine's service, the adapter started on it.
  void start(const std::string& profileText, Placements placements = everyFormat()) {
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    // ASSERT_TRUE returns from this helper alone, which is why start() has to be void; the calling
    // test carries on after it.
    ASSERT_TRUE(parsed) << error;
    profile = std::make_unique<AdProfile>(*parsed);
    sdk = std::make_unique<ApplovinSdk>(clock, screen, *profile);
    // The engine is given a raw pointer while the fixture keeps ownership. This must come before
    // Initialize, since without the service the adapter only logs an error and stays
    // uninitialised.
    world.engine.setService<ApplovinSdk>(sdk.get());
    // The placements are set before Initialize because the switches and ids decide what is loaded
    // once the SDK is up.
    adapter->AndroidPlacements = std::move(placements);
    adapter->Initialize();
    world.run(1.0);  // the SDK starts after 0.5 s
  }
  // The adapter's lines since the last call.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::vector<LogLine> all = log.lines();
    for (size_t i = seen; i < all.size(); ++i)
      if (all[i].message.rfind("Applovin ", 0) == 0)
        out.push_back((all[i].type == LogType::Error ? "E" : "I") + all[i].message.substr(8));
    // Counts the whole log and not just the lines kept, so it stays a valid index into
    // log.lines().
    seen = all.size();
    return out;
  }
  bool logged(const std::string& line) {
    for (const std::string& l : lines())
      if (l == line) return true;
    return false;
  }

  testing_support::TestWorld world;
  SdkClock clock;
  AdScreen screen;
  test::LogCapture log;
  // Index in log.lines() of the first entry not yet handed out.
  size_t seen = 0;
  // Declared before sdk, which is built on it, so the SDK is destroyed first.
  std::unique_ptr<AdProfile> profile;
  // Not owned by the fixture; each SetUp replaces it.
  AdapterApplovin* adapter = nullptr;
  std::unique_ptr<ApplovinSdk> sdk;  // last: goes first
};

// A latency of 2 leaves a gap to look into: the SDK is up at 0.5 s and start() returns at 1.0 s,
// so the loads have begun but are not due until about 2.5 s. The run of 2.1 s then reaches 3.1 s,
// past that point.
TEST_F(AdapterApplovinTest, StartsTheSdkAndLoadsTheFormatsSwitchedOnInOrder) {
  EXPECT_EQ(adapter->ProviderName(), "Applovin");
  start("applovin=fill:latency=2");
  EXPECT_TRUE(adapter->Initialized());
  // Compared as a whole list, so the order of the formats and the absence of further lines are
  // both checked.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "I max sdk initialized",
                         "I loading app open ad.",
                         "I creating banner view.",
                         "I banner view created.",
                         "I creating MREC banner view.",
                         "I MREC banner view created.",
                         "I loading interstitial ad.",
                         "I loading rewarded ad.",
                     }));
  EXPECT_FALSE(adapter->IsReadyAppOpenAd() || adapter->IsReadyBanner() || adapter->IsReadyMRecBanner() ||
               adapter->IsReadyInterstitial() || adapter->IsReadyRewardedVideo());
  world.run(2.1);
  EXPECT_TRUE(adapter->IsReadyAppOpenAd() && adapter->IsReadyBanner() && adapter->IsReadyMRecBanner() &&
              adapter->IsReadyInterstitial() && adapter->IsReadyRewardedVideo());
  // These two variants stay false even though the plain interstitial is loaded.
  EXPECT_FALSE(adapter->IsReadyInterstitialMed() || adapter->IsReadyInterstitialAllPrices());
  // Looked up by presence, so the order in which the loads finish is left open, unlike the
  // start-up lines above.
  std::vector<std::string> loaded = lines();
  for (const char* line : {"I app open ad loaded.", "I banner view loaded.", "I MREC banner view loaded.",
                           "I interstitial ad loaded", "I rewarded ad loaded",
                           "I banner view review creative id generated event.",
                           "I MREC banner view review creative id generated event."})
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), line), loaded.end()) << line;
  EXPECT_EQ(sdk->bannerBackgroundColor(kBanner), Color::black());
}

// start() is not used here, so the service is not registered before Initialize runs.
TEST_F(AdapterApplovinTest, WithoutTheSdkServiceItLogsAnErrorAndStaysUninitialised) {
  adapter->AndroidPlacements = everyFormat();
  adapter->Initialize();
  world.run(1.0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"E sdk is not available."}));
  EXPECT_FALSE(adapter->Initialized());
  // After the failed start the calls below must return without running a callback, including after
  // two more frames in which a queued one would have run.
  int called = 0;
  adapter->ShowAppOpenAd([&] { ++called; });
  adapter->ShowInterstitial([&] { ++called; });
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++called; });
  adapter->LoadBanner();
  adapter->ShowBanner();
  adapter->HideBanner();
  adapter->HideMRecBanner();
  world.frames(2);
  EXPECT_EQ(called, 0);
}

// A format switched on without an id, and one switched off with an id.
TEST_F(AdapterApplovinTest, TheLoadSwitchAndTheIdDecideWhatIsSubscribedAndLoaded) {
  Placements p;
  p.loadInterstitial = true;      // no id: nothing subscribed, nothing loaded
  p.rewardedVideoId = kRewarded;  // switched off: the game may load and show it, its events go unseen
  start("applovin=fill:latency=1", p);
  // Neither format loads on its own: one lacks the id, the other the switch.
  EXPECT_EQ(lines(), (std::vector<std::string>{"I max sdk initialized"}));
  EXPECT_FALSE(adapter->IsReadyInterstitial());
  // An explicit load does not need the switch, only the id.
  adapter->LoadRewardedVideo();
  world.run(1.1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"I loading rewarded ad."}));
  // Ready although no "loaded" line was written: readiness does not depend on the event
  // subscriptions, while the log lines do.
  ASSERT_TRUE(adapter->IsReadyRewardedVideo());
  int called = 0;
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++called; });
  // Long enough for the rewarded advert to play to its end, which takes about 15 s. With its
  // events not subscribed, even a watched advert neither pays nor reloads.
  world.run(16.0);
  EXPECT_FALSE(screen.showing());
  EXPECT_EQ(called, 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"I showing rewarded ad."}));  // and no reload
}

// One full-screen format as data, so a single test body can drive formats whose methods have
// different names. show passes the adapter a callback that increments the given int, which
// therefore has to outlive the advert.
struct FullScreenCase {
  const char* name;
  std::function<bool(AdapterApplovin&)> ready;
  std::function<void(AdapterApplovin&, int&)> show;
  std::vector<std::string> shown;  // the lines from the show to the close, in order
  // The line written when the load begun at the close has finished; it is checked apart from shown
  // because it comes a latency later.
  const char* reload;
};

// The texts are compared whole, so small differences count: the app-open "loaded." ends in a full
// stop and the interstitial's does not, and the interstitial's list alone has a creative id line.
// The list is built once and handed out by reference.
const std::vector<FullScreenCase>& fullScreenCases() {
  static const std::vector<FullScreenCase> cases = {
      {"app open",
       [](AdapterApplovin& a) { return a.IsReadyAppOpenAd(); },
       [](AdapterApplovin& a, int& n) { a.ShowAppOpenAd([&n] { ++n; }); },
       {"I showing app open ad.", "I app open ad full screen content opened.", "I app Open paid 0.008 US.",
        "I app open ad full screen content closed.", "I loading app open ad."},
       "I app open ad loaded."},
      {"interstitial",
       [](AdapterApplovin& a) { return a.IsReadyInterstitial(); },
       [](AdapterApplovin& a, int& n) { a.ShowInterstitial([&n] { ++n; }); },
       {"I showing interstitial ad.", "I interstitial ad full screen content opened.",
        "I interstitial ad paid 0.0125 US.", "I interstitial ad review creative id generated event",
        "I interstitial ad full screen content closed.", "I loading interstitial ad."},
       "I interstitial ad loaded"},
  };
  return cases;
}

// Both formats load at the start and are shown one after the other on the same adapter, so the
// interstitial also has to stay ready through the whole app-open round.
TEST_F(AdapterApplovinTest, AFullScreenAdvertShowsClosesOnceOnALaterFrameAndReloads) {
  Placements p = everyFormat();
  // These formats are off so that their lines do not mix with the exact lists compared below.
  p.loadBanner = p.loadMRecBanner = p.loadRewardedVideo = false;
  start("applovin=fill:latency=1", p);
  world.run(1.1);
  for (const FullScreenCase& c : fullScreenCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.ready(*adapter));
    // Discards earlier lines, so the next list begins with the show.
    lines();
    int called = 0;
    c.show(*adapter, called);
    // Readiness drops as soon as the show is requested, before any time passes.
    EXPECT_FALSE(c.ready(*adapter));
    // The advert is still open at 4.9 s, so it is screen.close() that ends it. That lets the test
    // look at the moment between the close event and the next frame.
    world.run(4.9);
    EXPECT_TRUE(screen.showing());
    screen.close();
    EXPECT_EQ(called, 0);  // never inside the SDK's event
    std::vector<std::string> shown = lines();
    // Taken before the next frame, yet the list already ends with the reload: the new load starts
    // inside the close event and does not wait for the caller's callback.
    EXPECT_EQ(shown, c.shown);
    world.frames(1);
    EXPECT_EQ(called, 1);
    // Covers the reload's latency of 1 s; the unchanged count shows that it does not deliver the
    // callback again.
    world.run(1.1);
    EXPECT_EQ(called, 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{c.reload}));
    EXPECT_TRUE(c.ready(*adapter));
  }
}

// Watched to the end it pays 1.0 whatever the network reported; skipped it pays nothing. Both reload.
TEST_F(AdapterApplovinTest, ARewardedAdvertPaysOneOnlyWhenWatched) {
  struct Case {
    const char* profile;
    bool pays;
  };
  Placements p;
  p.loadRewardedVideo = true;
  p.rewardedVideoId = kRewarded;
  // The part after the comma changes the outcome for the rewarded format alone.
  for (const Case& c : {Case{"applovin=fill:latency=1", true},
                        Case{"applovin=fill:latency=1,applovin.rewarded=skip", false}}) {
    SCOPED_TRACE(c.profile);
    // Repeated on the first pass too, so both cases start the same way; the framework's own
    // TearDown then follows the last one.
    TearDown();
    SetUp();
    start(c.profile, p);
    // A reward unlike the one the caller gets: the five gems turn up in the log line, while the
    // callback's amount is still 1.0.
    sdk->setReward({"gems", 5});
    world.run(1.1);
    ASSERT_TRUE(adapter->IsReadyRewardedVideo());
    lines();
    std::vector<std::string> paid;
    adapter->ShowRewardedVideo([&](const std::string& provider, const std::string& reward, float amount) {
      paid.push_back(provider + "|" + reward + "|" + std::to_string(amount));
    });
    world.run(15.1);  // the advert closes itself at its end, a skip halfway
    EXPECT_FALSE(screen.showing());
    // The callback is queued by the event, so one more frame makes sure it has run.
    world.frames(1);
    std::vector<std::string> shown = lines();
    auto has = [&](const std::string& line) {
      return std::find(shown.begin(), shown.end(), line) != shown.end();
    };
    EXPECT_TRUE(has("I rewarded ad full screen content opened."));
    EXPECT_TRUE(has("I rewarded ad paid 0.021 US."));
    EXPECT_TRUE(has("I rewarded ad full screen content closed."));
    EXPECT_TRUE(has("I loading rewarded ad."));
    EXPECT_EQ(has("I rewarded ad granted a reward: 5 gems"), c.pays);
    // std::to_string prints six decimals, so an amount of 1.0 reads 1.000000. The vector holds one
    // entry, which also rules out a second payment.
    EXPECT_EQ(paid, c.pays ? std::vector<std::string>{"Applovin||1.000000"} : std::vector<std::string>{});
  }
}

// Load failures are logged with their code and not retried.
TEST_F(AdapterApplovinTest, LoadFailuresLogTheirCodeAndAreNotRetried) {
  struct Case {
    const char* profile;
    const char* code;
  };
  // Two different ways for a load to fail, each with its own code, so the code in the log has to
  // come from the SDK's answer.
  for (const Case& c : {Case{"applovin=nofill:latency=1", "204"}, Case{"applovin=fail:latency=1", "-5001"}}) {
    SCOPED_TRACE(c.profile);
    TearDown();
    SetUp();
    start(c.profile);
    // Throws away the start-up and "loading" lines, which would spoil the count of five below.
    lines();
    world.run(1.1);
    // A std::string, because the literals below cannot be joined to a const char* with +.
    const std::string code = c.code;
    std::vector<std::string> failed = lines();
    for (const std::string& line : {"E app open ad failed to load an ad with error : " + code,
                                    "E banner view failed to load an ad with error : " + code,
                                    "E MREC banner view failed to load an ad with error : " + code,
                                    "E interstitial failed to load with error code: " + code,
                                    "E rewarded ad failed to load an ad with error : " + code})
      EXPECT_NE(std::find(failed.begin(), failed.end(), line), failed.end()) << line;
    // One line per format and no more; a retry would add a "loading" line here or in the ten
    // seconds that follow.
    EXPECT_EQ(failed.size(), 5u);
    world.run(10.0);
    EXPECT_EQ(lines(), std::vector<std::string>{});
    EXPECT_FALSE(adapter->IsReadyAppOpenAd() || adapter->IsReadyBanner() || adapter->IsReadyMRecBanner() ||
                 adapter->IsReadyInterstitial() || adapter->IsReadyRewardedVideo());
  }
}

// A failed show closes app-open and interstitial adverts once, pays no reward, and loads nothing again.
TEST_F(AdapterApplovinTest, AFailedShowClosesOnceWithoutReloading) {
  // Under this profile the loads succeed and only the shows fail, so the three formats are ready
  // when shown.
  start("applovin=fail-show:latency=1");
  world.run(1.1);
  lines();
  int appOpen = 0, interstitial = 0, rewarded = 0;
  adapter->ShowAppOpenAd([&] { ++appOpen; });
  adapter->ShowInterstitial([&] { ++interstitial; });
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++rewarded; });
  // Still zero after the three calls: a failed show queues its close callback as a normal close
  // does, and the next frame delivers it.
  EXPECT_EQ(appOpen + interstitial + rewarded, 0);
  world.frames(1);
  EXPECT_EQ(appOpen, 1);
  EXPECT_EQ(interstitial, 1);
  EXPECT_EQ(rewarded, 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "I showing app open ad.",
                         "E app open ad failed to open full screen content with error : -4205",
                         "I showing interstitial ad.",
                         "E interstitial ad failed to open full screen content with error : -4205",
                         "I showing rewarded ad.",
                         "E rewarded ad failed to open full screen content with error : -4205",
                     }));
  // Time enough for a late duplicate or a reload. The sum stays at 2, one app-open and one
  // interstitial close.
  world.run(5.0);
  EXPECT_EQ(appOpen + interstitial + rewarded, 2);
  EXPECT_EQ(lines(), std::vector<std::string>{});
}

// Not ready: the callback is not kept; only the app-open show starts a load.
TEST_F(AdapterApplovinTest, AShowThatFindsNothingReadyLogsAndOnlyTheAppOpenShowLoads) {
  start("applovin=nofill:latency=1");
  world.run(1.1);
  lines();
  int called = 0;
  adapter->ShowInterstitial([&] { ++called; });
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++called; });
  adapter->ShowAppOpenAd([&] { ++called; });
  // Neither banner has loaded, and showing them writes no line, as the list below confirms.
  adapter->ShowBanner();
  adapter->ShowMRecBanner();
  EXPECT_EQ(lines(), (std::vector<std::string>{"E interstitial ad is not ready yet.",
                                               "E rewarded ad is not ready yet.",
                                               "E app open ad is not ready yet.", "I loading app open ad."}));
  // The load started by the app-open show ends without fill as well. Waiting it out shows that the
  // refused callbacks are not stored for a later advert.
  world.run(3.0);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(screen.banners().empty());
}

// The enum value cannot be passed on as it is: 3 becomes 4 and 4 becomes 3. Values outside 0 to 8,
// here 9 and -1, fall back to 1.
TEST_F(AdapterApplovinTest, PositionCodesFollowTheSdksTable) {
  const std::pair<int, int> table[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {5, 5},
                                       {6, 6}, {7, 7}, {8, 8}, {9, 1}, {-1, 1}};
  for (auto [position, code] : table)
    EXPECT_EQ(AdapterApplovin::PositionCode(static_cast<BannerAdPosition>(position)), code) << position;
}

// Banner and MREC at their positions; "adaptive_banner" is "false" only for the plain banner size.
TEST_F(AdapterApplovinTest, BannersShowAtTheirPositionsWithTheAdaptiveParameter) {
  struct Case {
    BannerSize size;
    BannerAdPosition banner, mrec;
    const char* adaptive;
    const char* bannerAt;
    const char* mrecAt;
  };
  // The third case passes 9, which is not a position of its own, and the banner appears at "top",
  // in line with the fallback code above.
  for (const Case& c : {Case{BannerSize::Banner, BannerAdPosition::Center, BannerAdPosition::CenterLeft,
                             "false", "center", "centerleft"},
                        Case{BannerSize::Leaderboard, BannerAdPosition::BottomCenter,
                             BannerAdPosition::TopRight, "true", "bottom", "topright"},
                        Case{BannerSize::Adaptive, static_cast<BannerAdPosition>(9),
                             BannerAdPosition::BottomLeft, "true", "top", "bottomleft"}}) {
    SCOPED_TRACE(c.bannerAt);
    TearDown();
    SetUp();
    Placements p;
    p.loadBanner = p.loadMRecBanner = true;
    p.bannerId = " " + kBanner;
    p.mRecBannerId = kMRec;
    p.bannerSize = c.size;
    p.bannerAdPosition = c.banner;
    p.MRecAdPosition = c.mrec;
    start("applovin=fill:latency=1", p);
    // Asked for by the unpadded id although the placement was given a leading space, so this also
    // shows that the id was trimmed.
    EXPECT_EQ(sdk->bannerExtraParameter(kBanner, "adaptive_banner"), std::optional<std::string>(c.adaptive));
    // The parameter is set for the banner alone; the MREC must not get it.
    EXPECT_EQ(sdk->bannerExtraParameter(kMRec, "adaptive_banner"), std::nullopt);
    world.run(1.1);
    lines();
    adapter->ShowBanner();
    adapter->ShowMRecBanner();
    // Checked before the elements are read below. Their order is the order of the two show calls.
    ASSERT_EQ(screen.banners().size(), 2u);
    EXPECT_EQ(screen.banners()[0].format, AdFormat::Banner);
    EXPECT_EQ(screen.banners()[0].position, c.bannerAt);
    EXPECT_EQ(screen.banners()[1].format, AdFormat::MRec);
    EXPECT_EQ(screen.banners()[1].position, c.mrecAt);
    // The paid lines come with the show and not with the load, whose lines were discarded above.
    EXPECT_EQ(lines(), (std::vector<std::string>{"I showing banner view.", "I banner view paid 0.0004 US.",
                                                 "I showing MREC banner view.",
                                                 "I MREC banner view paid 0.0012 US."}));
    // A single click produces three events on the MREC: clicked, expanded and collapsed.
    sdk->clickBanner(kMRec);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"I MREC banner view was clicked.", "I MREC banner view was expanded.",
                                        "I MREC banner view was collapsed."}));
    adapter->HideBanner();
    adapter->HideMRecBanner();
    EXPECT_TRUE(screen.banners().empty());
    EXPECT_EQ(lines(), (std::vector<std::string>{"E hiding banner view.", "I hiding MREC banner view."}));
  }
}

TEST_F(AdapterApplovinTest, AnMRecHidesWithoutABannerId) {
  // The banner id is left unset, so the two hide methods must work independently: the first
  // returns early and the second still removes the MREC.
  Placements p;
  p.loadMRecBanner = true;
  p.mRecBannerId = kMRec;
  start("applovin=fill:latency=1", p);
  world.run(1.1);
  adapter->ShowMRecBanner();
  ASSERT_EQ(screen.banners().size(), 1u);
  adapter->HideBanner();  // no banner id: nothing
  adapter->HideMRecBanner();
  EXPECT_TRUE(screen.banners().empty());
}

// Events raised on a worker thread still hand every callback to the main thread, once.
TEST_F(AdapterApplovinTest, EventsOnAWorkerThreadDeliverOnTheMainThreadOnce) {
  // With "worker" in the profile the SDK raises its events on another thread, so the adapter's
  // queue is what brings the callbacks back.
  start("applovin=fill:worker:latency=1");
  world.run(1.1);
  ASSERT_TRUE(adapter->IsReadyInterstitial() && adapter->IsReadyRewardedVideo() && adapter->IsReadyBanner());
  const std::thread::id main = std::this_thread::get_id();
  // Filled without a lock, which relies on the very thing under test: that the callbacks run on
  // the main thread.
  std::vector<std::thread::id> ran;
  adapter->ShowInterstitial([&] { ran.push_back(std::this_thread::get_id()); });
  // Outlasts the interstitial, and the extra frame empties the queue before the rewarded advert is
  // shown.
  world.run(5.1);
  world.frames(1);
  adapter->ShowRewardedVideo([&](const std::string&, const std::string&, float amount) {
    EXPECT_EQ(amount, 1.0f);
    ran.push_back(std::this_thread::get_id());
  });
  world.run(15.1);
  world.frames(1);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[0], main);
  EXPECT_EQ(ran[1], main);
  // Leaves time for the reloads to finish and for any second delivery to show up in the count.
  world.run(2.0);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_TRUE(adapter->IsReadyInterstitial() && adapter->IsReadyRewardedVideo());
}

// Read from the advertising object's settings, listed by the manager at its place and started by it.
TEST_F(AdapterApplovinTest, TheManagerStartsTheAdapterFromTheSceneAndItsRewardReachesTheGame) {
  // The instance is static, so one left by an earlier test is dropped before the scene creates its
  // own; it is dropped again at the end of this test.
  AdManager::_instance.reset();
  std::string error;
  // start() is bypassed because it would initialise the fixture's own adapter; here the manager
  // has to start the one from the scene.
  profile = std::make_unique<AdProfile>(*AdProfile::parse("applovin=fill:latency=1", error));
  sdk = std::make_unique<ApplovinSdk>(clock, screen, *profile);
  world.engine.setService<ApplovinSdk>(sdk.get());
  // The JSON is split only to insert the id, which is padded with spaces. The adapter reads its
  // key and placements from these fields.
  world.addScene("Splash", R"([{"name": "Advertising", "components": [
      {"type": "AdapterApplovin", "fields": {"AndroidKey": "fedcba9876543210", "directedForChildren": true,
       "AndroidPlacements": {"loadRewardedVideo": true, "rewardedVideoId": " )" +
                               kRewarded + R"( "}}},
      {"type": "AdManager", "fields": {}}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  AdManager* manager = AdManager::Instance();
  ASSERT_TRUE(manager);
  manager->Initialize();
  // The list has three places, and this adapter is expected in the last one, index 2.
  ASSERT_EQ(manager->adAdapters.size(), 3u);
  ASSERT_TRUE(manager->adAdapters[2].get());
  EXPECT_EQ(manager->adAdapters[2]->ProviderName(), "Applovin");
  // Covers the 0.5 s start-up and the 1 s load.
  world.run(2.0);
  ASSERT_TRUE(manager->IsReadyRewardedVideo());
  std::vector<std::string> paid;
  // The manager passes on the adapter's provider, reward and amount unchanged, as the comparison
  // below shows.
  manager->ShowRewardedVideo(AdManager::RewardedVideoClosed(
      [&](const std::string& provider, const std::string& reward, float amount) {
        paid.push_back(provider + "|" + reward + "|" + std::to_string(amount));
      }));
  world.run(15.1);
  world.frames(1);
  EXPECT_EQ(paid, std::vector<std::string>{"Applovin||1.000000"});
  AdManager::_instance.reset();
}

}  // namespace
