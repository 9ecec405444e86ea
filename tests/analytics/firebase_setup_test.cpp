/*
 * Tests how FirebaseSetup gates and shapes analytics events around its dependency check. Each test
 * loads a scene with the component, runs a frame to start the check, lets engine time pass its
 * latency, then calls event methods and reads back what world.analytics stored. The facade is
 * reached through a static instance, which is reset around each test so that none inherits
 * another's state.
 */
#include "analytics/firebase_setup.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/sdk/sdk_clock.h"
#include "platform/services/log.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using engine::sdk::DependencyStatus;
using engine::sdk::ParamValue;

namespace {

class FirebaseSetupTest : public ::testing::Test {
 protected:
  FirebaseSetupTest() { world.engine.addSystem(&clock); }
  void SetUp() override {
    FirebaseSetup::_instance.reset();
    // Well under the 0.1 s that waitForCheck runs. A test wanting another latency sets it before
    // the frame that starts the check.
    world.analytics.setCheckLatency(std::chrono::milliseconds(1));
    world.addScene("Splash", R"([{"name": "Firebase", "components": [{"type": "FirebaseSetup"}]}])");
    // A second scene with its own FirebaseSetup, for the test of duplicates.
    world.addScene("Menu", R"([{"name": "Firebase", "components": [{"type": "FirebaseSetup"}]}])");
  }
  void TearDown() override { FirebaseSetup::_instance.reset(); }
  // The check reports after its latency of engine time.
  void waitForCheck() { world.run(0.1); }
  FirebaseSetup* facade() { return FirebaseSetup::Instance(); }
  testing_support::TestWorld world;
  engine::sdk::SdkClock clock;
};

TEST_F(FirebaseSetupTest, EventsBeforeTheCheckAreDroppedExceptThePopupCloseThenAllAreKept) {
  world.analytics.setCheckLatency(std::chrono::milliseconds(200));
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  world.frames(1);  // starts the check
  // 150 ms is short of the 200 ms latency, so the check is still pending for the next two events.
  world.run(0.15);
  facade()->CoinIconClickEvent(5);
  facade()->DailyCheckInPopupCloseClickEvent(6);
  auto events = world.analytics.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "daily_checkin_popup_close_click");
  EXPECT_FALSE(facade()->firebaseInitialized);
  // 200 ms of engine time after the start, however fast or slow the frames came.
  world.run(0.1);
  ASSERT_TRUE(facade()->firebaseInitialized);
  facade()->CoinIconClickEvent(7);
  events = world.analytics.events();
  ASSERT_EQ(events.size(), 2u);
  // The early coin click was dropped, not queued: with it there would be three events here.
  EXPECT_EQ(events[1].name, "coin_icon_click");
}

TEST_F(FirebaseSetupTest, ParametersKeepTheirNamesOrderAndKinds) {
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  world.frames(1);
  waitForCheck();
  ASSERT_TRUE(facade()->firebaseInitialized);
  // 31.5 is exact in binary, so the float passed here equals the double compared below.
  facade()->LevelCompleteEvent("12", 31.5f);
  facade()->ReplyLevelButtonClickEvent(1735689600000, 12);
  facade()->NextLevelButtonClickEvent(1735689600001, 13);
  facade()->AdRewardEvent("3f1c9a7e5b2d8c04", "rewarded_ads", "max_sdk", "applovin", 100, 42);
  auto events = world.analytics.events();
  ASSERT_EQ(events.size(), 4u);

  EXPECT_EQ(events[0].name, "level_complete");
  EXPECT_EQ(events[0].params[1].name, "completion_time");
  EXPECT_EQ(events[0].params[1].value, ParamValue(31.5));

  EXPECT_EQ(events[1].name, "replay_level_button_click");
  EXPECT_EQ(events[1].params[0].name, "time_stamp");
  // Time stamps are sent as text, while the level number stays a 64-bit integer.
  EXPECT_EQ(events[1].params[0].value, ParamValue(std::string("1735689600000")));
  EXPECT_EQ(events[1].params[1].name, "level_number");
  EXPECT_EQ(events[1].params[1].value, ParamValue(int64_t{12}));

  EXPECT_EQ(events[2].name, "next_level_button_click");
  EXPECT_EQ(events[2].params[1].name, "next_level_number");

  std::vector<std::string> names;
  for (const auto& p : events[3].params) names.push_back(p.name);
  // Comparing the whole list pins the order of the parameters as well as their names.
  EXPECT_EQ(names, (std::vector<std::string>{"ad_unit_id", "ad_format", "ad_source", "ad_network",
                                             "reward_amount", "time_stamp"}));
  EXPECT_EQ(events[3].params[4].value, ParamValue(int64_t{100}));
  EXPECT_EQ(events[3].params[5].value, ParamValue(std::string("42")));
}

TEST_F(FirebaseSetupTest, AFailedCheckLogsOnceAndSilencesTheFacade) {
  engine::test::LogCapture log;
  // Set before the scene loads, so the check that starts there ends in this result.
  world.analytics.setCheckResult(DependencyStatus::UnavailableMissing);
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  world.frames(1);
  waitForCheck();
  EXPECT_EQ(facade()->dependencyStatus, DependencyStatus::UnavailableMissing);
  const auto errors = log.errors();
  // One error for the failed check, and it names the status.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("UnavailableMissing"), std::string::npos);
  facade()->LevelStartEvent("1", 7);
  facade()->DailyCheckInPopupCloseClickEvent(8);
  auto events = world.analytics.events();
  // The level start is dropped, yet the popup close is stored even after a failed check.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "daily_checkin_popup_close_click");
}

TEST_F(FirebaseSetupTest, ASecondFacadeDestroysItselfAndTheFirstKeepsItsState) {
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  world.frames(1);
  waitForCheck();
  FirebaseSetup* first = facade();
  ASSERT_TRUE(first->firebaseInitialized);
  world.engine.loadScene("Menu");
  // loadScene, unlike loadSceneNow, needs frames to take effect; the newcomer must also be gone by
  // the end of them.
  world.frames(2);
  EXPECT_EQ(engine::FindObjectsOfType<FirebaseSetup>().size(), 1u);
  // The same pointer, still initialised: the first facade outlived its scene and was not replaced.
  EXPECT_EQ(facade(), first);
  EXPECT_TRUE(first->firebaseInitialized);
}

}  // namespace
