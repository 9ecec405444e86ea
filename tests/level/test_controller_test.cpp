/*
 * Drives the simple level's controller by passing button names to GamePlayDesign, then checks the
 * active scene, the panels, the time scale and the advert calls that result. A splash scene
 * supplies the advert manager with fake adapters, and a small level scene supplies the controller
 * with its panels. The fake adapter's readiness flags choose the branch a press takes, and the
 * calls it records show which branch ran. Waits in frames or seconds let queued loads, advert
 * callbacks and timed panels take effect before a check.
 */
#include "level/test_controller.h"

#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "ads/fake_adapter.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "support/test_world.h"

using engine::GameObject;
using Format = FakeAdAdapter::Format;

namespace {

// The adapters sit on the manager's own object, where the fixture looks one up by type. The tests
// count calls prefixed "AdMob.", so that adapter has to stay the one the lookup returns.
const char* kSplash = R"([
  {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "UnityAds"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "Applovin"}},
                                         {"type": "AdManager"}]}])";

// Each "ref" resolves to the "id" of the same value. The ids "caption" and "skip" belong to
// components, because the controller holds the Text and the Button themselves; the panel ids
// belong to objects. Panels that start inactive let a test tell an opened panel from an untouched
// one.
const char* kSimpleLevel = R"([
  {"name": "Controller", "components": [{"type": "Test", "fields": {
    "gamePlayPanel": {"ref": "hud"}, "levelText": {"ref": "caption"}, "preAdPanel": {"ref": "preAd"},
    "pausePanel": {"ref": "paused"}, "wonPanel": {"ref": "won"}, "failedPanel": {"ref": "failed"},
    "skipButton": {"ref": "skip"}}}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "gamePlayPanel", "id": "hud"},
    {"name": "levelText", "active": false, "components": [{"type": "Text", "id": "caption"}]},
    {"name": "pausePanel", "id": "paused", "active": false},
    {"name": "wonPanel", "id": "won", "active": false},
    {"name": "failedPanel", "id": "failed", "active": false, "children": [
      {"name": "skip", "components": [{"type": "Button", "id": "skip"}]}]},
    {"name": "preAdPanel", "id": "preAd", "active": false}]}])";

// Holds one world per test with the splash already played, so a test begins in a fresh SimpleLevel
// with an empty call list.
class TestControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    // The order of adding gives the build indices from zero: Splash 0, Menu 1, Level 2,
    // SimpleLevel 3. The "menu" test relies on Level being 2, one before SimpleLevel.
    world.addScene("Splash", kSplash);
    world.addScene("Menu", R"([{"name": "MenuRoot"}])");
    world.addScene("Level", R"([{"name": "LevelRoot"}])");
    world.addScene("SimpleLevel", kSimpleLevel);
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
    // Must follow the splash load, which creates the adapter, and precede Initialize, so that the
    // manager starts with the recorder and the medium rectangle in place. The manager has to
    // outlive the next scene load, as the tests go on reaching it through adapter().
    adapter()->calls = &calls;
    adapter()->ready[Format::MRec] = true;
    AdManager::Instance()->Initialize();
    ASSERT_TRUE(world.engine.loadSceneNow("SimpleLevel"));
    world.frames(1);
    // Drops what start-up recorded, so exact counts in a test begin at zero.
    calls.clear();
  }
  void TearDown() override { reset(); }
  // These statics outlive a world. Clearing them on both sides of a test keeps a manager or a
  // queued task from reaching the next one.
  static void reset() {
    AdManager::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
  }

  ::Test* test() { return engine::FindObjectOfType<::Test>(); }
  FakeAdAdapter* adapter() { return AdManager::Instance()->gameObject()->GetComponent<FakeAdAdapter>(); }
  // Reads the object's own flag, whatever its parents' state, and finds it even while inactive.
  bool shown(const std::string& name) { return world.engine.findIncludingInactive(name)->activeSelf(); }
  bool skipInteractable() {
    return world.engine.findIncludingInactive("skip")->GetComponent<engine::Button>()->interactable;
  }
  size_t count(const std::string& call) const { return std::count(calls.begin(), calls.end(), call); }

  // Declared before the world, so it is constructed first and destroyed after it.
  testing_support::SimpleLoggerReset loggerReset;
  testing_support::TestWorld world;
  std::vector<std::string> calls;
};

TEST_F(TestControllerTest, NextAndRestartReloadTheSceneAndMenuGoesOneSceneBack) {
  for (const char* name : {"next", "restart"}) {
    // The scene's name is the same after a reload, so the emptied reference is what proves the old
    // controller was destroyed. The leading colons matter: inside a fixture, plain Test names
    // gtest's class.
    engine::Ref<::Test> old(test());
    test()->GamePlayDesign(name);
    world.frames(1);
    EXPECT_EQ(world.engine.activeScene().name, "SimpleLevel") << name;
    EXPECT_FALSE(old) << name;
  }
  test()->GamePlayDesign("menu");
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().buildIndex, 2);
  EXPECT_TRUE(world.engine.find("LevelRoot"));
}

// The presses of each row reach the controller in one frame, as two fingers lifted together would: the
// first one is the panel's move.
TEST_F(TestControllerTest, EachPanelMakesOneMoveHoweverManyPressesReachIt) {
  struct Case {
    const char* panel;  // what opens it: "pause", "won" or "failed"
    std::vector<const char*> presses;
    bool rewarded;
    const char* scene;
    // True when the old controller is gone, which includes leaving for another scene, as in the
    // first row.
    bool reloaded;
    size_t rewardedShows;
  };
  // In the third row "resume" wins, so the later "menu" and "restart" do nothing although the
  // panel has closed. In the last row "skip" shows the advert and blocks the rest; no reward is
  // given, so the scene stays.
  const std::vector<Case> cases = {
      {"pause", {"menu", "restart"}, false, "Level", true, 0},
      {"pause", {"restart", "menu"}, false, "SimpleLevel", true, 0},
      {"pause", {"resume", "menu", "restart"}, false, "SimpleLevel", false, 0},
      {"won", {"next", "menu"}, false, "SimpleLevel", true, 0},
      {"failed", {"skip", "restart", "menu"}, true, "SimpleLevel", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.panel) + " " + c.presses[0]);
    // A row that ended in Level has no controller to press, so the simple level is loaded again.
    if (world.engine.activeScene().name != "SimpleLevel") {
      ASSERT_TRUE(world.engine.loadSceneNow("SimpleLevel"));
      world.frames(1);
    }
    adapter()->ready[Format::Rewarded] = false;
    test()->GamePlayDesign(c.panel);
    // Long enough for a result's one-second caption to pass and its panel to open.
    world.run(1.2);
    adapter()->ready[Format::Rewarded] = c.rewarded;
    calls.clear();
    engine::Ref<::Test> old(test());
    // No frame runs between the presses, so the controller must refuse the later ones itself,
    // before any scene load has happened.
    for (const char* name : c.presses) test()->GamePlayDesign(name);
    world.frames(2);
    EXPECT_EQ(world.engine.activeScene().name, c.scene);
    EXPECT_EQ(!old, c.reloaded);
    EXPECT_EQ(count("AdMob.ShowRewardedVideo"), c.rewardedShows);
  }
}

// A restart or a way back from the pause panel starts the scene again with time running.
TEST_F(TestControllerTest, LeavingThePausePanelByAReloadRestartsTime) {
  for (const char* name : {"restart", "next"}) {
    test()->GamePlayDesign("pause");
    ASSERT_TRUE(shown("pausePanel"));
    ASSERT_EQ(engine::Time::timeScale(), 0.0f);
    test()->GamePlayDesign(name);
    world.frames(1);
    EXPECT_FALSE(shown("pausePanel")) << name;
    // The reloaded scene's pause panel starts inactive anyway; the time scale is engine state,
    // which a reload must put back from 0 to 1.
    EXPECT_EQ(engine::Time::timeScale(), 1.0f) << name;
  }
}

TEST_F(TestControllerTest, SkipWithoutARewardedAdvertOnlyDisablesTheButton) {
  test()->GamePlayDesign("skip");
  world.frames(2);
  EXPECT_FALSE(skipInteractable());
  EXPECT_EQ(count("AdMob.ShowRewardedVideo"), 0u);
  EXPECT_TRUE(world.engine.find("Controller"));

  adapter()->ready[Format::Rewarded] = true;
  engine::Ref<::Test> old(test());
  // Calling the controller directly bypasses the button, so this press counts although the button
  // was just disabled.
  test()->GamePlayDesign("skip");
  EXPECT_EQ(count("AdMob.ShowRewardedVideo"), 1u);
  world.frames(2);
  EXPECT_TRUE(old);  // skipped or closed early: no reward, no reload
  adapter()->reward("skip", 1);
  world.frames(2);
  EXPECT_FALSE(old);
  EXPECT_EQ(world.engine.activeScene().name, "SimpleLevel");
}

TEST_F(TestControllerTest, PauseWithAnInterstitialReadyPausesOnlyOnceTheAdvertIsOver) {
  adapter()->ready[Format::Interstitial] = true;
  test()->GamePlayDesign("pause");
  EXPECT_EQ(count("AdMob.ShowInterstitial"), 1u);
  // While the advert is up, the level is neither paused nor covered by the panel.
  world.frames(3);
  EXPECT_FALSE(shown("pausePanel"));
  EXPECT_EQ(world.engine.timeScale, 1);
  adapter()->closeInterstitial();
  world.frames(2);
  EXPECT_TRUE(shown("pausePanel"));
  EXPECT_FALSE(shown("gamePlayPanel"));
  EXPECT_EQ(world.engine.timeScale, 0);
  EXPECT_EQ(count("AdMob.ShowMRecBanner"), 1u);

  test()->GamePlayDesign("resume");
  EXPECT_FALSE(shown("pausePanel"));
  EXPECT_TRUE(shown("gamePlayPanel"));
  EXPECT_EQ(world.engine.timeScale, 1);
  EXPECT_EQ(count("AdMob.HideMRecBanner"), 1u);

  // With nothing to show, the pause takes effect within the call and an interstitial is requested.
  // The list is not cleared in between, so the single load covers both pauses.
  adapter()->ready[Format::Interstitial] = false;
  test()->GamePlayDesign("pause");
  EXPECT_TRUE(shown("pausePanel"));
  EXPECT_EQ(world.engine.timeScale, 0);
  EXPECT_EQ(count("AdMob.LoadInterstitial"), 1u);
}

TEST_F(TestControllerTest, AResultShowsItsCaptionForASecondThenItsPanelBehindAnyInterstitial) {
  struct Case {
    const char* name;
    const char* caption;
    const char* panel;
    bool interstitial;
    bool rewarded;
  };
  const std::vector<Case> cases = {
      {"won", "LEVEL COMPLETED", "wonPanel", false, false},
      {"failed", "LEVEL FAILED", "failedPanel", false, false},
      {"failed", "LEVEL FAILED", "failedPanel", false, true},
      {"won", "LEVEL COMPLETED", "wonPanel", true, false},
      {"failed", "LEVEL FAILED", "failedPanel", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.interstitial ? " with an interstitial" : ""));
    ASSERT_TRUE(world.engine.loadSceneNow("SimpleLevel"));
    world.frames(1);
    calls.clear();
    // Readiness is set before the result is reported, and the reload above gives each row fresh
    // panels.
    adapter()->ready[Format::Interstitial] = c.interstitial;
    adapter()->ready[Format::Rewarded] = c.rewarded;
    test()->GamePlayDesign(c.name);
    EXPECT_TRUE(shown("levelText"));
    EXPECT_EQ(test()->levelText->text, c.caption);
    // The checks at 0.9 and 1.1 seconds bracket the caption's one second.
    world.run(0.9);
    EXPECT_FALSE(shown(c.panel));
    world.run(0.2);
    EXPECT_FALSE(shown("levelText"));
    if (c.interstitial) {
      EXPECT_TRUE(shown("preAdPanel"));
      EXPECT_FALSE(shown(c.panel));
      // The cover also lasts about a second: it is up at 1.1, and by 2.1 the advert has been
      // shown. The panel still waits for the close.
      world.run(1);
      EXPECT_EQ(count("AdMob.ShowInterstitial"), 1u);
      EXPECT_FALSE(shown(c.panel));
      adapter()->closeInterstitial();
      world.frames(2);
      EXPECT_EQ(count("AdMob.LoadInterstitial"), 0u);
    } else {
      EXPECT_EQ(count("AdMob.LoadInterstitial"), 1u);
    }
    EXPECT_TRUE(shown(c.panel));
    EXPECT_FALSE(shown("preAdPanel"));
    EXPECT_FALSE(shown("gamePlayPanel"));
    EXPECT_EQ(count("AdMob.ShowMRecBanner"), 1u);
    // The skip button mirrors rewarded readiness when the failed panel opens, and a missing advert
    // is requested then.
    if (std::string(c.name) == "failed") {
      EXPECT_EQ(skipInteractable(), c.rewarded);
      EXPECT_EQ(count("AdMob.LoadRewardedVideo"), c.rewarded ? 0u : 1u);
    }
  }
}

TEST_F(TestControllerTest, AnInterstitialGoneDuringTheCoverStillLetsThePanelOpen) {
  adapter()->ready[Format::Interstitial] = true;
  test()->GamePlayDesign("won");
  // At 1.5 seconds the cover is up, between the caption's end near 1 and its own end near 2.
  // Readiness is withdrawn there, and by 2.1 the panel must have opened without a show, with a new
  // load requested.
  world.run(1.5);
  ASSERT_TRUE(shown("preAdPanel"));
  adapter()->ready[Format::Interstitial] = false;
  world.run(0.6);
  EXPECT_TRUE(shown("wonPanel"));
  EXPECT_FALSE(shown("preAdPanel"));
  EXPECT_EQ(count("AdMob.ShowInterstitial"), 0u);
  EXPECT_EQ(count("AdMob.LoadInterstitial"), 1u);
}

}  // namespace
