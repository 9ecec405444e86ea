/*
 * Steps a simulated world through frames to check the delayed callbacks and the paced scene load
 * of ExtensionMethods::WaitMethods, and the two ways Scene_Loader picks a scene. SetUp zeroes the
 * static progress, which outlives a world, and puts a component in the scene Start; the
 * WaitMethods tests pass it as the owner of the wait and then advance time in small steps.
 */
#include "state/extension_methods.h"

#include <gtest/gtest.h>

#include "state/scene_loader.h"
#include "support/test_world.h"

namespace {

class ExtensionMethodsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ExtensionMethods::progress = 0;
    world.addScene("Start", R"([{"name": "Owner"}])");
    world.addScene("Menu", R"([{"name": "MenuRoot"}])");
    ASSERT_TRUE(world.engine.loadSceneNow("Start"));
    owner = world.engine.find("Owner")->AddComponent<engine::Component>();
  }
  testing_support::TestWorld world;
  engine::Component* owner = nullptr;
};

TEST_F(ExtensionMethodsTest, DelayedCallRunsOnceAfterRealTimeAlsoWhenPaused) {
  int calls = 0;
  // With scaled time frozen, the call can only arrive if the delay is counted in unscaled time.
  world.engine.timeScale = 0;
  ExtensionMethods::WaitMethods(
      owner, [&] { ++calls; }, 1.0f, false, "");
  // 0.95 s stops just short of the 1 s delay and the next 0.1 s passes it; the 3 s after that
  // would expose a repeated call.
  world.run(0.95);
  EXPECT_EQ(calls, 0);
  world.run(0.1);
  EXPECT_EQ(calls, 1);
  world.run(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(ExtensionMethodsTest, DeactivatingTheOwnerCancelsTheAction) {
  int calls = 0;
  ExtensionMethods::WaitMethods(
      owner, [&] { ++calls; }, 0.5f, false, "");
  world.run(0.2);
  // The owner goes inactive at 0.2 s of a 0.5 s wait; switching it back on must not resume the
  // wait.
  owner->gameObject()->SetActive(false);
  world.run(1);
  owner->gameObject()->SetActive(true);
  world.run(1);
  EXPECT_EQ(calls, 0);
}

TEST_F(ExtensionMethodsTest, PacedLoadShowsEveryPercentThenActivates) {
  ExtensionMethods::WaitMethods(owner, nullptr, 0.5f, true, "Menu");
  std::vector<int> shown;
  double firstShownAt = -1, activatedAt = -1;
  int lastBeforeSwitch = -1;
  const double dt = 1.0 / 60.0;
  for (int frame = 1; frame <= 60 * 8 && activatedAt < 0; ++frame) {
    world.engine.runFrame(dt);
    double t = frame * dt;
    if (world.engine.activeScene().name == "Menu") {
      activatedAt = t;
      break;
    }
    int p = ExtensionMethods::progress;
    // Only changes are recorded, so comparing with 0 to 100 fails on a skipped, repeated or
    // falling percentage.
    if (shown.empty() || shown.back() != p) {
      if (p > 0 && firstShownAt < 0) firstShownAt = t;
      shown.push_back(p);
    }
    lastBeforeSwitch = p;
  }
  ASSERT_GT(activatedAt, 0) << "the scene never activated";
  std::vector<int> expected;
  for (int i = 0; i <= 100; ++i) expected.push_back(i);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(lastBeforeSwitch, 100);
  EXPECT_NEAR(firstShownAt, 1.0, 0.05);
  EXPECT_GE(activatedAt, 3.5);
  EXPECT_EQ(ExtensionMethods::progress, 100);  // stays until the next loading screen resets it
}

TEST_F(ExtensionMethodsTest, SceneLoaderRestartsTheActiveSceneOrLoadsByName) {
  // The reloaded scene has the same name, so the reference to the old Owner turning false is what
  // proves a reload took place.
  engine::Ref<engine::GameObject> before(world.engine.find("Owner"));
  Scene_Loader::LoadScene(true, "Restart");
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "Start");
  EXPECT_FALSE(before);
  EXPECT_NE(world.engine.find("Owner"), nullptr);
  Scene_Loader::LoadScene(false, "Menu");
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "Menu");
  EXPECT_EQ(Scene_Loader::LoadSceneIndex(), 1);
  Scene_Loader::LoadScene(false, "Restart");  // a plain scene name without the restart flag
  world.frames(1);
  EXPECT_EQ(world.engine.activeScene().name, "Menu");
}

}  // namespace
