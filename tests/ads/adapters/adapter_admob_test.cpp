#include "ads/adapters/adapter_admob.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/simple_logger.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/core/device.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "support/test_world.h"

using namespace engine::sdk;

namespace {

// The ids differ from one another so that a recorded request shows which placement it came from,
// even among the three interstitial variants that share one SDK format.
constexpr const char* kPlain = "ca-app-pub-3940256099942544/1000000001";
constexpr const char* kMed = "ca-app-pub-3940256099942544/1000000002";
constexpr const char* kAllPrices = "ca-app-pub-3940256099942544/1000000003";
constexpr const char* kAppOpen = "ca-app-pub-3940256099942544/1000000004";
constexpr const char* kRewarded = "ca-app-pub-3940256099942544/1000000005";
constexpr const char* kBanner = "ca-app-pub-3940256099942544/1000000006";
constexpr const char* kMRec = "ca-app-pub-3940256099942544/1000000007";

std::string padded(const char* id) {
  return std::string("  ") + id + " \t";
}

// Med and AllPrices are formats of their own here, because each has its own adapter methods and
// ad, although the SDK sees all three as interstitials.
enum class Format { AppOpen, Interstitial, Med, AllPrices, Rewarded };

// An engine with the SDK clock and the advert screen, the AdMob stand-in on a profile as its service, and
// the adapter on an object. The SDK has started unless told otherwise. The in-game log is on and empty;
// advert screens close only when told.
struct Rig {
  explicit Rig(const std::string& profileText, Placements placements = allPlacements(),
               bool withService = true, bool sdkStarted = true) {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::resetForTests();
    SimpleLogger::Initialize();
    // A splash scene run by an earlier test leaves the start-up's families value behind.
    AdapterAdMob::designedForFamiliesSource = nullptr;
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    // A constructor cannot use the ASSERT macros, since they return a value. A profile that does
    // not parse is reported here and the rig carries on with the default one.
    EXPECT_TRUE(parsed) << error;
    if (parsed) profile = *parsed;
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
    screen.setClosesItself(false);
    world.frames(1);
    // Built even when it is not registered as a service, so that a test can still check that no
    // request reached it.
    sdk = std::make_unique<AdmobSdk>(clock, screen, profile);
    if (withService) world.engine.setService<AdmobSdk>(sdk.get());
    if (sdkStarted) startSdk();
    adapter = world.engine.createObject("Ads")->AddComponent<AdapterAdMob>();
    // Set after the component has been added and before any load. The rig itself loads nothing: a
    // test calls Initialize or a single Load method.
    adapter->AndroidPlacements = std::move(placements);
  }
  // Several tests build one rig after another inside a loop, so static state has to be cleared
  // here and not just between tests.
  ~Rig() {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    AdapterAdMob::designedForFamiliesSource = nullptr;
  }
  void startSdk() {
    sdk->initialize(sdkOwner, [](auto) {});
    // The SDK reports itself started after its start latency; the extra 0.05 seconds makes sure
    // that moment has passed. The ASSERT below leaves only this helper, not the calling test.
    world.run(AdmobSdk::kStartLatency + 0.05);
    ASSERT_TRUE(sdk->started());
  }
  // Every id padded with blanks: the adapter must trim them or the SDK refuses the load.
  static Placements allPlacements() {
    Placements p;
    p.appOpenAdId = padded(kAppOpen);
    p.interstitialId = padded(kPlain);
    p.interstitialIdMed = padded(kMed);
    p.interstitialIdAllPrices = padded(kAllPrices);
    p.rewardedVideoId = padded(kRewarded);
    p.bannerId = padded(kBanner);
    p.mRecBannerId = padded(kMRec);
    return p;
  }
  // Splits the in-game log into lines and drops the blank ones.
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(SimpleLogger::GetLogs());
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) out.push_back(line);
    return out;
  }
  // The expected lines appear in this order among the log's lines; each matches a line by its start.
  void expectLines(const std::vector<std::string>& expected) const {
    auto all = lines();
    std::vector<std::string> got;
    size_t i = 0;
    for (const auto& line : all) {
      // rfind with position 0 tests the start of the line alone. Callers can then leave out
      // endings such as the response text or the paid amount.
      if (i < expected.size() && line.rfind(expected[i], 0) == 0) {
        got.push_back(expected[i]);
        ++i;
      }
    }
    EXPECT_EQ(got, expected) << SimpleLogger::GetLogs();
  }
  // Needs the whole line to be equal, unlike expectLines, which accepts a matching start.
  bool logged(const std::string& line) const {
    auto all = lines();
    return std::find(all.begin(), all.end(), line) != all.end();
  }
  // Ids in the order the SDK recorded them, across all formats. They show what the adapter passed
  // on after trimming, and a reload appears as a repeated id.
  std::vector<std::string> sentIds() const {
    std::vector<std::string> ids;
    for (const auto& r : sdk->requests()) ids.push_back(r.adUnitId);
    return ids;
  }

  void load(Format f) {
    switch (f) {
      case Format::AppOpen:
        adapter->LoadAppOpenAd();
        break;
      case Format::Interstitial:
        adapter->LoadInterstitial();
        break;
      case Format::Med:
        adapter->LoadInterstitialMed();
        break;
      case Format::AllPrices:
        adapter->LoadInterstitialAllPrices();
        break;
      case Format::Rewarded:
        adapter->LoadRewardedVideo();
        break;
    }
  }
  bool ready(Format f) {
    switch (f) {
      case Format::AppOpen:
        return adapter->IsReadyAppOpenAd();
      case Format::Interstitial:
        return adapter->IsReadyInterstitial();
      case Format::Med:
        return adapter->IsReadyInterstitialMed();
      case Format::AllPrices:
        return adapter->IsReadyInterstitialAllPrices();
      case Format::Rewarded:
        return adapter->IsReadyRewardedVideo();
    }
    // Satisfies the compiler for a value that matches no case.
    return false;
  }
  // Shows with a callback counting into `called`; a rewarded callback also records what it was given.
  void show(Format f) {
    // Captures the rig, so the count runs on across several shows in the same rig. The thread id
    // is kept to prove where the callback ran.
    auto count = [this] {
      ++called;
      calledOn = std::this_thread::get_id();
    };
    switch (f) {
      case Format::AppOpen:
        adapter->ShowAppOpenAd(count);
        break;
      case Format::Interstitial:
        adapter->ShowInterstitial(count);
        break;
      case Format::Med:
        adapter->ShowInterstitialMed(count);
        break;
      case Format::AllPrices:
        adapter->ShowInterstitialAllPrices(count);
        break;
      case Format::Rewarded:
        adapter->ShowRewardedVideo(
            [this, count](const std::string& provider, const std::string& type, float amount) {
              count();
              // std::to_string writes a float with six decimals, so an amount of 10 is recorded as
              // 10.000000.
              reward = provider + " " + type + " " + std::to_string(amount);
            });
        break;
    }
  }

  // Members are destroyed in reverse order: the SDK goes before the profile it was given, and the
  // world goes before the clock and screen that were added to its engine.
  SdkClock clock;
  AdScreen screen;
  testing_support::TestWorld world;
  // The SDK follows later changes to this object: the banner test assigns a new profile halfway
  // through and the next load obeys it.
  AdProfile profile;
  std::unique_ptr<AdmobSdk> sdk;
  engine::Lifetime sdkOwner;
  AdapterAdMob* adapter = nullptr;
  int called = 0;
  // Holds no thread's id until a callback runs, so a comparison with the main thread also fails if
  // none came.
  std::thread::id calledOn;
  std::string reward;
};

class AdapterAdMobTest : public ::testing::Test {
 protected:
  testing_support::SimpleLoggerReset logReset;
};

// `noun` is the wording used in the log lines. The three interstitial variants share noun and SDK
// format and differ in their id.
struct FullScreenCase {
  Format format;
  const char* id;
  const char* noun;
  AdFormat sdkFormat;
};
// Rewarded is not in this table because its callback depends on the reward being granted, not on
// the close.
const FullScreenCase kFullScreen[] = {
    {Format::AppOpen, kAppOpen, "app open ad", AdFormat::AppOpen},
    {Format::Interstitial, kPlain, "interstitial ad", AdFormat::Interstitial},
    {Format::Med, kMed, "interstitial ad", AdFormat::Interstitial},
    {Format::AllPrices, kAllPrices, "interstitial ad", AdFormat::Interstitial},
};

}  // namespace

TEST_F(AdapterAdMobTest, EachFullScreenFormatLoadsShowsAndClosesOnceOnAFollowingFrameThenReloads) {
  for (const FullScreenCase& c : kFullScreen) {
    SCOPED_TRACE(c.id);
    Rig r("admob=fill:latency=1");
    EXPECT_EQ(r.adapter->ProviderName(), "AdMob");
    r.load(c.format);
    EXPECT_EQ(r.sentIds(), std::vector<std::string>{c.id});
    // The profile sets a latency of 1 second, so the ad is not ready straight after the request;
    // running 1.1 seconds takes it past that.
    EXPECT_FALSE(r.ready(c.format));
    r.world.run(1.1);
    ASSERT_TRUE(r.ready(c.format));
    r.show(c.format);
    ASSERT_TRUE(r.screen.showing());
    EXPECT_EQ(r.screen.current()->format, c.sdkFormat);
    // An ad counts as used from the moment it goes up, not from the moment it closes.
    EXPECT_FALSE(r.ready(c.format));
    // The rig turned off self-closing, so the ad is still up after this and the close below is the
    // one that ends it.
    r.world.run(5.1);
    r.screen.close();  // the close event: the callback waits for a frame
    EXPECT_EQ(r.called, 0);
    r.world.frames(1);
    EXPECT_EQ(r.called, 1);
    // Extra frames would reveal a second delivery of the same callback.
    r.world.frames(3);
    EXPECT_EQ(r.called, 1);
    EXPECT_EQ(r.calledOn, std::this_thread::get_id());
    // The second request is the reload that follows the close; the test did not ask for it.
    EXPECT_EQ(r.sentIds(), (std::vector<std::string>{c.id, c.id}));
    const std::string n = std::string("AdMob ") + c.noun;
    // The order matters at the end: the used ad is destroyed after its close event and before the
    // next load begins.
    r.expectLines({"AdMob loading " + std::string(c.noun) + ".", n + " loaded with response : {",
                   "AdMob showing " + std::string(c.noun) + ".", n + " full screen content opened.",
                   n + " recorded an impression.", n + " paid ", n + " full screen content closed.",
                   "AdMob destroying " + std::string(c.noun) + ".",
                   "AdMob loading " + std::string(c.noun) + "."});
    r.world.run(1.1);
    EXPECT_TRUE(r.ready(c.format));
  }
}

TEST_F(AdapterAdMobTest, TheThreeInterstitialVariantsLoadAndShowTheirOwnAds) {
  Placements p = Rig::allPlacements();
  p.loadInterstitial = p.loadInterstitialMed = p.loadInterstitialAllPrices = true;
  Rig r("admob=fill:latency=1", p);
  r.adapter->Initialize();
  EXPECT_TRUE(r.adapter->Initialized());
  EXPECT_EQ(r.sentIds(), (std::vector<std::string>{kPlain, kMed, kAllPrices}));
  r.world.run(1.1);
  ASSERT_TRUE(r.ready(Format::Interstitial) && r.ready(Format::Med) && r.ready(Format::AllPrices));
  r.show(Format::Med);
  // Showing Med uses up the Med ad alone, so the other two variants stay ready.
  EXPECT_TRUE(r.ready(Format::Interstitial));
  EXPECT_FALSE(r.ready(Format::Med));
  EXPECT_TRUE(r.ready(Format::AllPrices));
  r.screen.close();
  r.world.frames(1);
  EXPECT_EQ(r.called, 1);
  EXPECT_EQ(r.sentIds().back(), kMed);  // the Med variant reloads itself, not the others
  r.adapter->Initialize();              // a second start loads nothing
  // Three loads from the first Initialize and one Med reload make 4; a repeated Initialize would
  // have made it 7.
  EXPECT_EQ(r.sentIds().size(), 4u);
}

TEST_F(AdapterAdMobTest, InitializeLoadsOnlyTheSwitchedOnFormatsInOrder) {
  Placements p = Rig::allPlacements();
  p.loadAppOpenAd = p.loadInterstitialAllPrices = p.loadRewardedVideo = true;
  p.loadBanner = true;
  p.bannerId = "   ";  // switched on but empty: not configured
  Rig r("admob=fill:latency=1", p);
  r.adapter->Initialize();
  // Interstitial and Med have valid ids but their switches are off, so an id alone does not cause
  // a load.
  EXPECT_EQ(r.sentIds(), (std::vector<std::string>{kAppOpen, kAllPrices, kRewarded}));
  // The blank id stops the banner before a view is created, not just before the request.
  EXPECT_FALSE(r.logged("AdMob creating banner view."));
}

TEST_F(AdapterAdMobTest, RewardedPaysOnlyWhenWatchedAndReloadsEitherWay) {
  struct Case {
    // In the last row the `admob.rewarded` entry applies to rewarded ads, so the ad loads and
    // closes but grants nothing.
    const char* profile;
    bool closeEarly;
    int paid;
  };
  const Case cases[] = {
      {"admob=fill:latency=1", false, 1},
      {"admob=fill:latency=1", true, 0},  // the player closes it before the end: a skip
      {"admob=fill:latency=1,admob.rewarded=skip:latency=1", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + (c.closeEarly ? " closed early" : ""));
    Rig r(c.profile);
    // Lets an ad that is left alone run to its end, which the first row needs in order to earn its
    // reward.
    r.screen.setClosesItself(true);
    r.adapter->LoadRewardedVideo();
    r.world.run(1.1);
    ASSERT_TRUE(r.adapter->IsReadyRewardedVideo());
    r.show(Format::Rewarded);
    ASSERT_TRUE(r.screen.showing());
    r.world.run(5);
    if (c.closeEarly) r.screen.close();
    // Gives 16 seconds in total since the show, enough for an ad that was not closed early to
    // finish by itself.
    r.world.run(11);
    EXPECT_FALSE(r.screen.showing());
    EXPECT_EQ(r.called, c.paid);
    if (c.paid) {
      EXPECT_EQ(r.reward, "AdMob coins 10.000000");
      // The grant is logged before the close, so the reward is known by the time the close is
      // handled.
      r.expectLines(
          {"AdMob rewarded ad granted a reward: 10 coins", "AdMob rewarded ad full screen content closed."});
    } else {
      EXPECT_TRUE(r.logged("AdMob rewarded ad full screen content closed."));
    }
    // The second request is the reload, which does not depend on whether a reward was paid.
    EXPECT_EQ(r.sentIds(), (std::vector<std::string>{kRewarded, kRewarded}));
  }
}

TEST_F(AdapterAdMobTest, LoadErrorsAreLoggedAndNeverRetried) {
  struct Case {
    const char* profile;
    // These texts stop before the closing brace: expectLines compares starts, so whatever follows
    // the message is left open.
    const char* error;
  };
  const Case cases[] = {
      {"admob=nofill:latency=1",
       R"({"Cause":"null","Code":3,"Domain":"com.google.android.gms.ads","Message":"No fill.")"},
      {"admob=fail:latency=1",
       R"({"Cause":"null","Code":0,"Domain":"com.google.android.gms.ads","Message":"Internal error.")"},
  };
  for (const Case& c : cases) {
    for (const FullScreenCase& f : kFullScreen) {
      SCOPED_TRACE(std::string(c.profile) + " " + f.id);
      Rig r(c.profile);
      r.load(f.format);
      // Ten seconds against a latency of 1 leaves room for a retry, which would show up as a
      // second request.
      r.world.run(10);
      EXPECT_FALSE(r.ready(f.format));
      EXPECT_EQ(r.sentIds().size(), 1u);
      r.expectLines({"AdMob " + std::string(f.noun) + " failed to load an ad with error : " + c.error});
      // A show with no ad logs a line and does not run its callback, so a caller cannot count on
      // the callback to carry on.
      r.show(f.format);
      r.world.frames(2);
      EXPECT_EQ(r.called, 0);
      EXPECT_TRUE(r.logged("AdMob " + std::string(f.noun) + " is not ready yet."));
    }
  }
}

TEST_F(AdapterAdMobTest, AFailedShowDeliversTheInterstitialCloseOnlyAndStartsNoLoad) {
  // The number is how many callbacks a failed show delivers. An interstitial caller is released as
  // if the ad had closed; app open and rewarded callers hear nothing.
  const std::pair<Format, int> cases[] = {{Format::AppOpen, 0},
                                          {Format::Interstitial, 1},
                                          {Format::Med, 1},
                                          {Format::AllPrices, 1},
                                          {Format::Rewarded, 0}};
  for (auto [format, delivered] : cases) {
    SCOPED_TRACE(static_cast<int>(format));
    Rig r("admob=fail-show:latency=1");
    r.load(format);
    r.world.run(1.1);
    ASSERT_TRUE(r.ready(format));
    r.show(format);
    // The delivery after a failure also waits for a frame, so the callback does not run inside the
    // show call.
    EXPECT_EQ(r.called, 0);
    r.world.frames(3);
    EXPECT_EQ(r.called, delivered);
    // A failed show starts no reload, in contrast to a normal close.
    EXPECT_EQ(r.sentIds().size(), 1u);
    const std::string noun = format == Format::AppOpen    ? "app open ad"
                             : format == Format::Rewarded ? "rewarded ad"
                                                          : "interstitial ad";
    r.expectLines({"AdMob " + noun +
                   " failed to open full screen content with error : {\"Cause\":\"null\",\"Code\":0,"});
  }
}

TEST_F(AdapterAdMobTest, ANotReadyShowLeavesThePendingCallbackInPlace) {
  Rig r("admob=fill:latency=1");
  r.adapter->LoadInterstitial();
  r.world.run(1.1);
  r.show(Format::Interstitial);
  int second = 0;
  // The variants share one pending slot. If this refused show stored its callback, it would
  // replace the plain interstitial's, and the close below would raise `second` instead of
  // `called`.
  r.adapter->ShowInterstitialMed([&] { ++second; });  // nothing loaded for Med
  EXPECT_TRUE(r.logged("AdMob interstitial ad is not ready yet."));
  r.screen.close();
  r.world.frames(2);
  EXPECT_EQ(r.called, 1);
  EXPECT_EQ(second, 0);
}

TEST_F(AdapterAdMobTest, TheAppOpenAdIsOfferedUntilFourHoursAfterItLoaded) {
  Rig r("admob=fill:latency=1");
  r.adapter->Initialize();  // nothing switched on; a not-ready show reloads only once initialised
  r.adapter->LoadAppOpenAd();
  while (!r.adapter->IsReadyAppOpenAd() && r.clock.now() < 5) r.world.frames(1);
  const double loaded = r.clock.now();
  // One long frame brings the clock to 14399.99 seconds after the load, just short of the 14400
  // that make four hours.
  r.world.engine.runFrame(loaded + 4 * 3600 - 0.01 - r.clock.now());
  EXPECT_TRUE(r.adapter->IsReadyAppOpenAd());
  // Reaches the limit itself, at which the ad is no longer offered.
  r.world.engine.runFrame(0.01);
  EXPECT_FALSE(r.adapter->IsReadyAppOpenAd());
  r.show(Format::AppOpen);  // at that very moment: the line, no reload
  EXPECT_TRUE(r.logged("AdMob app open ad is not ready yet."));
  EXPECT_EQ(r.sentIds().size(), 1u);
  // Moves the clock beyond the limit. The reload needs the age to be past four hours, while
  // readiness already ends at four hours exactly.
  r.world.frames(1);
  r.show(Format::AppOpen);  // after it: the line and a reload
  EXPECT_EQ(r.sentIds().size(), 2u);
  r.world.run(1.1);
  EXPECT_TRUE(r.adapter->IsReadyAppOpenAd());
  // None of the shows above put an ad on screen, so their callbacks must not have been kept and
  // run later.
  EXPECT_EQ(r.called, 0);
}

TEST_F(AdapterAdMobTest, EveryRequestCarriesTheFamiliesExtraOnceItIsKnownAndTheKeyword) {
  Rig r("admob=fill:latency=1");
  r.adapter->LoadInterstitial();
  // Set between two loads on purpose: the source is read when a request is built, so the request
  // already sent stays without the extra.
  AdapterAdMob::designedForFamiliesSource = [] { return std::optional<std::string>("true"); };
  r.adapter->LoadRewardedVideo();
  r.adapter->LoadBanner();
  ASSERT_EQ(r.sdk->requests().size(), 3u);
  EXPECT_TRUE(r.sdk->requests()[0].request.extras.empty());  // sent before the start-up set it
  for (size_t i : {1u, 2u})
    EXPECT_EQ(r.sdk->requests()[i].request.extras,
              (std::map<std::string, std::string>{{"is_designed_for_families", "true"}}));
  EXPECT_EQ(r.sdk->requests()[2].format, AdFormat::Banner);
  // Inside the loop `r` is a sent request and hides the rig of the same name.
  for (const auto& r : r.sdk->requests())
    EXPECT_EQ(r.request.keywords, std::vector<std::string>{AdapterAdMob::kRequestKeyword});
  // Static, and it reads the same source, so the extra does not depend on an adapter object.
  EXPECT_EQ(AdapterAdMob::BuildRequest().extras.at("is_designed_for_families"), "true");
}

TEST_F(AdapterAdMobTest, EmptyIdsLoadAndLogNothing) {
  // Passes default placements in place of the rig's padded ids, so each id is empty.
  Rig r("admob=fill:latency=1", Placements{});
  for (Format f : {Format::AppOpen, Format::Interstitial, Format::Med, Format::AllPrices, Format::Rewarded})
    r.load(f);
  r.adapter->LoadBanner();
  r.adapter->LoadMRecBanner();
  r.adapter->ShowBanner();
  r.world.run(2);
  EXPECT_TRUE(r.sdk->requests().empty());
  EXPECT_TRUE(r.screen.banners().empty());
  // An empty id is treated as a format that is not configured: even the usual loading and
  // not-ready lines are left out.
  EXPECT_EQ(SimpleLogger::GetLogs(), "");
}

TEST_F(AdapterAdMobTest, BannerAndMRecLoadHiddenAndShowAtTheirPositions) {
  Placements p = Rig::allPlacements();
  p.bannerAdPosition = BannerAdPosition::BottomCenter;
  p.MRecAdPosition = BannerAdPosition::CenterRight;
  p.loadBanner = p.loadMRecBanner = true;
  Rig r("admob=fill:latency=1", p);
  r.adapter->Initialize();
  EXPECT_FALSE(r.adapter->IsReadyBanner() || r.adapter->IsReadyMRecBanner());
  r.world.run(1.1);
  EXPECT_TRUE(r.adapter->IsReadyBanner());
  EXPECT_TRUE(r.adapter->IsReadyMRecBanner());
  EXPECT_TRUE(r.screen.banners().empty());  // loaded hidden
  r.adapter->ShowBanner();
  r.adapter->ShowMRecBanner();
  ASSERT_EQ(r.screen.banners().size(), 2u);
  // Tells the two apart by format, so the order in which the screen lists them does not matter.
  for (const auto& b : r.screen.banners()) {
    if (b.format == AdFormat::MRec) {
      // CenterRight reaches the SDK as code 6 and BottomCenter, below, as code 1, following
      // PositionCode.
      EXPECT_EQ(b.position, AdmobSdk::positionName(6));
      EXPECT_EQ(b.width, 300);
      EXPECT_EQ(b.height, 250);
    } else {
      EXPECT_EQ(b.position, AdmobSdk::positionName(1));
      EXPECT_EQ(b.width, 320);
      EXPECT_EQ(b.height, 50);
    }
  }
  r.adapter->HideBanner();
  ASSERT_EQ(r.screen.banners().size(), 1u);
  EXPECT_EQ(r.screen.banners()[0].format, AdFormat::MRec);
  r.adapter->HideMRecBanner();
  EXPECT_TRUE(r.screen.banners().empty());
  r.expectLines({"AdMob creating banner view.", "AdMob banner view created.", "AdMob loading banner ad.",
                 "AdMob creating MREC banner view.", "AdMob MREC banner view created.",
                 "AdMob loading MREC banner ad.", "AdMob banner view loaded an ad with response : {",
                 "AdMob MREC banner view loaded an ad with response : {", "AdMob showing banner view.",
                 "MREC banner view recorded an impression.", "AdMob hiding banner view.",
                 "AdMob hiding MREC banner view."});

  // A later load reuses the view; when it fails the banner stays ready.
  std::string error;
  // Changes the outcome of later loads while the banner view that has already loaded stays in
  // place.
  r.profile = *AdProfile::parse("admob=nofill:latency=1", error);
  r.adapter->LoadBanner();
  r.world.run(1.1);
  // The ad loaded earlier still counts, so a failed refresh does not take the banner away.
  EXPECT_TRUE(r.adapter->IsReadyBanner());
  // The scan begins at the top of the log, so the first entry matches the earlier load; the
  // failure line is what proves the new one.
  r.expectLines({"AdMob loading banner ad.",
                 "AdMob banner view failed to load an ad with error : {\"Cause\":\"null\",\"Code\":3,"});
  auto all = r.lines();
  EXPECT_EQ(std::count(all.begin(), all.end(), "AdMob creating banner view."), 1);
}

TEST_F(AdapterAdMobTest, PositionsAndSizesMapToTheSdksCodes) {
  Rig r("admob=fill");  // the adaptive size reads the engine's screen
  // Pairs of adapter position and SDK code. Positions 3, 4 and 5 all become code 6, and values
  // outside the range, such as 9 and -1, fall back to 0, the code of position 1.
  const std::pair<int, int> positions[] = {{0, 2}, {1, 0}, {2, 3}, {3, 6}, {4, 6}, {5, 6},
                                           {6, 4}, {7, 1}, {8, 5}, {9, 0}, {-1, 0}};
  for (auto [position, code] : positions)
    EXPECT_EQ(AdapterAdMob::PositionCode(static_cast<BannerAdPosition>(position)), code) << position;
  EXPECT_EQ(AdapterAdMob::SdkSize(BannerSize::Banner), AdSize::banner());
  EXPECT_EQ(AdapterAdMob::SdkSize(BannerSize::IABBanner), AdSize::iabBanner());
  EXPECT_EQ(AdapterAdMob::SdkSize(BannerSize::Leaderboard), AdSize::leaderboard());
  EXPECT_EQ(AdapterAdMob::SdkSize(BannerSize::MediumRectangle), AdSize::mediumRectangle());
  EXPECT_EQ(AdapterAdMob::SdkSize(BannerSize::Adaptive), AdSize::anchoredAdaptive(engine::Screen::width()));
  // A size value of 7 falls back to the plain banner.
  EXPECT_EQ(AdapterAdMob::SdkSize(static_cast<BannerSize>(7)), AdSize::banner());
}

TEST_F(AdapterAdMobTest, EventsOnAWorkerThreadStillDeliverOnTheMainThreadOnce) {
  for (const FullScreenCase& c : kFullScreen) {
    SCOPED_TRACE(c.id);
    Rig r("admob=fill:latency=1:worker");
    r.load(c.format);
    r.world.run(1.1);
    ASSERT_TRUE(r.ready(c.format));
    r.show(c.format);
    r.screen.close();
    // The repeated close must add neither a second callback nor a second reload.
    r.screen.close();
    EXPECT_EQ(r.called, 0);
    r.world.frames(3);
    EXPECT_EQ(r.called, 1);
    EXPECT_EQ(r.calledOn, std::this_thread::get_id());
    EXPECT_EQ(r.sentIds().size(), 2u);  // the reload went out from the main thread
    r.world.run(1.1);
    EXPECT_TRUE(r.ready(c.format));
  }
}

// Consent may not allow a request before the start-up has started the SDK: the ad manager's loads and an
// early Initialize (the manager set to initialise AdMob itself) send nothing, and nothing is ever ready.
TEST_F(AdapterAdMobTest, BeforeTheSdkHasStartedNothingIsRequestedOrShown) {
  Placements p = Rig::allPlacements();
  p.loadAppOpenAd = p.loadInterstitial = p.loadRewardedVideo = p.loadBanner = p.loadMRecBanner = true;
  // The last two arguments register the service but leave the SDK unstarted, so the adapter can
  // find it and still has to hold back.
  Rig r("admob=fill:latency=1", p, true, false);
  r.adapter->Initialize();
  // Staying uninitialised matters: an initialised adapter ignores a repeated Initialize, and the
  // call after the SDK start would then load nothing.
  EXPECT_FALSE(r.adapter->Initialized());
  for (const FullScreenCase& c : kFullScreen) r.load(c.format);
  r.load(Format::Rewarded);
  r.adapter->LoadBanner();
  r.adapter->LoadMRecBanner();
  r.world.run(5);
  for (const FullScreenCase& c : kFullScreen) {
    EXPECT_FALSE(r.ready(c.format));
    r.show(c.format);
  }
  r.show(Format::Rewarded);
  r.adapter->ShowBanner();
  r.adapter->ShowMRecBanner();
  r.world.frames(3);
  EXPECT_TRUE(r.sdk->requests().empty());
  EXPECT_FALSE(r.screen.showing());
  EXPECT_TRUE(r.screen.banners().empty());
  EXPECT_FALSE(r.adapter->IsReadyBanner() || r.adapter->IsReadyMRecBanner());
  EXPECT_EQ(r.called, 0);

  // Once it has started, Initialize loads the switched-on formats and the next show goes up.
  r.startSdk();
  r.adapter->Initialize();
  EXPECT_TRUE(r.adapter->Initialized());
  // Shows the order inside Initialize: app open, banner, MREC, the interstitial and last the
  // rewarded ad.
  EXPECT_EQ(r.sentIds(), (std::vector<std::string>{kAppOpen, kBanner, kMRec, kPlain, kRewarded}));
  r.world.run(1.1);
  ASSERT_TRUE(r.ready(Format::Interstitial));
  r.show(Format::Interstitial);
  EXPECT_TRUE(r.screen.showing());
}

TEST_F(AdapterAdMobTest, WithoutTheSdkServiceItLogsAndStaysUninitialised) {
  Placements p = Rig::allPlacements();
  p.loadInterstitial = p.loadBanner = true;
  // The SDK object exists and has started but is not registered as a service, so the adapter's
  // lookup finds none.
  Rig r("admob=fill:latency=1", p, false);
  r.adapter->Initialize();
  EXPECT_FALSE(r.adapter->Initialized());
  r.adapter->LoadInterstitial();
  r.adapter->LoadBanner();
  r.adapter->ShowBanner();
  r.show(Format::Interstitial);
  r.world.frames(3);
  EXPECT_FALSE(r.adapter->IsReadyInterstitial() || r.adapter->IsReadyBanner());
  EXPECT_EQ(r.called, 0);
  EXPECT_TRUE(r.logged("AdMob SDK is not available; nothing will load."));
  // Nothing reached the SDK object, so the adapter has no way to it other than the service.
  EXPECT_TRUE(r.sdk->requests().empty());
}
