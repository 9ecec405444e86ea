/*
 * Drives the advert adapter base class through a bare and a fake subclass, then reads placement
 * settings out of scene text. A show parks its callback in the adapter, a close or reward event
 * takes it out and queues it on ThreadSaveExecutor, and a later world frame runs it on the main
 * thread. The executor's queue and Instance are static, as is the platform that picks between the
 * Android and iOS settings, so the fixtures reset them around the tests.
 */
#include "ads/ad_adapter.h"

#include <gtest/gtest.h>

#include <thread>

#include "ads/fake_adapter.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/core/device.h"
#include "platform/core/engine.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

namespace {

class AdAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tasks and Instance outlive a test. Without this reset, a callback queued by an earlier test
    // could run during this test's frames and touch locals that no longer exist.
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    world.frames(1);
    fake = world.engine.createObject("Ads")->AddComponent<FakeAdAdapter>();
    fake->name = "UnityAds";
    fake->setReady(true);
  }
  void TearDown() override {
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }
  testing_support::TestWorld world;
  // Plain pointer to a component attached to an object in `world`; it is usable only while that
  // object lives.
  FakeAdAdapter* fake = nullptr;
};

TEST_F(AdAdapterTest, AnAdapterThatOverridesNothingIsNeverReadyAndNeverCallsBack) {
  auto* bare = world.engine.createObject("Bare")->AddComponent<BareAdAdapter>();
  EXPECT_EQ(bare->ProviderName(), "");
  EXPECT_FALSE(bare->Initialized());
  bare->Initialize();
  bare->LoadAppOpenAd();
  bare->LoadBanner();
  bare->LoadMRecBanner();
  bare->LoadInterstitial();
  bare->LoadInterstitialMed();
  bare->LoadInterstitialAllPrices();
  bare->LoadRewardedVideo();
  EXPECT_FALSE(bare->Initialized());
  EXPECT_FALSE(bare->IsReadyAppOpenAd() || bare->IsReadyBanner() || bare->IsReadyMRecBanner() ||
               bare->IsReadyInterstitial() || bare->IsReadyInterstitialMed() ||
               bare->IsReadyInterstitialAllPrices() || bare->IsReadyRewardedVideo());
  // Shared by the five shows below, so a single wrong callback from any of them makes the final
  // check fail.
  int called = 0;
  bare->ShowAppOpenAd([&] { ++called; });
  bare->ShowInterstitial([&] { ++called; });
  bare->ShowInterstitialMed([&] { ++called; });
  bare->ShowInterstitialAllPrices([&] { ++called; });
  bare->ShowRewardedVideo([&](const std::string&, const std::string&, float) { ++called; });
  bare->ShowBanner();
  bare->HideBanner();
  bare->ShowMRecBanner();
  bare->HideMRecBanner();
  // Callbacks arrive on a later frame rather than inside the show call, so a check without these
  // frames could miss one.
  world.frames(3);
  EXPECT_EQ(called, 0);
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
}

TEST_F(AdAdapterTest, ACloseWithNothingPendingQueuesNothing) {
  fake->closeAppOpen();
  fake->closeInterstitial();
  fake->reward("coins", 5);
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
  // SetUp emptied Instance, so this also shows that an event with nothing pending does not even
  // create the executor.
  EXPECT_FALSE(ThreadSaveExecutor::Instance);
}

// Each pending slot: shown once, closed twice, delivered once, on the frame after the event.
TEST_F(AdAdapterTest, EachPendingCallbackIsDeliveredOnceOnTheNextFrame) {
  // `show` reduces a format's own show call to a plain void callback, and `close` raises the event
  // that should deliver it, so one loop body can serve every row.
  struct Case {
    const char* name;
    std::function<void(FakeAdAdapter&, std::function<void()>)> show;
    std::function<void(FakeAdAdapter&)> close;
  };
  const std::vector<Case> cases = {
      {"app open", [](FakeAdAdapter& a, std::function<void()> cb) { a.ShowAppOpenAd(cb); },
       [](FakeAdAdapter& a) { a.closeAppOpen(); }},
      {"interstitial", [](FakeAdAdapter& a, std::function<void()> cb) { a.ShowInterstitial(cb); },
       [](FakeAdAdapter& a) { a.closeInterstitial(); }},
      {"interstitial med", [](FakeAdAdapter& a, std::function<void()> cb) { a.ShowInterstitialMed(cb); },
       [](FakeAdAdapter& a) { a.closeInterstitial(); }},
      {"interstitial all prices",
       [](FakeAdAdapter& a, std::function<void()> cb) { a.ShowInterstitialAllPrices(cb); },
       [](FakeAdAdapter& a) { a.closeInterstitial(); }},
      {"rewarded",
       [](FakeAdAdapter& a, std::function<void()> cb) {
         // The rewarded callback takes three arguments; this wrapper drops them to fit the common
         // signature. The values themselves are checked in a later test.
         a.ShowRewardedVideo([cb](const std::string&, const std::string&, float) { cb(); });
       },
       [](FakeAdAdapter& a) { a.reward("", 1.0f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int called = 0;
    c.show(*fake, [&] { ++called; });
    c.close(*fake);
    // The second close comes before any frame has run. The slot therefore has to be emptied by the
    // event itself; if it were emptied when the task runs, two tasks would be queued and the count
    // would reach 2.
    c.close(*fake);
    EXPECT_EQ(called, 0);  // never inside the SDK event
    world.frames(1);
    EXPECT_EQ(called, 1);
    // A close after delivery finds the slot empty, so the count stays at 1 until a new show fills
    // it.
    c.close(*fake);
    world.frames(2);
    EXPECT_EQ(called, 1);
  }
}

TEST_F(AdAdapterTest, TheInterstitialVariantsShareOneSlotAndTheLastShowWins) {
  std::vector<std::string> called;
  fake->ShowInterstitial([&] { called.push_back("a"); });
  // Replaces "a" in the shared slot. The single close then delivers "b", and "a" is dropped
  // without being called.
  fake->ShowInterstitialMed([&] { called.push_back("b"); });
  fake->closeInterstitial();
  world.frames(2);
  EXPECT_EQ(called, (std::vector<std::string>{"b"}));
}

TEST_F(AdAdapterTest, TheRewardCarriesTheProviderNameRewardAndAmount) {
  std::vector<std::tuple<std::string, std::string, float>> got;
  fake->ShowRewardedVideo(
      [&](const std::string& p, const std::string& r, float amount) { got.emplace_back(p, r, amount); });
  fake->reward("Revive", 10);
  fake->name = "Renamed";  // the name is taken when the reward is reported
  world.frames(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], std::make_tuple(std::string("UnityAds"), std::string("Revive"), 10.0f));
  // No show came between the two rewards, so this one has no callback to deliver and the count
  // stays at 1.
  fake->reward("Revive", 10);
  world.frames(1);
  EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdAdapterTest, EventsFromAWorkerThreadAreDeliveredOnceOnAFollowingMainThreadFrame) {
  std::thread::id mainThread = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  fake->ShowInterstitial([&] { ranOn.push_back(std::this_thread::get_id()); });
  fake->ShowRewardedVideo(
      [&](const std::string&, const std::string&, float) { ranOn.push_back(std::this_thread::get_id()); });
  // Two closes and one reward are raised off the main thread. `ranOn` has no lock: that works
  // because the callbacks run in main-thread frames, after the join.
  std::thread sdk([this] {
    fake->closeInterstitial();
    fake->closeInterstitial();
    fake->reward("coins", 1.0f);
  });
  sdk.join();
  // Still empty once the worker has finished, so no callback ran inside an event on that thread.
  EXPECT_TRUE(ranOn.empty());
  world.frames(2);
  // One entry for the interstitial and one for the reward; the duplicate close adds no third.
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{mainThread, mainThread}));
}

TEST(PlacementsTest, IdsAreTrimmedOfSurroundingWhiteSpace) {
  EXPECT_EQ(TrimmedId("  ca-app-pub-1/2 \t\n"), "ca-app-pub-1/2");
  // An id made of blanks alone trims to an empty string, the same result as an id that was not
  // set.
  EXPECT_EQ(TrimmedId(" \t "), "");
  EXPECT_EQ(TrimmedId(""), "");
  EXPECT_EQ(TrimmedId("rewardedVideo"), "rewardedVideo");
}

class PlacementsContentTest : public ::testing::Test {
 protected:
  // The platform is static and would otherwise stay on iPhone for whichever test runs next.
  void TearDown() override { engine::Application::setPlatform(engine::RuntimePlatform::Desktop); }
  testing_support::TestWorld world;
};

TEST_F(PlacementsContentTest, ANestedRecordKeepsTheDefaultsOfWhatItLeavesOut) {
  world.addScene("Splash", R"([{"name": "Ads", "components": [{"type": "FakeAdAdapter", "fields": {
      "name": "Applovin", "AndroidKey": "android-key", "IOSKey": "ios-key",
      "AndroidPlacements": {"loadBanner": true, "bannerId": " 0123456789abcdef ", "bannerSize": "Adaptive",
                            "bannerAdPosition": 7, "MRecAdPosition": "CenterRight"},
      "IOSPlacements": {"rewardedVideoId": "fedcba9876543210"}}}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  auto* a = world.engine.find("Ads")->GetComponent<FakeAdAdapter>();
  ASSERT_TRUE(a);
  const Placements& p = a->AndroidPlacements;
  EXPECT_TRUE(p.loadBanner);
  // Reading the record keeps the blanks around the id, so code that passes it to an SDK has to
  // trim it first.
  EXPECT_EQ(p.bannerId, " 0123456789abcdef ");
  EXPECT_EQ(p.bannerSize, BannerSize::Adaptive);
  // A position may be written as a number or as a name: 7 is read as BottomCenter here, while the
  // MREC position is given by name.
  EXPECT_EQ(p.bannerAdPosition, BannerAdPosition::BottomCenter);
  EXPECT_EQ(p.MRecAdPosition, BannerAdPosition::CenterRight);
  EXPECT_FALSE(p.loadInterstitial);
  EXPECT_EQ(p.rewardedVideoId, "");
  EXPECT_EQ(Placements::MRecSize, BannerSize::MediumRectangle);

  const Placements defaults;
  EXPECT_EQ(defaults.bannerSize, BannerSize::Banner);
  EXPECT_EQ(defaults.bannerAdPosition, BannerAdPosition::TopCenter);
  EXPECT_EQ(defaults.MRecAdPosition, BannerAdPosition::TopLeft);

  // The Android pair everywhere but on an iPhone.
  for (auto platform : {engine::RuntimePlatform::Android, engine::RuntimePlatform::Desktop}) {
    engine::Application::setPlatform(platform);
    EXPECT_EQ(a->Key(), "android-key");
    EXPECT_EQ(a->Placements().bannerId, " 0123456789abcdef ");
  }
  engine::Application::setPlatform(engine::RuntimePlatform::IPhone);
  EXPECT_EQ(a->Key(), "ios-key");
  EXPECT_EQ(a->Placements().rewardedVideoId, "fedcba9876543210");
}

TEST_F(PlacementsContentTest, ABadRecordIsRefusedWithItsReason) {
  struct Case {
    // The rows cover an unknown field, a field that a record may not set, an unknown enum name, a
    // number out of range, a wrong value type and an array in place of a record.
    const char* placements;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {R"({"bannerIdd": "x"})", "bannerIdd"},     {R"({"MRecSize": 3})", "MRecSize"},
      {R"({"bannerSize": "Huge"})", "Huge"},      {R"({"bannerAdPosition": 9})", "bannerAdPosition"},
      {R"({"loadBanner": "yes"})", "loadBanner"}, {R"(["bannerId"])", "AndroidPlacements"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placements);
    // Each case registers its own scene name, Bad0, Bad1 and so on, so no case loads the text of
    // another.
    std::string scene = "Bad" + std::to_string(n++);
    world.addScene(scene, std::string(R"([{"name": "Ads", "components": [{"type": "FakeAdAdapter", "fields": {
        "AndroidPlacements": )") +
                              c.placements + "}}]}]");
    engine::test::LogCapture log;
    EXPECT_FALSE(world.engine.loadSceneNow(scene));
    std::string errors;
    for (const auto& e : log.errors()) errors += e + "\n";
    // Looks for the offending name anywhere in the joined errors, so the rest of the message may
    // change freely.
    EXPECT_NE(errors.find(c.reason), std::string::npos) << errors;
  }
}

}  // namespace
