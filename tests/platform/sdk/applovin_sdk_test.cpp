/*
 * Tests the simulated AppLovin SDK, in which adverts are addressed by format and unit id and
 * events go to subscribers of a format. The fixture builds the sdk from a profile text, starts it
 * and subscribes a recorder that writes every event as a line such as "rewarded hidden". Tests
 * then load, advance engine time, show, and compare the lines returned by take() with the expected
 * order. Loads do nothing until start-up has completed, so started() runs the engine for a second
 * before it hands over the sdk.
 */
#include "platform/sdk/applovin_sdk.h"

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

namespace {

// One id serves several formats in these tests, which works because readiness is kept by format
// and id together.
const std::string kUnit = "0123456789abcdef";

// A test engine with the SDK clock and advert screen, and a started SDK whose events are written down.
class ApplovinSdkTest : public ::testing::Test {
 protected:
  ApplovinSdkTest() {
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
  }

  // May be called again within a test. The previous sdk is destroyed by the assignment, so
  // references returned by earlier calls must not be used afterwards.
  ApplovinSdk& make(const std::string& profileText) {
    std::string error;
    auto parsed = AdProfile::parse(profileText, error);
    EXPECT_TRUE(parsed) << error;
    profile = std::make_unique<AdProfile>(*parsed);
    sdk = std::make_unique<ApplovinSdk>(clock, screen, *profile);
    return *sdk;
  }
  // Made, started and subscribed to every format.
  ApplovinSdk& started(const std::string& profileText) {
    // The key has to be set before initialize(), which does not start without one. The second of
    // engine time that follows is longer than the start-up latency, which lies between 0.4 and 0.6
    // s.
    make(profileText);
    sdk->setSdkKey("fedcba9876543210");
    sdk->initialize();
    world.run(1.0);
    EXPECT_TRUE(sdk->initialized());
    for (AdFormat f :
         {AdFormat::AppOpen, AdFormat::Banner, AdFormat::MRec, AdFormat::Interstitial, AdFormat::Rewarded})
      sdk->subscribe(f, owner, recorder(std::string(formatName(f)) + " "));
    return *sdk;
  }
  // Builds a full set of handlers that write to the fixture's lists. The prefix tells apart the
  // formats, or the owners, that share those lists.
  ApplovinSdk::Events recorder(const std::string& prefix) {
    ApplovinSdk::Events e;
    // Each handler keeps its own copy of this lambda, because the local one is gone when
    // recorder() returns. It adds one thread id and one line per event, so the two lists match by
    // index while both are cleared together.
    auto note = [this, prefix](const std::string& what) {
      threads.push_back(std::this_thread::get_id());
      events.push_back(prefix + what);
    };
    e.loaded = [note](const std::string& id, const ApplovinSdk::AdInfo& info) {
      note("loaded " + id + " " + info.networkName);
    };
    e.loadFailed = [note](const std::string&, const ApplovinSdk::ErrorInfo& err) {
      note("loadFailed " + std::to_string(err.code) + " " + err.message);
    };
    e.displayed = [note](const std::string&, const ApplovinSdk::AdInfo&) { note("displayed"); };
    e.displayFailed = [note](const std::string&, const ApplovinSdk::ErrorInfo& err,
                             const ApplovinSdk::AdInfo&) {
      note("displayFailed " + std::to_string(err.code));
    };
    e.clicked = [note](const std::string&, const ApplovinSdk::AdInfo&) { note("clicked"); };
    // The amount is kept apart from the text line, so that a test can check it without fixing its
    // exact value.
    e.revenuePaid = [this, note](const std::string&, const ApplovinSdk::AdInfo& info) {
      revenues.push_back(info.revenue);
      note("revenuePaid");
    };
    e.hidden = [note](const std::string&, const ApplovinSdk::AdInfo&) { note("hidden"); };
    e.rewardReceived = [note](const std::string&, const ApplovinSdk::Reward& r, const ApplovinSdk::AdInfo&) {
      note("reward " + r.label + " " + std::to_string(r.amount));
    };
    e.expanded = [note](const std::string&, const ApplovinSdk::AdInfo&) { note("expanded"); };
    e.collapsed = [note](const std::string&, const ApplovinSdk::AdInfo&) { note("collapsed"); };
    e.reviewCreativeId = [note](const std::string&, const std::string&, const ApplovinSdk::AdInfo&) {
      note("creative");
    };
    return e;
  }
  // Returns the lines so far and leaves the list empty, so each comparison sees what happened
  // since the last one. Thread ids and revenues are not cleared.
  std::vector<std::string> take() { return std::exchange(events, {}); }

  testing_support::TestWorld world;
  SdkClock clock;
  AdScreen screen;
  std::unique_ptr<AdProfile> profile;
  Lifetime owner;
  std::vector<std::string> events;
  std::vector<std::thread::id> threads;
  std::vector<double> revenues;
  std::unique_ptr<ApplovinSdk> sdk;  // last: goes first
};

TEST_F(ApplovinSdkTest, StartUpCompletesAfterItsLatencyWithTheCountryCodeAndNeedsAKey) {
  // Uses make() rather than started(), because here the start-up itself is under test.
  ApplovinSdk& keyless = make("normal");
  int calls = 0;
  keyless.onInitialized(owner, [&](const ApplovinSdk::Configuration&) { ++calls; });
  keyless.initialize();  // no key: does not start
  world.run(2.0);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(keyless.initialized());

  // Replaces the keyless sdk; its reference is not used after this point. The call counter carries
  // on from 0.
  ApplovinSdk& sdk = make("normal");
  std::string country;
  sdk.onInitialized(owner, [&](const ApplovinSdk::Configuration& c) {
    ++calls;
    country = c.countryCode;
  });
  sdk.setSdkKey("fedcba9876543210");
  sdk.initialize();
  sdk.initialize();  // once
  EXPECT_FALSE(sdk.initialized());
  EXPECT_EQ(sdk.configuration().countryCode, "");
  // 0.4 s is too early, and 0.6 s in total is enough. The further 2 s at the end would reveal a
  // second completion from the repeated initialize().
  world.run(0.4);
  EXPECT_EQ(calls, 0);
  world.run(0.2);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(country, "US");
  EXPECT_EQ(sdk.configuration().countryCode, "US");
  world.run(2.0);
  EXPECT_EQ(calls, 1);
}

TEST_F(ApplovinSdkTest, LoadsCompleteAfterTheProfilesLatencyAsFillNoFillOrError) {
  struct Case {
    const char* profile;
    const char* event;
    bool ready;
  };
  for (const Case& c :
       {Case{"applovin=fill:latency=2", "interstitial loaded 0123456789abcdef AppLovin", true},
        Case{"applovin=nofill:latency=2", "interstitial loadFailed 204 No Fill", false},
        Case{"applovin=fail:latency=2", "interstitial loadFailed -5001", false}}) {
    SCOPED_TRACE(c.profile);
    ApplovinSdk& sdk = started(c.profile);
    // Drops anything recorded so far, so that the checks below concern this load alone.
    take();
    sdk.load(AdFormat::Interstitial, kUnit);
    sdk.load(AdFormat::Interstitial, kUnit);  // already loading: one answer
    world.run(1.9);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(sdk.isReady(AdFormat::Interstitial, kUnit));
    world.run(0.2);
    ASSERT_EQ(events.size(), 1u);
    // Compares the beginning of the line, since rfind from position 0 can match only there. The
    // -5001 case can therefore leave the message text open.
    EXPECT_EQ(events[0].rfind(c.event, 0), 0u) << events[0];
    EXPECT_EQ(sdk.isReady(AdFormat::Interstitial, kUnit), c.ready);
    EXPECT_FALSE(sdk.isReady(AdFormat::Rewarded, kUnit));  // ready by format and id
    nlohmann::json dump;
    // The screen's report includes a section for each network, and a filled advert must be listed
    // there as ready.
    screen.report(dump);
    EXPECT_EQ(dump["networks"]["applovin"]["ready"].size(), c.ready ? 1u : 0u) << dump;
    take();
  }
}

TEST_F(ApplovinSdkTest, LoadsBeforeStartUpOrWithoutAnIdDoNothing) {
  ApplovinSdk& sdk = make("applovin=fill:latency=1");
  // The sdk is subscribed but not started, so an answer to the load would be recorded if one came.
  sdk.subscribe(AdFormat::Interstitial, owner, recorder(""));
  sdk.load(AdFormat::Interstitial, kUnit);
  world.run(2.0);
  EXPECT_TRUE(events.empty());
  // Shows that the early load was dropped and not merely put off until start-up.
  EXPECT_EQ(clock.pending(), 0u);
  started("applovin=fill:latency=1").load(AdFormat::Interstitial, "");
  world.run(2.0);
  EXPECT_TRUE(events.empty());
}

TEST_F(ApplovinSdkTest, ARewardedAdvertPaysOnlyWhenWatchedToTheEnd) {
  ApplovinSdk& sdk = started("applovin=fill:latency=1");
  sdk.setReward({"gems", 5});
  sdk.load(AdFormat::Rewarded, kUnit);
  world.run(1.1);
  take();
  sdk.show(AdFormat::Rewarded, kUnit);
  ASSERT_TRUE(screen.showing());
  EXPECT_EQ(screen.current()->network, AdNetwork::Applovin);
  EXPECT_EQ(screen.current()->duration, 15.0);
  // Showing uses the advert up; another load is needed before the next show.
  EXPECT_FALSE(sdk.isReady(AdFormat::Rewarded, kUnit));
  screen.click();
  // 14.9 s is just short of the 15 s duration, and the next 0.2 s passes it.
  world.run(14.9);
  EXPECT_TRUE(screen.showing());
  world.run(0.2);
  EXPECT_FALSE(screen.showing());
  // The click was made right after the show, so it follows the three display events. The reward
  // comes before "hidden".
  EXPECT_EQ(take(),
            (std::vector<std::string>{"rewarded displayed", "rewarded revenuePaid", "rewarded creative",
                                      "rewarded clicked", "rewarded reward gems 5", "rewarded hidden"}));
  ASSERT_EQ(revenues.size(), 1u);
  EXPECT_GT(revenues[0], 0.0);

  // Closed early by the player, or by the profile's skip halfway through: no reward.
  sdk.load(AdFormat::Rewarded, kUnit);
  world.run(1.1);
  take();
  sdk.show(AdFormat::Rewarded, kUnit);
  world.run(3.0);
  screen.close();
  // Closing raises "hidden" immediately, with no further frame, and the list has no reward line.
  EXPECT_EQ(take(), (std::vector<std::string>{"rewarded displayed", "rewarded revenuePaid",
                                              "rewarded creative", "rewarded hidden"}));

  ApplovinSdk& skipping = started("applovin=fill:latency=1,applovin.rewarded=skip:latency=1");
  skipping.load(AdFormat::Rewarded, kUnit);
  world.run(1.1);
  take();
  skipping.show(AdFormat::Rewarded, kUnit);
  // Half of 15 s is 7.5 s: the advert is still up at 7.4 s and gone at 7.6 s.
  world.run(7.4);
  EXPECT_TRUE(screen.showing());
  world.run(0.2);
  EXPECT_FALSE(screen.showing());
  EXPECT_EQ(take().back(), "rewarded hidden");
}

TEST_F(ApplovinSdkTest, AnInterstitialShowsFiveSecondsAndFailedShowsSayWhy) {
  ApplovinSdk& sdk = started("applovin=fill:latency=1");
  sdk.show(AdFormat::Interstitial, kUnit);  // nothing loaded
  EXPECT_EQ(take(), (std::vector<std::string>{"interstitial displayFailed -24"}));
  sdk.load(AdFormat::Interstitial, kUnit);
  sdk.load(AdFormat::AppOpen, kUnit);
  world.run(1.1);
  take();
  sdk.show(AdFormat::AppOpen, kUnit);
  // Refused with -23 while another full-screen advert is up, as against -24 when nothing is
  // loaded. The refusal does not use up the interstitial, so it can be shown later without a new
  // load.
  sdk.show(AdFormat::Interstitial, kUnit);  // the app-open advert is up
  EXPECT_TRUE(sdk.isReady(AdFormat::Interstitial, kUnit));
  world.run(5.1);
  EXPECT_EQ(take(), (std::vector<std::string>{"appopen displayed", "appopen revenuePaid", "appopen creative",
                                              "interstitial displayFailed -23", "appopen hidden"}));
  sdk.show(AdFormat::Interstitial, kUnit);
  EXPECT_EQ(screen.current()->duration, 5.0);
  screen.close();  // an interstitial closed early is a normal close
  EXPECT_EQ(take().back(), "interstitial hidden");

  ApplovinSdk& failing = started("applovin=fail-show:latency=1");
  failing.show(AdFormat::Interstitial, kUnit);
  failing.load(AdFormat::Interstitial, kUnit);
  world.run(1.1);
  EXPECT_TRUE(failing.isReady(AdFormat::Interstitial, kUnit));
  take();
  failing.show(AdFormat::Interstitial, kUnit);
  EXPECT_FALSE(screen.showing());
  // Here the failed show does consume the advert, unlike the refusal with -23 above.
  EXPECT_FALSE(failing.isReady(AdFormat::Interstitial, kUnit));
  EXPECT_EQ(take(), (std::vector<std::string>{"interstitial displayFailed -4205"}));
}

TEST_F(ApplovinSdkTest, BannersAndMrecsShowAtTheirPositionOnceLoadedAndKeepTheirParameters) {
  ApplovinSdk& sdk = started("applovin=fill:latency=1");
  const std::string mrec = "aaaaaaaaaaaaaaaa";
  // Set before the banner exists; creating the banner afterwards must not discard it.
  sdk.setBannerExtraParameter(kUnit, "adaptive_banner", "false");
  // Position codes differ from the AdMob ones: here 7 is the bottom and 3 the centre, where AdMob
  // uses 1 and 6.
  sdk.createBanner(AdFormat::Banner, kUnit, 7);
  sdk.setBannerBackgroundColor(kUnit, Color::black());
  sdk.createBanner(AdFormat::MRec, mrec, 3);
  sdk.showBanner(kUnit);  // before it has loaded: appears when it does
  EXPECT_TRUE(screen.banners().empty());
  world.run(1.1);
  // Creating a banner also loads it, without a separate call. Revenue is paid once the advert is
  // on screen, so the banner already has its payment while the MREC, not yet shown, has none.
  EXPECT_EQ(take(), (std::vector<std::string>{"banner loaded 0123456789abcdef AppLovin", "banner creative",
                                              "banner revenuePaid", "mrec loaded aaaaaaaaaaaaaaaa AppLovin",
                                              "mrec creative"}));
  sdk.showBanner(mrec);
  ASSERT_EQ(screen.banners().size(), 2u);
  EXPECT_EQ(screen.banners()[0].position, "bottom");
  EXPECT_EQ(screen.banners()[0].height, 50);
  EXPECT_EQ(screen.banners()[1].position, "center");
  EXPECT_EQ(screen.banners()[1].width, 300);
  EXPECT_EQ(screen.banners()[1].height, 250);
  sdk.clickBanner(mrec);
  // The payment comes from showBanner and the other three events from the click.
  EXPECT_EQ(take(), (std::vector<std::string>{"mrec revenuePaid", "mrec clicked", "mrec expanded",
                                              "mrec collapsed"}));

  sdk.hideBanner(kUnit);
  ASSERT_EQ(screen.banners().size(), 1u);
  EXPECT_EQ(screen.banners()[0].format, AdFormat::MRec);
  sdk.hideBanner(mrec);
  EXPECT_TRUE(screen.banners().empty());
  EXPECT_EQ(sdk.bannerExtraParameter(kUnit, "adaptive_banner"), "false");
  EXPECT_EQ(sdk.bannerExtraParameter(kUnit, "other"), std::nullopt);
  EXPECT_EQ(sdk.bannerBackgroundColor(kUnit), Color::black());
  EXPECT_EQ(sdk.bannerBackgroundColor(mrec), std::nullopt);

  // A position code that is none falls back to top centre.
  sdk.createBanner(AdFormat::Banner, kUnit, 9);
  // Creating the banner again under the same id takes the new position, and it needs another
  // second to load before it can appear.
  sdk.showBanner(kUnit);
  world.run(1.1);
  ASSERT_EQ(screen.banners().size(), 1u);
  EXPECT_EQ(screen.banners()[0].position, "top");
}

TEST_F(ApplovinSdkTest, ABannerThatDoesNotFillStaysOffTheScreen) {
  // The entry for banners overrides the general one, so this format gets no fill while the others
  // would.
  ApplovinSdk& sdk = started("applovin=fill:latency=1,applovin.banner=nofill:latency=1");
  sdk.createBanner(AdFormat::Banner, kUnit, 1);
  sdk.showBanner(kUnit);
  world.run(1.1);
  EXPECT_EQ(take(), (std::vector<std::string>{"banner loadFailed 204 No Fill"}));
  EXPECT_TRUE(screen.banners().empty());
}

TEST_F(ApplovinSdkTest, EventsComeFromAWorkerThreadWhereTheProfileSaysSoAndSkipGoneOwners) {
  ApplovinSdk& sdk = started("applovin=fill:latency=1,applovin.interstitial=fill:latency=1:worker");
  {
    // Its life ends with the block, so this subscription must stay silent. A line starting with
    // "gone" in the lists below would show that it was still called.
    Lifetime gone;
    sdk.subscribe(AdFormat::Interstitial, gone, recorder("gone "));
  }
  // Cleared together with the lines, so that the first thread id belongs to the first line
  // compared below.
  threads.clear();
  take();
  sdk.load(AdFormat::Interstitial, kUnit);
  sdk.load(AdFormat::Rewarded, kUnit);
  world.run(1.1);
  ASSERT_EQ(take(), (std::vector<std::string>{"interstitial loaded 0123456789abcdef AppLovin",
                                              "rewarded loaded 0123456789abcdef AppLovin"}));
  // The interstitial's own profile entry asks for a worker thread; the rewarded format uses the
  // general entry and stays on this thread.
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], std::this_thread::get_id());
  threads.clear();
  sdk.show(AdFormat::Interstitial, kUnit);
  world.run(5.1);
  EXPECT_EQ(events.back(), "interstitial hidden");
  // The events of the show follow the profile as well, from "displayed" to "hidden", not just the
  // load result.
  for (std::thread::id t : threads) EXPECT_NE(t, std::this_thread::get_id());
}

}  // namespace
