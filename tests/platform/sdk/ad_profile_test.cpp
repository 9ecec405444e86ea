/*
 * Checks the text format that decides how simulated adverts behave per network and format, the
 * waiting times drawn where none is fixed, and the messages for malformed text. Parsing returns an
 * empty result on failure and names the offending word in the error string.
 */
#include "platform/sdk/ad_profile.h"

#include <gtest/gtest.h>

using namespace engine::sdk;

TEST(AdProfileTest, TermsApplyLeftToRightPerNetworkAndFormat) {
  std::string error;
  auto p = AdProfile::parse(
      "admob=nofill,applovin=fill:latency=2,unityads=fail-show,admob.rewarded=skip:worker", error);
  ASSERT_TRUE(p) << error;
  EXPECT_EQ(p->behaviour(AdNetwork::AdMob, AdFormat::Banner).outcome, AdOutcome::NoFill);
  // The later, narrower term replaces the earlier admob=nofill for rewarded adverts, while banners
  // keep NoFill.
  const AdBehaviour& rewarded = p->behaviour(AdNetwork::AdMob, AdFormat::Rewarded);
  EXPECT_EQ(rewarded.outcome, AdOutcome::Skip);
  EXPECT_TRUE(rewarded.workerThread);
  EXPECT_EQ(p->behaviour(AdNetwork::Applovin, AdFormat::MRec).outcome, AdOutcome::Fill);
  EXPECT_EQ(p->nextLatency(AdNetwork::Applovin, AdFormat::MRec), 2.0);
  EXPECT_EQ(p->behaviour(AdNetwork::UnityAds, AdFormat::Interstitial).outcome, AdOutcome::FailShow);

  // "none" gives every network and format NoFill, then the second term restores banners on all
  // networks.
  auto none = AdProfile::parse("none,all.banner=fill", error);
  ASSERT_TRUE(none) << error;
  EXPECT_EQ(none->behaviour(AdNetwork::UnityAds, AdFormat::Rewarded).outcome, AdOutcome::NoFill);
  EXPECT_EQ(none->behaviour(AdNetwork::UnityAds, AdFormat::Banner).outcome, AdOutcome::Fill);
}

TEST(AdProfileTest, OpenLatenciesAreOneToThreeSecondsAndRepeatFromRunToRun) {
  AdProfile a, b;
  for (int i = 0; i < 50; ++i) {
    double la = a.nextLatency(AdNetwork::AdMob, AdFormat::Interstitial);
    EXPECT_GE(la, 1.0);
    EXPECT_LE(la, 3.0);
    // Two separate profiles must draw the same sequence, so neither the clock nor shared state may
    // feed it.
    EXPECT_EQ(la, b.nextLatency(AdNetwork::AdMob, AdFormat::Interstitial));
  }
  // Each network and format draws on its own: a request of one does not shift another's.
  AdProfile c;
  c.nextLatency(AdNetwork::UnityAds, AdFormat::Banner);
  EXPECT_EQ(c.nextLatency(AdNetwork::AdMob, AdFormat::Rewarded),
            AdProfile().nextLatency(AdNetwork::AdMob, AdFormat::Rewarded));
}

TEST(AdProfileTest, AWrongWordIsNamed) {
  struct Case {
    const char* text;
    const char* named;
  };
  // Among these, 1e400 is beyond the range of a double, and "nofill" alone lacks the network it
  // should apply to.
  for (const Case& c : {Case{"", "empty"}, Case{"nofill", "\"nofill\""},
                        Case{"facebook=fill", "\"facebook\""}, Case{"admob.video=fill", "\"video\""},
                        Case{"admob=maybe", "\"maybe\""}, Case{"admob=fill:latency=-1", "\"-1\""},
                        Case{"admob=fill:latency=1e400", "\"1e400\""}, Case{"admob=fill:soon", "\"soon\""}}) {
    // Fresh for each case, so a message left from the one before cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(AdProfile::parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.text << ": " << error;
  }
}
