/*
 * Checks the Demo panel against a fake ad adapter: its status lights, its show buttons and its
 * scene button. The fixture loads a scene holding the manager, the adapter, five images and the
 * Demo component, then hooks the adapter to a call log. Tests set the adapter's ready flags, run
 * frames or press buttons, and compare image colours or the log. AdManager's instance and the
 * ThreadSaveExecutor tasks are static state, so they are cleared before and after each test.
 */
#include "ads/demo.h"

#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "ads/fake_adapter.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

namespace {

using Format = FakeAdAdapter::Format;

class DemoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AdManager::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    // The short ids are what the Demo fields point at through "ref", so an id and its reference
    // must change together. The object names serve colourOf.
    world.addScene("Panel", R"([
      {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                             {"type": "AdManager"}]},
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "appOpen", "id": "a", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "banner", "id": "b", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "mrec", "id": "m", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "interstitial", "id": "i", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
        {"name": "rewarded", "id": "r", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
      {"name": "Demo", "components": [{"type": "Demo", "fields": {
        "StatusAppOpen": {"ref": "a"}, "StatusBanner": {"ref": "b"}, "statusMRecBanner": {"ref": "m"},
        "StatusInterstitial": {"ref": "i"}, "StatusRewarded": {"ref": "r"}}}]}])");
    world.addScene("Next", "[]");
    ASSERT_TRUE(world.engine.loadSceneNow("Panel")) << world.engine.lastLoadError();
    adapter = AdManager::Instance()->gameObject()->GetComponent<FakeAdAdapter>();
    adapter->calls = &calls;
    // Initialize itself records "AdMob.Initialize", so the log is cleared below and a test sees
    // just the calls made after set-up.
    AdManager::Instance()->Initialize();
    demo = engine::GameObject::Find("Demo")->GetComponent<Demo>();
    calls.clear();
  }
  void TearDown() override {
    AdManager::_instance.reset();
    ThreadSaveExecutor::clearTasks();
  }
  // Finds the object by name and dereferences the result unchecked, so the name must be one from
  // the scene above.
  engine::Color colourOf(const char* name) {
    return engine::GameObject::Find(name)->GetComponent<engine::Image>()->color;
  }

  testing_support::TestWorld world;
  FakeAdAdapter* adapter = nullptr;
  Demo* demo = nullptr;
  std::vector<std::string> calls;
};

}  // namespace

TEST_F(DemoTest, EachLightIsGreenWhileItsFormatIsReady) {
  const engine::Color green{0, 1, 0, 1}, red{1, 0, 0, 1};
  adapter->ready[Format::Banner] = true;
  adapter->ready[Format::Rewarded] = true;
  // The flags reach the images only as frames run, so the colours are read after them.
  world.frames(2);
  EXPECT_EQ(colourOf("appOpen"), red);
  EXPECT_EQ(colourOf("banner"), green);
  EXPECT_EQ(colourOf("mrec"), red);
  EXPECT_EQ(colourOf("interstitial"), red);
  EXPECT_EQ(colourOf("rewarded"), green);
  // A light must go back to red when its advert is gone, not stay green once lit.
  adapter->setReady(false);
  world.frames(1);
  EXPECT_EQ(colourOf("banner"), red);
}

TEST_F(DemoTest, InterstitialAndRewardedButtonsLoadWhenNothingIsReadyTheOthersDoNot) {
  demo->ShowInterstitial();
  demo->ShowRewardedVideo();
  demo->ShowAppOpenAd();
  demo->ShowBanner();
  demo->ShowMRecBanner();
  // The exact comparison also proves that the app-open, banner and MRec buttons touched the
  // adapter in no recorded way.
  EXPECT_EQ(calls, (std::vector<std::string>{"AdMob.LoadInterstitial", "AdMob.LoadRewardedVideo"}));
  calls.clear();
  adapter->ready[Format::Interstitial] = true;
  // The same button now shows, with no load recorded beside it.
  demo->ShowInterstitial();
  EXPECT_EQ(calls, std::vector<std::string>{"AdMob.ShowInterstitial"});
}

TEST_F(DemoTest, TheLastButtonLoadsTheNextSceneInTheBuildList) {
  demo->LoadNextScene();
  // The scene change is seen after a frame has run, not straight after the call.
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "Next");
}
