/*
 * Runs AdManager against FakeAdAdapter components that record the calls they receive. A test loads
 * a scene whose JSON puts the adapters and the manager on one object, attaches a shared call list,
 * calls Initialize, and then compares that list, the SimpleLogger text or callback counters with
 * the expected values. Loads and shows reach an adapter at once, while close and reward callbacks
 * are queued and run only when the world advances a frame. The manager instance and the executor's
 * queue are statics that outlive a test, so the fixture clears them on both sides of it.
 */
#include "ads/ad_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "ads/fake_adapter.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/core/engine.h"
#include "platform/ui/ui.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

namespace {

using Format = FakeAdAdapter::Format;
using Calls = std::vector<std::string>;

// The advertising object with its three adapters, listed on it in another order than the manager's.
std::string advertisingObject(const std::string& names = R"("Applovin", "AdMob", "UnityAds")",
                              const std::string& managerFields = "{}") {
  std::string components;
  std::string rest = names;
  // Each pass takes the text between one pair of quotes and cuts the rest after the closing quote,
  // so commas and blanks between names are skipped. The names "Applovin", "AdMob" give two adapter
  // components in that order. Quotes must come in pairs.
  for (size_t at; (at = rest.find('"')) != std::string::npos;) {
    size_t end = rest.find('"', at + 1);
    // Each entry ends in a comma, which stays valid JSON because the AdManager entry below follows
    // in every case.
    components +=
        R"({"type": "FakeAdAdapter", "fields": {"name": ")" + rest.substr(at + 1, end - at - 1) + "\"}},";
    rest = rest.substr(end + 1);
  }
  // managerFields is pasted in as raw JSON, so it has to be a complete object, with {} meaning
  // that the manager keeps its defaults.
  return R"({"name": "Advertising", "components": [)" + components + R"({"type": "AdManager", "fields": )" +
         managerFields + "}]}";
}

// Fixture owning one engine world and the list the fakes write to. Tests that need the ordinary
// setup call start(); those that look at the state before Initialize load the scene themselves.
class AdManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A manager left over from an earlier test would count as the first one, and the copy in this
    // test's scene would destroy its own object.
    AdManager::_instance.reset();
    // Queued callbacks may capture locals of a finished test, so they are dropped rather than run
    // by the next test's frames.
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SimpleLogger::Initialize();
  }
  void TearDown() override {
    // TearDown runs before the fixture's members are destroyed, so the statics let go while the
    // world still exists.
    AdManager::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }
  // Loads a scene holding the advertising object and initialises the manager.
  void start(const std::string& names = R"("Applovin", "AdMob", "UnityAds")",
             const std::string& managerFields = "{}") {
    world.addScene("Splash", "[" + advertisingObject(names, managerFields) + "]");
    // A failed ASSERT returns from start() only; the calling test would carry on without a
    // manager.
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
    // The fakes are hooked to the list before Initialize, and the clear afterwards drops what
    // Initialize recorded, so a test sees only its own calls.
    for (FakeAdAdapter* a : manager()->gameObject()->GetComponents<FakeAdAdapter>()) a->calls = &calls;
    manager()->Initialize();
    calls.clear();
  }
  AdManager* manager() { return AdManager::Instance(); }
  // Finds a fake by name on the manager's object. The result is null for a name the scene does not
  // hold, and callers dereference it unchecked, so ask only for adapters the test has placed.
  FakeAdAdapter* adapter(const std::string& name) {
    for (FakeAdAdapter* a : manager()->gameObject()->GetComponents<FakeAdAdapter>())
      if (a->name == name) return a;
    return nullptr;
  }
  // setReady takes no format; tests that need a single format ready write to the adapter's ready
  // array instead.
  void ready(const std::vector<std::string>& names, bool value = true) {
    for (const auto& n : names) adapter(n)->setReady(value);
  }
  // Gives the order as names so that it can be compared. Each entry is dereferenced, so this also
  // relies on OrderAdapters leaving out empty positions.
  std::vector<std::string> orderOf(const std::vector<std::string>& waterfall) {
    std::vector<std::string> out;
    for (AdAdapter* a : manager()->OrderAdapters(waterfall)) out.push_back(a->ProviderName());
    return out;
  }

  // Members are destroyed in reverse order, so the logger reset takes effect after the world has
  // gone.
  testing_support::SimpleLoggerReset loggerReset;
  testing_support::TestWorld world;
  Calls calls;
};

TEST_F(AdManagerTest, TheFirstManagerIsKeptAcrossSceneLoadsAndALaterCopyDestroysItsObject) {
  start();
  AdManager* first = manager();
  ASSERT_TRUE(first);
  // This scene brings a second advertising object next to a plain root. Finding MenuRoot later
  // proves the scene did load, so the missing copy was destroyed and not merely never created.
  world.addScene("Menu", "[" + advertisingObject() + R"(, {"name": "MenuRoot"}])");
  world.engine.loadScene("Menu");
  // loadScene, unlike loadSceneNow, is given a few frames here for the load and the copy's
  // destruction to finish.
  world.frames(3);
  EXPECT_EQ(manager(), first);
  EXPECT_EQ(engine::FindObjectsOfType<AdManager>().size(), 1u);
  EXPECT_EQ(engine::FindObjectsOfType<FakeAdAdapter>().size(), 3u);  // the copy's adapters went with it
  EXPECT_TRUE(world.engine.find("MenuRoot"));
  EXPECT_EQ(first->adAdapters.size(), 3u);
}

TEST_F(AdManagerTest, InitializeListsTheAdaptersByNetworkAndStartsThemAsItsSwitchesSay) {
  struct Case {
    const char* fields;
    Calls initialised;
  };
  // By default UnityAds and Applovin start but AdMob does not; its own switch adds it at the
  // front. With autoInitialize off nothing starts, even though the AdMob switch is on.
  const std::vector<Case> cases = {
      {"{}", {"UnityAds.Initialize", "Applovin.Initialize"}},
      {R"({"autoInitializeAdmob": true})",
       {"AdMob.Initialize", "UnityAds.Initialize", "Applovin.Initialize"}},
      {R"({"autoInitialize": false, "autoInitializeAdmob": true})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Without this, the manager of the previous case would survive and the newly loaded one would
    // remove itself, leaving the new fields untested.
    AdManager::_instance.reset();
    world.addScene("Splash", "[" + advertisingObject(R"("Applovin", "AdMob", "UnityAds")", c.fields) + "]");
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
    AdManager* m = manager();
    for (FakeAdAdapter* a : m->gameObject()->GetComponents<FakeAdAdapter>()) a->calls = &calls;
    calls.clear();
    // Loading the scene does not fill the list; Initialize does.
    EXPECT_TRUE(m->adAdapters.empty());
    m->Initialize();
    ASSERT_EQ(m->adAdapters.size(), 3u);
    // The scene names Applovin first, so these positions show that the manager's fixed network
    // order decides, not the component order.
    EXPECT_EQ(m->adAdapters[0]->ProviderName(), "AdMob");
    EXPECT_EQ(m->adAdapters[1]->ProviderName(), "UnityAds");
    EXPECT_EQ(m->adAdapters[2]->ProviderName(), "Applovin");
    EXPECT_EQ(calls, c.initialised);
  }
}

TEST_F(AdManagerTest, OrderAdaptersPutsMissingNamesLastInListOrder) {
  start();
  using Names = std::vector<std::string>;
  EXPECT_EQ(orderOf(AdManager::defaultWaterfall()), (Names{"AdMob", "UnityAds", "Applovin"}));
  EXPECT_EQ(orderOf({"Applovin", "AdMob"}), (Names{"Applovin", "AdMob", "UnityAds"}));
  // An empty waterfall does not mean no adapters: all three count as missing names and come back
  // in list order.
  EXPECT_EQ(orderOf({}), (Names{"AdMob", "UnityAds", "Applovin"}));
  // Vungle matches no adapter and is skipped, the second Applovin adds nothing, and AdMob is
  // appended because it was not named. Four names in, three adapters out.
  EXPECT_EQ(orderOf({"Vungle", "Applovin", "Applovin", "UnityAds"}),
            (Names{"Applovin", "UnityAds", "AdMob"}));
  EXPECT_EQ(orderOf({"IronSource"}), (Names{"AdMob", "UnityAds", "Applovin"}));
  EXPECT_EQ(orderOf({""}), (Names{"AdMob", "UnityAds", "Applovin"}));
  // The list itself keeps its order.
  EXPECT_EQ(manager()->adAdapters[0]->ProviderName(), "AdMob");
}

TEST_F(AdManagerTest, AShowGoesToTheFirstReadyAdapterInWaterfallOrder) {
  struct Case {
    std::vector<std::string> waterfall;
    std::vector<std::string> ready;
    const char* shownBy;
  };
  // A waterfall sets preference and does not filter. With Applovin, AdMob as the waterfall and
  // only UnityAds ready, UnityAds still shows, because unnamed adapters are tried after the named
  // ones.
  const std::vector<Case> cases = {
      {AdManager::defaultWaterfall(), {"AdMob", "UnityAds", "Applovin"}, "AdMob"},
      {AdManager::defaultWaterfall(), {"Applovin"}, "Applovin"},
      {{"Applovin", "AdMob"}, {"AdMob", "UnityAds", "Applovin"}, "Applovin"},
      {{"Applovin", "AdMob"}, {"UnityAds"}, "UnityAds"},
      {{"Applovin", "AdMob"}, {"UnityAds", "AdMob"}, "AdMob"},
      {{}, {"UnityAds", "Applovin"}, "UnityAds"},
  };
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.waterfall) + " ready " + testing::PrintToString(c.ready));
    // Readiness stays set from one case to the next, so all three are switched off before this
    // case's own are switched on.
    ready({"AdMob", "UnityAds", "Applovin"}, false);
    ready(c.ready);
    manager()->waterfallInterstitial = c.waterfall;
    calls.clear();
    manager()->ShowInterstitial([] {});
    // Comparing the whole list also proves that no second adapter was asked to show.
    EXPECT_EQ(calls, (Calls{std::string(c.shownBy) + ".ShowInterstitial"}));
  }
}

// Each show reads its own waterfall: only the one set to Applovin first moves its show to Applovin.
TEST_F(AdManagerTest, EachFormatUsesItsOwnWaterfall) {
  start();
  ready({"AdMob", "UnityAds", "Applovin"});
  // The member pointer lets the loops below set a waterfall and compare which field two shows
  // read.
  struct Show {
    std::vector<std::string> AdManager::*waterfall;
    std::function<void(AdManager&)> show;
    const char* op;
  };
  // The three interstitial variants share waterfallInterstitial, so moving it moves all of them;
  // the other four shows each have a field to themselves.
  const std::vector<Show> shows = {
      {&AdManager::waterfallAppOpen, [](AdManager& m) { m.ShowAppOpenAd(); }, "ShowAppOpenAd"},
      {&AdManager::waterfallBanner, [](AdManager& m) { m.ShowBanner(); }, "ShowBanner"},
      {&AdManager::waterfallMRecBanner, [](AdManager& m) { m.ShowMRecBanner(); }, "ShowMRecBanner"},
      {&AdManager::waterfallInterstitial, [](AdManager& m) { m.ShowInterstitial(); }, "ShowInterstitial"},
      {&AdManager::waterfallInterstitial, [](AdManager& m) { m.ShowInterstitialMed(); },
       "ShowInterstitialMed"},
      {&AdManager::waterfallInterstitial, [](AdManager& m) { m.ShowInterstitialAllPrices(); },
       "ShowInterstitialAllPrices"},
      {&AdManager::waterfallRewarded, [](AdManager& m) { m.ShowRewardedVideo([] {}); }, "ShowRewardedVideo"},
  };
  // Each of the seven rows takes a turn as the moved one, and all seven shows are then run against
  // that setting.
  for (const Show& moved : shows) {
    SCOPED_TRACE(moved.op);
    // All waterfalls go back to the default first, so the moved one is the only difference in this
    // round.
    for (const Show& s : shows) manager()->*s.waterfall = AdManager::defaultWaterfall();
    manager()->*moved.waterfall = {"Applovin"};
    for (const Show& s : shows) {
      calls.clear();
      s.show(*manager());
      // Equal member pointers mean the same field. When ShowInterstitialMed is the moved row,
      // ShowInterstitial is expected from Applovin too.
      bool sameWaterfall = s.waterfall == moved.waterfall;
      std::string by = sameWaterfall ? "Applovin" : "AdMob";
      // back() on an empty vector is undefined, so the test has to stop here when nothing was
      // recorded.
      ASSERT_FALSE(calls.empty()) << s.op;
      // Only the last call is compared because a banner show that changes adapter first records a
      // hide on the previous one.
      EXPECT_EQ(calls.back(), by + "." + s.op);
    }
  }
}

TEST_F(AdManagerTest, LoadsGoToEveryAdapterInListOrderAndReadinessToAny) {
  start();
  struct Load {
    void (AdManager::*load)();
    const char* op;
  };
  const std::vector<Load> loads = {
      {&AdManager::LoadAppOpenAd, "LoadAppOpenAd"},
      {&AdManager::LoadBanner, "LoadBanner"},
      {&AdManager::LoadMRecBanner, "LoadMRecBanner"},
      {&AdManager::LoadInterstitial, "LoadInterstitial"},
      {&AdManager::LoadInterstitialMed, "LoadInterstitialMed"},
      {&AdManager::LoadInterstitialAllPrices, "LoadInterstitialAllPrices"},
      {&AdManager::LoadRewardedVideo, "LoadRewardedVideo"},
  };
  manager()->waterfallBanner = {"Applovin"};  // waterfalls play no part in loads
  // No adapter is ready here, and each load still reaches all three: readiness plays no part in
  // who is asked to load.
  for (const Load& l : loads) {
    calls.clear();
    (manager()->*l.load)();
    std::string op = l.op;
    EXPECT_EQ(calls, (Calls{"AdMob." + op, "UnityAds." + op, "Applovin." + op}));
  }

  // Index f must mean the same format here as in the fake's ready array, so this list has to
  // follow the order of the Format values.
  bool (AdManager::*readiness[])() = {
      &AdManager::IsReadyAppOpenAd,       &AdManager::IsReadyBanner,
      &AdManager::IsReadyMRecBanner,      &AdManager::IsReadyInterstitial,
      &AdManager::IsReadyInterstitialMed, &AdManager::IsReadyInterstitialAllPrices,
      &AdManager::IsReadyRewardedVideo};
  for (int f = 0; f < FakeAdAdapter::kFormats; ++f) {
    SCOPED_TRACE(f);
    EXPECT_FALSE((manager()->*readiness[f])());
    // Applovin is last in the list, so a true answer shows that the check goes on past two
    // adapters that are not ready.
    adapter("Applovin")->ready[f] = true;
    EXPECT_TRUE((manager()->*readiness[f])());
    adapter("Applovin")->ready[f] = false;
  }
}

TEST_F(AdManagerTest, AShowWithNothingReadyLogsItsMessageAndNeverCallsBack) {
  struct Case {
    // The int counts callbacks. The two banner shows take no callback and leave it unused.
    std::function<void(AdManager&, int&)> show;
    const char* message;
  };
  const std::vector<Case> cases = {
      {[](AdManager& m, int& n) { m.ShowAppOpenAd([&n] { ++n; }); }, "App open ad not ready."},
      {[](AdManager& m, int&) { m.ShowBanner(); }, "Banner ad not ready."},
      {[](AdManager& m, int&) { m.ShowMRecBanner(); }, "MREC banner ad not ready."},
      {[](AdManager& m, int& n) { m.ShowInterstitial([&n] { ++n; }); }, "Interstitial ad not ready."},
      {[](AdManager& m, int& n) { m.ShowInterstitialMed([&n] { ++n; }); }, "Interstitial ad not ready."},
      {[](AdManager& m, int& n) { m.ShowInterstitialAllPrices([&n] { ++n; }); },
       "Interstitial ad not ready."},
      {[](AdManager& m, int& n) { m.ShowRewardedVideo([&n] { ++n; }); }, "Rewarded ad not ready."},
      {[](AdManager& m, int& n) {
         // The three-parameter lambda selects the other ShowRewardedVideo overload, which must log
         // the same message.
         m.ShowRewardedVideo([&n](const std::string&, const std::string&, float) { ++n; });
       },
       "Rewarded ad not ready."},
  };
  start();
  // Ready in every format but the one asked for still counts as nothing ready.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    SimpleLogger::ClearLogs();
    calls.clear();
    int called = 0;
    c.show(*manager(), called);
    // The log puts a newline before each entry, so this exact match means one message and nothing
    // else.
    EXPECT_EQ(SimpleLogger::GetLogs(), std::string("\n") + c.message);
    EXPECT_TRUE(calls.empty());
    // Closing and rewarding on all the adapters gives a callback wrongly kept by the refused show
    // its chance to run.
    for (const char* n : {"AdMob", "UnityAds", "Applovin"}) {
      adapter(n)->closeAppOpen();
      adapter(n)->closeInterstitial();
      adapter(n)->reward("", 1);
    }
    // Callbacks are delivered on frames, so the count means something only after some have passed.
    world.frames(2);
    EXPECT_EQ(called, 0);
  }
}

TEST_F(AdManagerTest, BeforeInitializeEveryShowLogsAndNothingIsReady) {
  world.addScene("Splash", "[" + advertisingObject() + "]");
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  // The fakes are ready, but the manager's list stays empty until Initialize, so its checks and
  // shows find no one to ask. start() is avoided because it would initialise.
  for (FakeAdAdapter* a : manager()->gameObject()->GetComponents<FakeAdAdapter>()) a->setReady(true);
  EXPECT_FALSE(manager()->IsReadyInterstitial());
  EXPECT_FALSE(manager()->IsReadyRewardedVideo());
  manager()->ShowInterstitial();
  manager()->ShowRewardedVideo([] {});
  EXPECT_EQ(SimpleLogger::GetLogs(), "\nInterstitial ad not ready.\nRewarded ad not ready.");
}

// The banner and the MREC banner keep their own chosen adapter.
TEST_F(AdManagerTest, ABannerShowSwitchesAdaptersHidingTheOneShownBefore) {
  struct Kind {
    Format format;
    void (AdManager::*show)();
    void (AdManager::*hide)();
    // The field in which the manager remembers the adapter it last showed for this kind of banner.
    engine::Ref<AdAdapter> AdManager::*chosen;
    std::string showOp, hideOp, message;
  };
  const std::vector<Kind> kinds = {
      {Format::Banner, &AdManager::ShowBanner, &AdManager::HideBanner, &AdManager::bannerAdapter,
       "ShowBanner", "HideBanner", "Banner ad not ready."},
      {Format::MRec, &AdManager::ShowMRecBanner, &AdManager::HideMRecBanner, &AdManager::mRecBannerAdapter,
       "ShowMRecBanner", "HideMRecBanner", "MREC banner ad not ready."},
  };
  start();
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.showOp);
    AdManager& m = *manager();
    // Clears this one format on all three fakes and then sets it on the named one; null leaves
    // none ready.
    auto readyOnly = [&](const char* name) {
      for (const char* n : {"AdMob", "UnityAds", "Applovin"}) adapter(n)->ready[k.format] = false;
      if (name) adapter(name)->ready[k.format] = true;
    };
    readyOnly("AdMob");
    calls.clear();
    (m.*k.show)();
    (m.*k.show)();  // the same adapter again hides nothing
    EXPECT_EQ(calls, (Calls{"AdMob." + k.showOp, "AdMob." + k.showOp}));

    readyOnly("UnityAds");
    calls.clear();
    (m.*k.show)();
    (m.*k.hide)();
    // The old adapter is hidden before the new one shows, so two banners are never up together.
    // The hide that follows goes to the new choice, UnityAds.
    EXPECT_EQ(calls, (Calls{"AdMob." + k.hideOp, "UnityAds." + k.showOp, "UnityAds." + k.hideOp}));
    EXPECT_EQ((m.*k.chosen).get(), adapter("UnityAds"));  // a hide keeps the choice

    readyOnly(nullptr);
    calls.clear();
    SimpleLogger::ClearLogs();
    (m.*k.show)();
    (m.*k.hide)();
    // With nothing ready, the show hides UnityAds, forgets it and logs. The explicit hide then has
    // no target, which is why one HideBanner is recorded and not two.
    EXPECT_EQ(calls, (Calls{"UnityAds." + k.hideOp}));
    EXPECT_FALSE(m.*k.chosen);
    EXPECT_EQ(SimpleLogger::GetLogs(), "\n" + k.message);
  }
}

TEST_F(AdManagerTest, ALaterInterstitialShowReplacesTheCallbackAndTwoClosesDeliverItOnce) {
  start();
  ready({"AdMob"});
  std::vector<std::string> called;
  manager()->ShowInterstitial([&] { called.push_back("a"); });
  // Interstitial variants share one pending callback, so b takes the place of a although both
  // shows reach the adapter.
  manager()->ShowInterstitialMed([&] { called.push_back("b"); });
  EXPECT_EQ(calls, (Calls{"AdMob.ShowInterstitial", "AdMob.ShowInterstitialMed"}));
  adapter("AdMob")->closeInterstitial();
  adapter("AdMob")->closeInterstitial();
  EXPECT_TRUE(called.empty());  // never inside the close event
  world.frames(1);
  EXPECT_EQ(called, (std::vector<std::string>{"b"}));
  // Further frames would bring out a second delivery if the repeated close had queued one.
  world.frames(2);
  EXPECT_EQ(called, (std::vector<std::string>{"b"}));
}

TEST_F(AdManagerTest, BothRewardedCallbacksArriveOnTheNextFrameWithTheAdaptersValues) {
  start();
  ready({"Applovin"});
  int earned = 0;
  // This overload takes a callback without arguments, so the adapter's reward values are dropped
  // on the way.
  manager()->ShowRewardedVideo([&] { ++earned; });
  adapter("Applovin")->reward("", 1.0f);
  EXPECT_EQ(earned, 0);
  world.frames(1);
  EXPECT_EQ(earned, 1);

  std::vector<std::tuple<std::string, std::string, float>> got;
  manager()->ShowRewardedVideo(
      [&](const std::string& p, const std::string& r, float a) { got.emplace_back(p, r, a); });
  adapter("Applovin")->reward("coins", 10.0f);
  // The first reward uses up the callback, so the repeat adds no second entry to got.
  adapter("Applovin")->reward("coins", 10.0f);
  world.frames(2);
  EXPECT_EQ(got, (std::vector<std::tuple<std::string, std::string, float>>{{"Applovin", "coins", 10.0f}}));

  // A show without a callback still closes cleanly.
  manager()->ShowInterstitial(nullptr);
  // The empty callback is given a type because a bare nullptr would fit both overloads.
  manager()->ShowRewardedVideo(AdManager::RewardedVideoClosed{});
  adapter("Applovin")->closeInterstitial();
  adapter("Applovin")->reward("", 1.0f);
  world.frames(1);
  // Still 1: the close and the reward after the empty shows did not bring back the earlier
  // callback.
  EXPECT_EQ(earned, 1);
}

TEST_F(AdManagerTest, ACloseFromAnSdkWorkerThreadIsDeliveredOnceOnAFollowingMainThreadFrame) {
  start();
  ready({"UnityAds"});
  std::thread::id main = std::this_thread::get_id();
  std::vector<std::thread::id> ranOn;
  manager()->ShowInterstitial([&] { ranOn.push_back(std::this_thread::get_id()); });
  manager()->ShowRewardedVideo([&] { ranOn.push_back(std::this_thread::get_id()); });
  // The adapter is looked up on the main thread while the capture is set up; the worker only
  // raises events. Each event comes twice to test single delivery.
  std::thread sdk([a = adapter("UnityAds")] {
    a->closeInterstitial();
    a->reward("", 1.0f);
    a->closeInterstitial();
    a->reward("", 1.0f);
  });
  // Joining first means that all four events have been raised and that nothing else touches ranOn
  // while it is read.
  sdk.join();
  EXPECT_TRUE(ranOn.empty());
  world.frames(3);
  // Two entries, one for the interstitial and one for the reward, both run on the thread that
  // advances the frames.
  EXPECT_EQ(ranOn, (std::vector<std::thread::id>{main, main}));
}

TEST_F(AdManagerTest, AMissingAdapterLeavesItsPositionEmptyAndEveryWalkPassesOverIt) {
  // Capturing must begin before start(), since the error is written while Initialize runs.
  engine::test::LogCapture log;
  start(R"("Applovin", "AdMob")", R"({"autoInitializeAdmob": true})");
  // Initialize ran in start(): the error names the network.
  const auto errors = log.errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("UnityAds"), std::string::npos);

  AdManager& m = *manager();
  ASSERT_EQ(m.adAdapters.size(), 3u);
  // The gap is kept as an empty reference, so AdMob stays at 0 and Applovin at 2. Code that walks
  // the list must test each entry.
  EXPECT_FALSE(m.adAdapters[1]);
  EXPECT_EQ(orderOf({"UnityAds", "Applovin"}), (std::vector<std::string>{"Applovin", "AdMob"}));

  m.LoadInterstitial();
  EXPECT_EQ(calls, (Calls{"AdMob.LoadInterstitial", "Applovin.LoadInterstitial"}));
  EXPECT_FALSE(m.IsReadyInterstitial());
  ready({"Applovin"});
  EXPECT_TRUE(m.IsReadyInterstitial());
  calls.clear();
  // The waterfall names only the absent network. The show falls through to the unnamed adapters,
  // passes AdMob, which is not ready, and lands on Applovin.
  m.waterfallInterstitial = {"UnityAds"};
  m.ShowInterstitial();
  m.ShowBanner();
  m.HideBanner();
  EXPECT_EQ(calls, (Calls{"Applovin.ShowInterstitial", "Applovin.ShowBanner", "Applovin.HideBanner"}));
  EXPECT_TRUE(adapter("AdMob")->Initialized());
}

// Adds a canvas with two Text components that the manager's fields reference by id, for testing
// the readiness lines it writes each frame.
class AdManagerLabelsTest : public AdManagerTest {
 protected:
  // Leaves Initialize to the test, so the lines can also be read while the manager's list is still
  // empty.
  void startWithLabels(const std::string& names) {
    std::string labels = R"({"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Inter", "components": [{"type": "RectTransform"}, {"type": "Text", "id": "inter"}]},
        {"name": "Rew", "components": [{"type": "RectTransform"}, {"type": "Text", "id": "rew"}]}]})";
    world.addScene("Splash", "[" + labels + "," +
                                 advertisingObject(names, R"({"interstitialReadyText": {"ref": "inter"},
                                                    "rewardedReadyText": {"ref": "rew"}})") +
                                 "]");
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  }
  // The path is dereferenced unchecked, so the name must be Inter or Rew.
  std::string label(const char* name) {
    return world.engine.find("Canvas/" + std::string(name))->GetComponent<engine::Text>()->text;
  }
};

TEST_F(AdManagerLabelsTest, TheReadinessLinesNameEachListPosition) {
  startWithLabels(R"("Applovin", "AdMob", "UnityAds")");
  world.frames(1);
  // The list is still empty here, yet the line names all three networks and reads False for each.
  EXPECT_EQ(label("Inter"), "Any Interstitial Ready: False AdMob: False UnityAds: False Applovin: False");
  manager()->Initialize();
  adapter("UnityAds")->ready[Format::Interstitial] = true;
  adapter("Applovin")->ready[Format::Rewarded] = true;
  adapter("AdMob")->ready[Format::Rewarded] = true;
  world.frames(1);
  // One ready adapter is enough for the Any part, while each network reports only its own state in
  // that format.
  EXPECT_EQ(label("Inter"), "Any Interstitial Ready: True AdMob: False UnityAds: True Applovin: False");
  EXPECT_EQ(label("Rew"), "Any Rewarded Ready: True AdMob: True UnityAds: False Applovin: True");
}

TEST_F(AdManagerLabelsTest, AMissingAdapterReadsAsNotReadyInTheLines) {
  engine::test::LogCapture log;  // the missing adapter's error
  startWithLabels(R"("UnityAds", "Applovin")");
  manager()->Initialize();
  for (const char* n : {"UnityAds", "Applovin"}) adapter(n)->setReady(true);
  world.frames(1);
  // AdMob's position is empty and reads False. UnityAds and Applovin keep their own places, so the
  // names do not shift onto the wrong adapter.
  EXPECT_EQ(label("Inter"), "Any Interstitial Ready: True AdMob: False UnityAds: True Applovin: True");
  EXPECT_EQ(label("Rew"), "Any Rewarded Ready: True AdMob: False UnityAds: True Applovin: True");
}

TEST_F(AdManagerTest, ComingBackToTheForegroundShowsAReadyAppOpenAd) {
  start();
  manager()->OnAppStateChanged(AdManager::AppState::Foreground);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(SimpleLogger::GetLogs(), "");  // nothing logged when none is ready

  ready({"UnityAds"});
  // Going to the background shows nothing even with an ad ready; only the return does.
  manager()->OnAppStateChanged(AdManager::AppState::Background);
  EXPECT_TRUE(calls.empty());
  manager()->OnAppStateChanged(AdManager::AppState::Foreground);
  EXPECT_EQ(calls, (Calls{"UnityAds.ShowAppOpenAd"}));
  adapter("UnityAds")->closeAppOpen();
  world.frames(1);  // the manager's wrapper runs without a caller's callback
  // Zero pending tasks means the close was taken off the queue and run although no caller had
  // supplied a callback.
  EXPECT_EQ(ThreadSaveExecutor::pendingCount(), 0u);
}

}  // namespace
