#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/admob_interstiial_loading.h"
#include "ads/fake_adapter.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/core/engine.h"
#include "platform/sdk/ad_screen.h"
#include "platform/sdk/admob_sdk.h"
#include "platform/sdk/sdk_clock.h"
#include "state/extension_methods.h"
#include "state/loading_controller.h"
#include "support/test_world.h"

namespace {

using engine::sdk::AdFormat;
using engine::sdk::AdmobSdk;
using Calls = std::vector<std::string>;
using Format = FakeAdAdapter::Format;

constexpr const char* kUnit = "ca-app-pub-3940256099942544/1033173712";

// An engine with the SDK clock and the advert screen, and the AdMob stand-in on a given profile.
struct Game {
  explicit Game(const engine::sdk::AdProfile& p) : profile(p) {
    world.engine.addSystem(&clock);
    world.engine.addSystem(&screen);
    sdk = std::make_unique<AdmobSdk>(clock, screen, profile);
    world.engine.setService<AdmobSdk>(sdk.get());
  }
  // Members are destroyed in reverse order, so the clock and the screen, whose addresses the
  // engine holds as systems, outlive the world.
  engine::sdk::SdkClock clock;
  engine::sdk::AdScreen screen;
  testing_support::TestWorld world;
  engine::sdk::AdProfile profile;
  std::unique_ptr<AdmobSdk> sdk;
};

// The splash scene (the advertising object with one fake AdMob adapter, the loading interstitial and the
// splash screen), the menu with its loading cover, and the level; the AdMob stand-in on a given profile.
class LoadingControllerAdvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Instances, queued tasks and progress are static and survive a Game, so leftovers from one
    // run would otherwise reach the next.
    AdManager::_instance.reset();
    AdmobInterstiialLoading::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    ExtensionMethods::progress = 0;
  }
  void TearDown() override {
    // The world goes before the statics are cleared, so anything its destruction leaves in them is
    // wiped too.
    g.reset();
    AdManager::_instance.reset();
    AdmobInterstiialLoading::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }
  void start(const std::string& profileText, bool appOpenReady = false) {
    std::string error;
    auto parsed = engine::sdk::AdProfile::parse(profileText, error);
    ASSERT_TRUE(parsed) << error;
    // The old game is destroyed first; assigning alone would build the new world while the old one
    // still existed.
    g.reset();
    g = std::make_unique<Game>(*parsed);
    g->world.addScene("Splash", R"([
      {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                             {"type": "AdManager"}]},
      {"name": "LoadingAd", "components": [{"type": "AdmobInterstiialLoading", "fields": {
          "interstitialId": ")" + std::string(kUnit) + R"("}}]},
      {"name": "Splash", "components": [{"type": "Loading_Controller", "fields": {"splashScene": true}}]}])");
    g->world.addScene("Menu", R"([{"name": "MenuRoot"}, {"name": "Cover", "active": false, "components": [
        {"type": "Loading_Controller", "fields": {"LevelToLoad": "Level"}}]}])");
    g->world.addScene("Level", R"([{"name": "LevelRoot"}])");
    ASSERT_TRUE(g->world.engine.loadSceneNow("Splash")) << g->world.engine.lastLoadError();
    adapter = AdManager::Instance()->gameObject()->GetComponent<FakeAdAdapter>();
    // The adapter gets its call list and readiness before Initialize runs, and the list is emptied
    // afterwards, so tests see only the calls made from then on.
    adapter->calls = &calls;
    adapter->ready[Format::AppOpen] = appOpenReady;
    AdManager::Instance()->Initialize();
    calls.clear();
  }
  // Runs until `scene` is active; the real time it took, or -1 after 10 s.
  double runUntil(const std::string& scene) {
    double from = g->world.engine.realtimeSinceStartup();
    for (int i = 0; i < 600; ++i) {
      g->world.frames(1);
      if (g->world.engine.activeScene().name == scene) return g->world.engine.realtimeSinceStartup() - from;
    }
    return -1;
  }
  // Shows the menu's loading cover and runs until the level is active, noting when an interstitial went up.
  double coverRun() {
    // A second run starts from the level the first one reached, so it has to go back to the menu
    // first.
    if (g->world.engine.activeScene().name != "Menu") {
      g->world.engine.loadScene("Menu");
      EXPECT_GT(runUntil("Menu"), 0);
    }
    // An advert left up from an earlier run would be counted as shown in the very first frame.
    if (g->screen.showing()) g->screen.close();
    g->world.frames(1);
    // The cover starts inactive, so it needs the lookup that includes inactive objects.
    engine::GameObject* cover = g->world.engine.findIncludingInactive("Cover");
    EXPECT_TRUE(cover);
    if (!cover) return -1;
    cover->SetActive(true);
    // shownAt stays at -1 when no advert goes up, which is why callers test for a negative result.
    double from = g->world.engine.realtimeSinceStartup(), shownAt = -1;
    for (int i = 0; i < 600 && g->world.engine.activeScene().name != "Level"; ++i) {
      g->world.frames(1);
      if (shownAt < 0 && g->screen.showing()) shownAt = g->world.engine.realtimeSinceStartup() - from;
    }
    EXPECT_EQ(g->world.engine.activeScene().name, "Level");
    return shownAt;
  }

  std::unique_ptr<Game> g;
  FakeAdAdapter* adapter = nullptr;
  Calls calls;
};

TEST_F(LoadingControllerAdvertTest, TheSplashShowsAReadyAppOpenAdAtThreeSecondsAndTheMenuComesAnyway) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready ? "app-open ready" : "nothing ready");
    // Both cases share one test body, so each pass does its own set-up and tear-down, or the first
    // game's statics would carry over.
    SetUp();
    start("admob=fill:latency=1", ready);
    // 2.9 s and then 3.1 s bracket the three-second mark: no call before it, at most one after it.
    g->world.run(2.9);
    EXPECT_TRUE(calls.empty());
    g->world.run(0.2);
    // With nothing ready, the adapter must not even be asked to show an advert.
    EXPECT_EQ(calls, ready ? Calls{"AdMob.ShowAppOpenAd"} : Calls{});
    EXPECT_GT(runUntil("Menu"), 0);
    EXPECT_TRUE(g->world.engine.find("MenuRoot"));
    EXPECT_EQ(calls, ready ? Calls{"AdMob.ShowAppOpenAd"} : Calls{});
    TearDown();
  }
}

TEST_F(LoadingControllerAdvertTest, TheSplashWithoutAnAdManagerStillShowsTheMenu) {
  // The game is built by hand because start puts an AdManager in the splash scene and initialises
  // it.
  g = std::make_unique<Game>(engine::sdk::AdProfile{});
  g->world.addScene("Splash", R"([{"name": "Splash", "components": [
      {"type": "Loading_Controller", "fields": {"splashScene": true}}]}])");
  g->world.addScene("Menu", R"([{"name": "MenuRoot"}])");
  ASSERT_TRUE(g->world.engine.loadSceneNow("Splash"));
  EXPECT_GT(runUntil("Menu"), 0);
}

TEST_F(LoadingControllerAdvertTest, TheCoverShowsTheLoadingInterstitialAfterOneSecondOnlyOnTheFirstLevel) {
  start("admob=fill:latency=1");
  AdmobInterstiialLoading* loading = AdmobInterstiialLoading::Instance();
  // Requested during the splash, so that the advert has arrived by the time the menu opens.
  loading->LoadInterstitial();
  ASSERT_GT(runUntil("Menu"), 0);
  ASSERT_TRUE(loading->IsReadyInterstitial());
  double shownAt = coverRun();
  // The small tolerance absorbs rounding in the summed frame times.
  EXPECT_GE(shownAt, 1.0 - 1e-6);
  EXPECT_LT(shownAt, 1.1);
  EXPECT_TRUE(loading->isLoadingInsterstitialShown);
  EXPECT_TRUE(calls.empty());  // not through the ad manager
  // The level became active with the advert still up; the second level's cover shows none.
  EXPECT_TRUE(g->screen.showing());
  // coverRun closes the open advert and returns to the menu, so a negative result means that no
  // new one went up; the single request below shows that none was asked for either.
  EXPECT_LT(coverRun(), 0);
  EXPECT_EQ(g->sdk->requests().size(), 1u);
}

TEST_F(LoadingControllerAdvertTest, TheCoverShowsNothingWhenTheLoadingInterstitialIsNotReady) {
  // Two ways of not being ready: the request gets no advert, or the advert is still on its way
  // when the cover runs.
  for (const char* profileText : {"admob=nofill:latency=1", "admob=fill:latency=10"}) {
    SCOPED_TRACE(profileText);
    SetUp();
    start(profileText);
    AdmobInterstiialLoading::Instance()->LoadInterstitial();
    ASSERT_GT(runUntil("Menu"), 0);
    EXPECT_LT(coverRun(), 0);
    EXPECT_FALSE(AdmobInterstiialLoading::Instance()->isLoadingInsterstitialShown);
    TearDown();
  }
}

}  // namespace
