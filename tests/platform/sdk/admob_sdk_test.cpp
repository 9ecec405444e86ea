/*
 * Drives the simulated AdMob SDK on engine time and checks when results arrive, in what order and
 * on which thread. A test builds an AdmobWorld from a profile text such as "admob=fill:latency=1",
 * asks for an ad and then advances the engine so that the completion can come. The completion
 * leaves the ad or the error in the fixture, where the test reads it. listen() then hooks the ad's
 * events and show() sets them off, and the recorded strings are compared as one ordered list.
 * listen() and showRewarded() use the ad pointer unchecked, so a filled load has to come first.
 */
#include "platform/sdk/admob_sdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/ad_screen.h"
#include "platform/sdk/sdk_clock.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;

namespace {

// A well-formed unit id that loads for every format used here. The two malformed ids in the first
// test are this one with a leading space and with one digit dropped.
constexpr const char* kUnit = "ca-app-pub-3940256099942544/1033173712";

// An engine with the SDK clock and the advert screen, and the AdMob stand-in on a given profile.
struct AdmobWorld {
  // A profile that does not parse is recorded as a failure and the default profile is used
  // instead. The check is EXPECT because the ASSERT macros return from the function, which a
  // constructor does not allow.
  explicit AdmobWorld(const std::string& profileText) {
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    if (parsed) profile = *parsed;
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
    sdk = std::make_unique<AdmobSdk>(clock, screen, profile);
  }
  // Asks for one full-screen ad and returns at once; the result arrives during a later world.run.
  // A banner format matches none of the three branches, so no request would be made and
  // completions would stay at 0.
  void load(AdFormat f, const std::string& unit = kUnit) {
    // Counts calls as well as storing the result, so that a missing or repeated completion shows
    // up. The thread is kept for the worker-profile test.
    auto done = [this](std::shared_ptr<AdmobAd> a, std::optional<AdError> e) {
      ++completions;
      ad = std::move(a);
      error = std::move(e);
      completedOn = std::this_thread::get_id();
    };
    if (f == AdFormat::AppOpen) sdk->loadAppOpenAd(unit, {}, owner, done);
    if (f == AdFormat::Interstitial) sdk->loadInterstitial(unit, {}, owner, done);
    if (f == AdFormat::Rewarded) sdk->loadRewarded(unit, {}, owner, done);
  }
  // Every event of the loaded ad is written to `seen`, with the thread it came on.
  void listen() {
    // Builds a callback for one event name. The inner lambda copies the name, because the
    // parameter is gone by the time the event fires.
    auto note = [this](std::string what) {
      return [this, what] {
        seen.push_back(what);
        eventThreads.push_back(std::this_thread::get_id());
      };
    };
    ad->events.opened = {owner, note("opened")};
    ad->events.impression = {owner, note("impression")};
    ad->events.clicked = {owner, note("clicked")};
    ad->events.closed = {owner, note("closed")};
    // Unlike the callbacks made by note, this one and failedToShow record no thread id. A full
    // interstitial run therefore adds four or more strings to seen but three ids to eventThreads.
    ad->events.paid = {owner, [this](AdValue v) {
                         seen.push_back("paid " + std::to_string(v.valueMicros) + " " + v.currencyCode);
                       }};
    ad->events.failedToShow = {owner,
                               [this](AdError e) { seen.push_back("failed " + std::to_string(e.code)); }};
  }
  // Shows the ad with a reward callback. The amount is a floating-point number, so std::to_string
  // writes a reward of 10 as "10.000000".
  void showRewarded() {
    ad->show(owner,
             [this](Reward r) { seen.push_back("reward " + r.type + " " + std::to_string(r.amount)); });
  }

  // Members are destroyed from the bottom up, so the order matters. The sdk goes before the
  // profile, screen and clock it was built from, and the engine inside world goes before the clock
  // and screen whose addresses it was given.
  SdkClock clock;
  AdScreen screen;
  testing_support::TestWorld world;
  AdProfile profile;
  std::unique_ptr<AdmobSdk> sdk;
  Lifetime owner;
  int completions = 0;
  // Null until a load fills, and null again after a load that ends in an error.
  std::shared_ptr<AdmobAd> ad;
  std::optional<AdError> error;
  std::thread::id completedOn;
  std::vector<std::string> seen;
  std::vector<std::thread::id> eventThreads;
};

}  // namespace

// Five cases run on three formats, each in a fresh world, so no pending load or completion carries
// over from one combination to the next.
TEST(AdmobSdkTest, LoadsCompleteAfterTheProfilesLatencyWithTheAdOrTheNetworksError) {
  struct Case {
    const char* profile;
    const char* unit;
    std::optional<int> code;  // none: filled
    // An empty message means that the exact wording is not compared, as for the malformed ids.
    const char* message;
  };
  const Case cases[] = {
      {"admob=fill:latency=2", kUnit, std::nullopt, ""},
      {"admob=nofill:latency=2", kUnit, 3, "No fill."},
      {"admob=fail:latency=2", kUnit, 0, "Internal error."},
      {"admob=fill:latency=2", " ca-app-pub-3940256099942544/1033173712", 1, ""},  // untrimmed id
      {"admob=fill:latency=2", "ca-app-pub-394025609994254/1033173712", 1, ""},    // a digit short
  };
  for (const Case& c : cases) {
    for (AdFormat f : {AdFormat::AppOpen, AdFormat::Interstitial, AdFormat::Rewarded}) {
      SCOPED_TRACE(std::string(c.profile) + " " + c.unit + " " + std::string(formatName(f)));
      AdmobWorld w(c.profile);
      w.load(f, c.unit);
      EXPECT_EQ(w.sdk->pendingLoads(), 1);
      // The two runs bracket the latency of 2 s: at 1.9 s nothing may have completed, and at 2.1 s
      // exactly one completion must have come.
      w.world.run(1.9);
      EXPECT_EQ(w.completions, 0);
      w.world.run(0.2);
      ASSERT_EQ(w.completions, 1);
      EXPECT_EQ(w.sdk->pendingLoads(), 0);
      if (!c.code) {
        ASSERT_TRUE(w.ad);
        EXPECT_FALSE(w.error);
        EXPECT_EQ(w.ad->format(), f);
        EXPECT_TRUE(w.ad->canShowAd());
        auto info = nlohmann::json::parse(w.ad->responseInfo());
        EXPECT_TRUE(info.contains("Response ID"));
        // The response info gives the latency in milliseconds, so the profile's 2 s reads as 2000.
        EXPECT_EQ(info["Adapter Responses"][0]["Latency"], 2000);
      } else {
        EXPECT_FALSE(w.ad);
        ASSERT_TRUE(w.error);
        EXPECT_EQ(w.error->code, *c.code);
        if (*c.message) {
          EXPECT_EQ(w.error->message, c.message);
        }
        // The error's text form is JSON and has to agree with the fields of the error itself, even
        // where the message is not pinned above.
        auto text = nlohmann::json::parse(w.error->text());
        EXPECT_EQ(text["Code"], *c.code);
        EXPECT_EQ(text["Message"], w.error->message);
      }
    }
  }
}

TEST(AdmobSdkTest, ALoadWhoseOwnerHasGoneCompletesForNobodyAndEveryRequestIsKept) {
  AdmobWorld w("admob=fill:latency=1");
  // Held by pointer so that the owner's life can be ended while the load is still pending.
  auto owner = std::make_unique<Lifetime>();
  int calls = 0;
  AdRequest request{{{"is_designed_for_families", "true"}}, {"cars"}};
  w.sdk->loadInterstitial(kUnit, request, *owner,
                          [&](std::shared_ptr<AdmobAd>, std::optional<AdError>) { ++calls; });
  owner.reset();
  // Runs past the latency of 1 s, so the load does finish. What the dead owner prevents is the
  // callback, and pendingLoads still returns to 0.
  w.world.run(1.5);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(w.sdk->pendingLoads(), 0);
  ASSERT_EQ(w.sdk->requests().size(), 1u);
  EXPECT_EQ(w.sdk->requests()[0].request.extras.at("is_designed_for_families"), "true");
  EXPECT_EQ(w.sdk->requests()[0].format, AdFormat::Interstitial);
}

TEST(AdmobSdkTest, AShownInterstitialRaisesItsEventsInOrderAndShowsOnlyOnce) {
  AdmobWorld w("admob=fill:latency=1");
  w.load(AdFormat::Interstitial);
  w.world.run(1.1);
  ASSERT_TRUE(w.ad);
  w.listen();
  w.ad->show();
  ASSERT_TRUE(w.screen.showing());
  EXPECT_EQ(w.screen.current()->format, AdFormat::Interstitial);
  EXPECT_EQ(w.screen.current()->duration, AdmobSdk::kFullScreenDuration);
  // The ad is used up as soon as it is shown, not when it closes.
  EXPECT_FALSE(w.ad->canShowAd());
  w.screen.click();
  // Stops just short of the end of the countdown, so "closed" must still be absent here. The next
  // 0.2 s brings the total to 5.1 s and closes the ad.
  w.world.run(4.9);
  // The payment comes with the impression, before the click. 2400 micros are 0.0024 USD.
  EXPECT_EQ(w.seen, (std::vector<std::string>{"opened", "impression", "paid 2400 USD", "clicked"}));
  w.world.run(0.2);  // headless: closes itself after its countdown
  EXPECT_FALSE(w.screen.showing());
  EXPECT_EQ(w.seen.back(), "closed");
  w.ad->show();  // an ad is shown once
  // Code 1 marks an ad that was already shown. The tests below expect 0 for a show that the
  // profile makes fail and 2 for an ad that is too old.
  EXPECT_EQ(w.seen.back(), "failed 1");
  EXPECT_FALSE(w.screen.showing());
}

TEST(AdmobSdkTest, ARewardedAdPaysOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* profile;
    bool closeEarly;
    std::vector<std::string> expected;
  };
  // The reward is raised before "closed", so a listener that acts on closing already knows whether
  // the reward was earned.
  const std::vector<std::string> watched = {"opened", "impression", "paid 9500 USD", "reward coins 10.000000",
                                            "closed"};
  const std::vector<std::string> skipped = {"opened", "impression", "paid 9500 USD", "closed"};
  const Case cases[] = {
      {"admob=fill:latency=1", false, watched},
      {"admob=fill:latency=1", true, skipped},                                 // the player closes it early
      {"admob=fill:latency=1,admob.rewarded=skip:latency=1", false, skipped},  // the profile skips it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + (c.closeEarly ? " closed early" : ""));
    AdmobWorld w(c.profile);
    w.load(AdFormat::Rewarded);
    w.world.run(1.1);
    ASSERT_TRUE(w.ad);
    w.listen();
    w.showRewarded();
    ASSERT_TRUE(w.screen.showing());
    EXPECT_EQ(w.screen.current()->duration, AdmobSdk::kRewardedDuration);
    // At 14 s the ad has not yet reached its end, so closing it here earns nothing. Left alone, it
    // finishes within the following 1.1 s and pays.
    w.world.run(14.0);
    if (c.closeEarly) w.screen.close();
    w.world.run(1.1);
    EXPECT_FALSE(w.screen.showing());
    EXPECT_EQ(w.seen, c.expected);
  }
}

TEST(AdmobSdkTest, FailShowLoadsAnAdThatFailsToOpen) {
  AdmobWorld w("admob=fail-show:latency=1");
  w.load(AdFormat::Interstitial);
  w.world.run(1.1);
  ASSERT_TRUE(w.ad);
  // The load fills normally and the ad claims to be ready, so the failure appears at show() and
  // not a moment earlier. No "opened" is raised.
  EXPECT_TRUE(w.ad->canShowAd());
  w.listen();
  w.ad->show();
  EXPECT_FALSE(w.screen.showing());
  EXPECT_EQ(w.seen, (std::vector<std::string>{"failed 0"}));
}

TEST(AdmobSdkTest, AnAppOpenAdCanBeShownUntilFourHoursAfterItLoaded) {
  AdmobWorld w("admob=fill:latency=1");
  w.load(AdFormat::AppOpen);
  w.world.run(1.0);
  ASSERT_TRUE(w.ad);
  const double loaded = w.ad->loadedAt();
  // Jumps in a single long frame to 10 ms before the limit. With a load at 1 s and the clock at 1
  // s, the step is 1 + 14400 - 0.01 - 1 = 14399.99 s.
  w.world.engine.runFrame(loaded + 4 * 3600 - 0.01 - w.clock.now());
  EXPECT_TRUE(w.ad->canShowAd());
  // The last 10 ms land on the four-hour mark itself, where the ad already counts as expired. The
  // clock is compared with a tolerance because the steps are floating-point sums.
  w.world.engine.runFrame(0.01);
  EXPECT_NEAR(w.clock.now(), loaded + 4 * 3600, 1e-6);
  EXPECT_FALSE(w.ad->canShowAd());
  w.listen();
  w.ad->show();
  EXPECT_FALSE(w.screen.showing());
  EXPECT_EQ(w.seen, (std::vector<std::string>{"failed 2"}));
}

TEST(AdmobSdkTest, BannersLoadHiddenAndShowAndHideAtTheirPosition) {
  AdmobWorld w("admob=fill:latency=1,admob.mrec=nofill:latency=1");
  std::vector<std::string> seen;
  // Hooks up all seven banner events. The name is copied into each callback because it has to
  // outlive this call, while seen is shared by reference so that both banners write into one
  // ordered list.
  auto listen = [&](AdmobBanner& b, std::string name) {
    Owner o(w.owner);
    b.events.loaded = {o, [&seen, name] { seen.push_back(name + " loaded"); }};
    b.events.loadFailed = {
        o, [&seen, name](AdError e) { seen.push_back(name + " failed " + std::to_string(e.code)); }};
    b.events.impression = {o, [&seen, name] { seen.push_back(name + " impression"); }};
    b.events.paid = {
        o, [&seen, name](AdValue v) { seen.push_back(name + " paid " + std::to_string(v.valueMicros)); }};
    b.events.clicked = {o, [&seen, name] { seen.push_back(name + " clicked"); }};
    b.events.opened = {o, [&seen, name] { seen.push_back(name + " opened"); }};
    b.events.closed = {o, [&seen, name] { seen.push_back(name + " closed"); }};
  };
  auto banner = w.sdk->createBanner(kUnit, AdSize::banner(), 1);
  // No format is passed; the medium rectangle size is what makes this banner an MREC.
  auto mrec = w.sdk->createBanner(kUnit, AdSize::mediumRectangle(), 6);
  EXPECT_EQ(mrec->format(), AdFormat::MRec);
  listen(*banner, "banner");
  listen(*mrec, "mrec");
  banner->loadAd({});
  // A banner is visible from its creation, so without this call it would appear as soon as it
  // loaded. Hiding it does not stop the load.
  banner->hide();
  mrec->loadAd({});
  w.world.run(1.1);
  EXPECT_EQ(seen, (std::vector<std::string>{"banner loaded", "mrec failed 3"}));
  EXPECT_TRUE(w.screen.banners().empty());  // hidden, and the MREC has nothing to show
  // The impression and its payment belong to the first time the banner is on screen, not to the
  // load, which is why neither was in the list above.
  banner->show();
  ASSERT_EQ(w.screen.banners().size(), 1u);
  EXPECT_EQ(w.screen.banners()[0].position, "bottom");
  EXPECT_EQ(w.screen.banners()[0].width, 320);
  EXPECT_EQ(w.screen.banners()[0].height, 50);
  // One click gives "clicked", "opened" and "closed" in that order.
  banner->click();
  banner->hide();
  EXPECT_TRUE(w.screen.banners().empty());
  banner->show();  // the same ad again: no second impression
  EXPECT_EQ(seen, (std::vector<std::string>{"banner loaded", "mrec failed 3", "banner impression",
                                            "banner paid 350", "banner clicked", "banner opened",
                                            "banner closed"}));
  banner->destroy();
  EXPECT_TRUE(w.screen.banners().empty());
}

TEST(AdmobSdkTest, PositionCodesMapToScreenPositions) {
  // Codes 0 to 6 each have a position. Codes outside that range, here 9 and -1, fall back to the
  // top.
  const std::pair<int, const char*> cases[] = {{0, "top"},      {1, "bottom"},     {2, "topleft"},
                                               {3, "topright"}, {4, "bottomleft"}, {5, "bottomright"},
                                               {6, "center"},   {9, "top"},        {-1, "top"}};
  for (auto [code, name] : cases) {
    AdmobWorld w("admob=fill:latency=1");
    auto mrec = w.sdk->createBanner(kUnit, AdSize::mediumRectangle(), code);
    mrec->loadAd({});
    w.world.run(1.1);  // visible from its creation, so it is up once loaded
    ASSERT_EQ(w.screen.banners().size(), 1u) << code;
    EXPECT_EQ(w.screen.banners()[0].position, name) << code;
    EXPECT_EQ(w.screen.banners()[0].format, AdFormat::MRec);
    EXPECT_EQ(w.screen.banners()[0].width, 300);
  }
}

TEST(AdmobSdkTest, WorkerProfilesRaiseEventsOffTheMainThreadUnlessTheMainThreadOptionIsSet) {
  for (bool mainOption : {false, true}) {
    SCOPED_TRACE(mainOption ? "main-thread option" : "no option");
    AdmobWorld w("admob=fill:latency=1:worker");
    w.sdk->setRaiseAdEventsOnMainThread(mainOption);
    const auto main = std::this_thread::get_id();
    w.load(AdFormat::Interstitial);
    w.world.run(1.1);
    ASSERT_TRUE(w.ad);
    // Compares two truth values: with the option on, the completion must be on this thread, and
    // with it off, it must be on another.
    EXPECT_EQ(w.completedOn == main, mainOption);
    w.listen();
    w.ad->show();
    // Lasts past the interstitial's countdown, so that "closed" is among the events whose threads
    // are checked.
    w.world.run(5.1);
    ASSERT_EQ(w.eventThreads.size(), 3u);  // opened, impression, closed
    for (auto id : w.eventThreads) EXPECT_EQ(id == main, mainOption);
  }
  // Without ":worker" in the profile, completions come on the main thread although the option was
  // not set.
  AdmobWorld plain("admob=fill:latency=1");
  plain.load(AdFormat::Interstitial);
  plain.world.run(1.1);
  EXPECT_EQ(plain.completedOn, std::this_thread::get_id());
}

TEST(AdmobSdkTest, StartUpCompletesOnceWithTheAdapterMapAndAFailedStartCanBeRetried) {
  AdmobWorld w("normal");
  // Keeps the completions on this thread, which is also the one that reads results.
  w.sdk->setRaiseAdEventsOnMainThread(true);
  std::vector<std::optional<InitializationStatus>> results;
  auto done = [&](std::optional<InitializationStatus> s) { results.push_back(std::move(s)); };
  // Makes one start fail. It is reported as an empty optional, and the next initialize() begins a
  // new start.
  w.sdk->failNextStarts(1);
  w.sdk->initialize(w.owner, done);
  w.world.run(AdmobSdk::kStartLatency - 0.1);
  EXPECT_TRUE(results.empty());
  w.world.run(0.2);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0]);  // the failed start
  EXPECT_FALSE(w.sdk->started());
  w.sdk->initialize(w.owner, done);
  w.sdk->initialize(w.owner, done);  // while starting: completes with that start
  w.world.run(AdmobSdk::kStartLatency + 0.1);
  // One result from the failed start plus two from the successful one, since the second call
  // joined the start already under way.
  ASSERT_EQ(results.size(), 3u);
  ASSERT_TRUE(results[1] && results[2]);
  EXPECT_TRUE(w.sdk->started());
  const InitializationStatus& map = *results[1];
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("com.google.android.gms.ads.MobileAds").state, AdapterState::Ready);
  int notReady = 0;
  // Adding the comparison counts the adapters that are not ready: true adds 1 and false adds 0.
  for (const auto& [name, status] : map) notReady += status.state == AdapterState::NotReady;
  EXPECT_EQ(notReady, 1);
  EXPECT_EQ(adapterStateName(AdapterState::NotReady), "NotReady");
  w.sdk->initialize(w.owner, done);  // once started: on the next frame
  w.world.frames(1);
  EXPECT_EQ(results.size(), 4u);
}

TEST(AdmobSdkTest, StartUpCompletesOnAWorkerThreadUnlessTheMainThreadOptionIsSet) {
  for (bool mainOption : {false, true}) {
    AdmobWorld w("normal");
    w.sdk->setRaiseAdEventsOnMainThread(mainOption);
    std::thread::id on;
    w.sdk->initialize(w.owner, [&](std::optional<InitializationStatus>) { on = std::this_thread::get_id(); });
    w.world.run(AdmobSdk::kStartLatency + 0.1);
    // A default id means that the callback did not run. Without this check the pass with the
    // option off would succeed even then, because a default id differs from this thread's id too.
    EXPECT_NE(on, std::thread::id());
    EXPECT_EQ(on == std::this_thread::get_id(), mainOption);
  }
}

TEST(AdmobSdkTest, TheAdvertDumpListsWhatIsLoadedPendingAndBanners) {
  // The rewarded latency of 5 s keeps that load pending at 1.1 s, when the interstitial has
  // already arrived.
  AdmobWorld w("admob=fill:latency=1,admob.rewarded=fill:latency=5");
  w.load(AdFormat::Interstitial);
  w.sdk->loadRewarded(kUnit, {}, w.owner, [](std::shared_ptr<AdmobAd>, std::optional<AdError>) {});
  // Created without loadAd, so the dump lists it with "loaded" false.
  auto banner = w.sdk->createBanner(kUnit, AdSize::banner(), 0);
  w.world.run(1.1);
  nlohmann::json dump;
  w.screen.report(dump);
  const auto& admob = dump["networks"]["admob"];
  EXPECT_EQ(admob["pending"], 1);
  ASSERT_EQ(admob["loaded"].size(), 1u);
  EXPECT_EQ(admob["loaded"][0]["format"], "interstitial");
  ASSERT_EQ(admob["banners"].size(), 1u);
  EXPECT_EQ(admob["banners"][0]["loaded"], false);
}
