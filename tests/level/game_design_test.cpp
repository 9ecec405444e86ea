/*
 * Drives the level controller from a level's loading to its win or failure, against scenes, stored
 * values and adverts that the fixture sets up. A test writes the stored level, car and coins first
 * and then loads, because the controller reads them while it builds the level. It then calls the
 * win or failure logic or presses buttons, and compares the panels, stored values, logged events
 * and advert calls. Stored values and advert readiness carry over from one load to the next, so
 * loops set again whatever an earlier case may have changed. Rewards are granted only when the
 * fixture reports them earned, a separate step from showing the advert.
 */
#include "level/game_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ads/ad_manager.h"
#include "ads/fake_adapter.h"
#include "analytics/firebase_setup.h"
#include "controls/input_ctr.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/sdk/sdk_clock.h"
#include "support/game_design_fixture.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using engine::GameObject;
using engine::sdk::ParamValue;
using engine::sdk::StoredEvent;
using Format = FakeAdAdapter::Format;
using SV = Static_Variables;

using testing_support::GameDesignTest;

namespace {

TEST_F(GameDesignTest, TheLevelIsScaledAndItsFloorTiledByTheLevelNumber) {
  // The scene needs 150 levels here, because a stored number beyond the last level is replaced by
  // the last.
  SetUpScenes(150);
  struct Case {
    int level;
    float scale;
    float tiling;
    const char* caption;
  };
  // The rows sit on both sides of each step: the scale changes after 7, 30 and 80, the tiling
  // after 7 and 100. Scale and tiling do not change together: from 100 to 101 the scale stays at
  // 0.425 while the tiling goes from 1 to 2.
  const std::vector<Case> cases = {
      {1, 1.0f, 2, "LEVEL 01"},      {5, 1.0f, 2, "LEVEL 05"},      {7, 1.0f, 2, "LEVEL 07"},
      {8, 0.4f, 1, "LEVEL 08"},      {12, 0.4f, 1, "LEVEL 12"},     {30, 0.4f, 1, "LEVEL 30"},
      {31, 0.5f, 1, "LEVEL 31"},     {80, 0.5f, 1, "LEVEL 80"},     {81, 0.425f, 1, "LEVEL 81"},
      {100, 0.425f, 1, "LEVEL 100"}, {101, 0.425f, 2, "LEVEL 101"}, {150, 0.425f, 2, "LEVEL 150"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SV::levelno = c.level;
    Game_Design* g = load();
    ASSERT_TRUE(g->levelReference);
    EXPECT_EQ(g->levelReference->transform().localScale(), engine::Vector3(c.scale, c.scale, c.scale));
    EXPECT_EQ(g->Floor->mainTextureScale, engine::Vector2(c.tiling, c.tiling));
    // The caption pads the number to two digits, so 8 reads "LEVEL 08" while 100 is written as it
    // is.
    EXPECT_EQ(text("caption"), c.caption);
  }
  // Past 300 the floor is tiled once again.
  EXPECT_EQ(Game_Design::FloorTiling(300), 2);
  // Asked of the function directly, since the scenes built here end at level 150.
  EXPECT_EQ(Game_Design::FloorTiling(301), 1);
}

TEST_F(GameDesignTest, SetUpStartsTimeClearsTheFlagsAndSpawnsTheStoredCarAtTheSpawnPoint) {
  SetUpScenes();
  // Time is stopped and the flags are raised as an ended level would leave them, so the load has
  // to reset each one itself.
  world.engine.timeScale = 0;
  SV::isFailed = SV::gameWin = SV::Is_Next = SV::disableEnginedSound = true;
  SV::failedReason = "bomb_blast";
  // The lock is stored per car and addressed through carIndex, so that index points at car 2 while
  // the lock is cleared and is then put back. The car to drive is chosen by iCarIndex instead.
  SV::carIndex = 2;
  SV::CarLocked = 0;  // car 2 bought
  SV::carIndex = 0;
  SV::iCarIndex = 2;
  SV::level = 3;
  load();
  EXPECT_EQ(world.engine.timeScale, 1);
  EXPECT_FALSE(SV::isFailed || SV::gameWin || SV::Is_Next || SV::disableEnginedSound);
  EXPECT_EQ(SV::failedReason, "");
  GameObject* car = world.engine.find("car2");
  ASSERT_TRUE(car);
  EXPECT_EQ(car->transform().position(), engine::Vector3(3, 1, 40));
  EXPECT_NEAR(car->transform().eulerAngles().y, 90, 1e-3);
  EXPECT_FALSE(shown("help"));  // not the first level
  EXPECT_FALSE(shown("result"));
  EXPECT_EQ(gd()->ads.get(), obj("Controller")->GetComponent<engine::AudioSource>());
}

TEST_F(GameDesignTest, TheFirstLevelKeepsItsHelpAndTheStoredSoundSetsTheVolume) {
  SetUpScenes();
  // The value 7 is tried once after 1 and once after 0. It keeps volume 1 the first time and
  // volume 0 the second, which shows that it is ignored rather than treated as on or off.
  for (auto [sound, volume] : {std::pair{0, 0.0f}, {1, 1.0f}, {7, 1.0f}, {0, 0.0f}, {7, 0.0f}}) {
    SV::soundValue = sound;
    load();
    EXPECT_EQ(engine::AudioListener::volume(), volume) << sound;  // another value leaves it as it was
    EXPECT_TRUE(shown("help"));
  }
}

TEST_F(GameDesignTest, ALevelWithoutASpawnPointIsBuiltWithoutACar) {
  SetUpScenes(12, "t/bare");
  // Level 8 is the first one scaled to 0.4, so the check below can tell that a template without a
  // spawn point is still scaled.
  SV::levelno = 8;
  Game_Design* g = load();
  ASSERT_TRUE(g->levelReference);
  EXPECT_EQ(g->levelReference->name(), "Bare");
  EXPECT_EQ(g->levelReference->transform().localScale().x, 0.4f);
  EXPECT_FALSE(world.engine.find("car0"));
}

// A template is read when the level is built: a broken one is reported then, and the level goes on without
// it.
TEST_F(GameDesignTest, ALevelWhoseTemplateCannotBeReadIsPlayedWithoutOneAndSaysWhy) {
  SetUpScenes(12, "t/broken");
  // The JSON breaks off in the middle of an object, so the file exists and is found but cannot be
  // parsed.
  world.dir.write("prefabs/t/broken.json", R"({"root": {"name": "Broken", )");
  engine::test::LogCapture log;
  Game_Design* g = load();
  EXPECT_FALSE(g->levelReference);
  EXPECT_FALSE(world.engine.find("car0"));
  std::string errors;
  for (const auto& m : log.messages(engine::LogType::Error)) errors += m + "\n";
  // The log has to lead from symptom to cause: the file that failed and why, the scene that named
  // it, and the controller's own line that the level has no template.
  EXPECT_NE(errors.find("Instantiate failed: prefabs/t/broken.json: not valid JSON"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("named at scenes/Level.json"), std::string::npos) << errors;
  EXPECT_NE(errors.find("has no template"), std::string::npos) << errors;
}

TEST_F(GameDesignTest, AStoredLevelOrCarThatCannotBePlayedFallsBackWithAnErrorLine) {
  SetUpScenes();
  struct Case {
    int levelno;
    int car;
    bool carBought;
    int levelPlayed;
    const char* carDriven;
    // A part of the message is enough; the row is matched by searching the one logged error for
    // it.
    const char* error;  // empty: none
  };
  // With 12 levels, a stored number is moved to the nearest valid one: 0 and -3 become 1, and 99
  // becomes 12. A car that is out of range or still locked is replaced by car 0, not by its
  // nearest neighbour.
  const std::vector<Case> cases = {
      {0, 0, false, 1, "car0", "the stored level 0 is not one of levels 1 to 12; level 1 is played"},
      {99, 0, false, 12, "car0", "the stored level 99 is not one of levels 1 to 12; level 12 is played"},
      {-3, 0, false, 1, "car0", "the stored level -3"},
      {4, 7, false, 4, "car0", "the stored car 7 is not one of cars 0 to 4; car 0 is driven"},
      {4, -1, false, 4, "car0", "the stored car -1"},
      {4, 3, false, 4, "car0", "the stored car 3 is still locked; car 0 is driven"},
      {4, 3, true, 4, "car3", ""},
      {12, 0, false, 12, "car0", ""},  // car 0 is always owned, whatever its lock reads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.levelno) + " " + std::to_string(c.car));
    SV::levelno = c.levelno;
    SV::iCarIndex = c.car;
    // Sets the lock of car 3 only, where 0 means bought, and then returns the index to car 0.
    SV::carIndex = 3;
    SV::CarLocked = c.carBought ? 0 : 1;
    SV::carIndex = 0;
    engine::test::LogCapture log;
    Game_Design* g = load();
    // The corrected level is written back to the store, unlike the car choice checked at the end
    // of the loop.
    EXPECT_EQ(SV::levelno.get(), c.levelPlayed);
    EXPECT_EQ(SV::Level_Selected, c.levelPlayed);
    EXPECT_EQ(text("caption"), c.levelPlayed < 10 ? "LEVEL 0" + std::to_string(c.levelPlayed)
                                                  : "LEVEL " + std::to_string(c.levelPlayed));
    EXPECT_TRUE(g->levelReference);
    EXPECT_TRUE(world.engine.find(c.carDriven));
    const auto errors = log.errors();
    if (*c.error) {
      // Exactly one line, so a single bad value is not reported again by later steps of the load.
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0];
    }
    // Falling back to car 0 affects this level only: a stored 7 still reads 7 afterwards.
    EXPECT_EQ(SV::iCarIndex.get(), c.car);  // the garage's choice is left alone
  }
}

TEST_F(GameDesignTest, AWinPaysAndUnlocksAndDoubleCoinsPaysTwiceThatAgain) {
  SetUpScenes();
  struct Case {
    int unlocked, played;
    int unlockedAfter, paid, doubled;
  };
  // Winning the highest unlocked level, 4, unlocks 5 and pays 100. Replaying level 2 with 5
  // unlocked pays 20 and unlocks nothing. Doubling then adds twice the first payment, so from 10
  // coins the first case goes to 110 and then to 310.
  for (const Case& c : {Case{4, 4, 5, 100, 200}, Case{5, 2, 5, 20, 40}}) {
    SCOPED_TRACE(c.played);
    SV::Coins = 10;
    win(c.unlocked, c.played);
    EXPECT_EQ(SV::level.get(), c.unlockedAfter);
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid);
    EXPECT_EQ(text("coins"), "YOU GOT " + std::to_string(c.paid));
    EXPECT_EQ(gd()->repeatLevel, c.paid == 20);
    EXPECT_TRUE(shown("Winpanel"));
    EXPECT_FALSE(shown("GamePlaypanel"));
    EXPECT_TRUE(SV::disableEnginedSound);
    // Winning brings up the banner and nothing else; a rewarded advert is shown only on request.
    EXPECT_EQ(calls, std::vector<std::string>{"AdMob.ShowMRecBanner"});
    StoredEvent done = event("level_complete");
    ASSERT_EQ(done.params.size(), 2u);
    EXPECT_EQ(done.params[0].value, ParamValue(std::to_string(c.played)));
    EXPECT_EQ(done.params[1].name, "completion_time");
    // The time taken varies from run to run, so only its type is checked.
    EXPECT_TRUE(std::holds_alternative<double>(done.params[1].value));

    // Without an advert ready the button does nothing; with one, the reward pays once it is earned.
    gd()->BuyRewardedNamed("DoubleCoins");
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid);
    adapter()->ready[Format::Rewarded] = true;
    gd()->BuyRewardedNamed("DoubleCoins");
    world.frames(1);
    // The advert is on but not yet watched to its end, so the coins must not have moved.
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid);
    earnReward();
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid + c.doubled);
    EXPECT_EQ(text("coins"), "YOU GOT " + std::to_string(c.doubled));
    // The button goes away once it has paid, so the same win cannot be doubled again.
    EXPECT_FALSE(shown("doubleCoins"));
    StoredEvent paid = event("ad_reward");
    ASSERT_EQ(paid.params.size(), 6u);
    EXPECT_EQ(paid.params[0].value, ParamValue(SV::doubleCoinReward));
    EXPECT_EQ(paid.params[1].value, ParamValue(std::string("rewarded_ads")));
    EXPECT_EQ(paid.params[2].value, ParamValue(std::string("max_sdk")));
    EXPECT_EQ(paid.params[3].value, ParamValue(std::string("applovin")));
    EXPECT_EQ(paid.params[4].value, ParamValue(int64_t{c.doubled}));
    // Readiness would carry over into the next case, where the first press has to find no advert.
    adapter()->ready[Format::Rewarded] = false;
  }
}

TEST_F(GameDesignTest, NextPlaysTheFollowingLevelOrReturnsToTheMenuPastTheLast) {
  SetUpScenes();
  struct Case {
    int unlocked, played;
    const char* scene;
    int levelnoAfter;
    bool isNext;
  };
  const std::vector<Case> cases = {
      {4, 4, "Level", 5, false},   // first win of 4
      {12, 12, "Menu", 13, true},  // the last level won for the first time unlocks 13: no such level
      {13, 3, "Menu", 4, true},    // every level unlocked: a replay goes to the menu too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.played);
    SV::Is_Next = false;
    win(c.unlocked, c.played);
    world.analytics.clear();
    press("next");
    world.frames(1);
    EXPECT_EQ(world.engine.activeScene().name, c.scene);
    // The number is raised even when no such level exists: after level 12 the store holds 13 while
    // the menu is shown.
    EXPECT_EQ(SV::levelno.get(), c.levelnoAfter);
    EXPECT_EQ(SV::Is_Next, c.isNext);
    // Only the first row stays in a level, so only there is a caption to compare.
    if (!c.isNext) {
      EXPECT_EQ(text("caption"), "LEVEL 05");
    }
    StoredEvent next = event("next_level_button_click");
    ASSERT_EQ(next.params.size(), 2u);
    EXPECT_EQ(next.params[0].name, "time_stamp");
    EXPECT_EQ(next.params[1].name, "next_level_number");
    // The event carries the number after the raise, the level being moved to and not the one just
    // won.
    EXPECT_EQ(next.params[1].value, ParamValue(int64_t{c.levelnoAfter}));
  }
}

TEST_F(GameDesignTest, AFailureOffersARevivePerAdvertAndCountsDownToZero) {
  SetUpScenes();
  for (bool rewardedReady : {false, true}) {
    SCOPED_TRACE(rewardedReady);
    // Must be set before the failure, because the panel chooses between the offer and the plain
    // form at the moment it opens.
    adapter()->ready[Format::Rewarded] = rewardedReady;
    SV::levelno = 6;
    load();
    SV::isFailed = true;
    SV::failedReason = "obstacle_hit";
    gd()->GameFailedLogic();
    EXPECT_TRUE(shown("Failedpanel"));
    EXPECT_FALSE(shown("GamePlaypanel"));
    EXPECT_TRUE(SV::disableEnginedSound);
    EXPECT_EQ(text("heading"), rewardedReady ? "CONTINUE" : "LEVEL FAILED");
    EXPECT_EQ(shown("reviveGroup"), rewardedReady);
    EXPECT_EQ(shown("nonRevive"), !rewardedReady);
    EXPECT_FALSE(shown("noThanks"));
    StoredEvent failed = event("level_fail");
    ASSERT_EQ(failed.params.size(), 3u);
    EXPECT_EQ(failed.params[0].value, ParamValue(std::string("6")));
    EXPECT_EQ(failed.params[1].name, "time_stamp");
    EXPECT_EQ(failed.params[2].value, ParamValue(std::string("obstacle_hit")));

    // The countdown shows whole seconds of game time; no-thanks comes after 3.5 s whatever was offered.
    std::vector<std::string> seen;
    for (int i = 0; i < 420; ++i) {  // 7 s
      world.frames(1);
      // Only changes are recorded, so the list shows the order of the count and would reveal a
      // skipped number or a step backwards.
      if (seen.empty() || seen.back() != text("timer")) seen.push_back(text("timer"));
      // Frames run at 60 a second and i counts from 0, so 206 frames have passed here, 3.43 s.
      // Together with the check at 216 frames, 3.6 s, this brackets the 3.5 s wait.
      if (i == 205) {
        EXPECT_FALSE(shown("noThanks")) << "at 3.43 s";
      }
      if (i == 215) {
        EXPECT_TRUE(shown("noThanks")) << "at 3.6 s";
      }
      // After 256 frames about 0.73 s of the five remain and the count reads 1; after 286 about
      // 0.23 s remain and it reads 0. The offer therefore ends when the shown count reaches 0, not
      // at the full five seconds.
      if (i == 255) {
        EXPECT_EQ(shown("reviveGroup"), rewardedReady) << "at 4.25 s, the count at 1";
      }
      if (i == 285) {
        EXPECT_FALSE(shown("reviveGroup")) << "at 4.75 s, the count at 0";
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    // The value -1 marks a countdown that is no longer running; declining and reviving leave the
    // same mark.
    EXPECT_EQ(gd()->startTime, -1);
    // At 0 the offer is over: the panel is the one without a revive, and a press of revive asks for nothing.
    EXPECT_EQ(text("heading"), "LEVEL FAILED");
    EXPECT_FALSE(shown("reviveGroup"));
    EXPECT_TRUE(shown("nonRevive"));
    EXPECT_TRUE(shown("Failedpanel"));
    calls.clear();
    world.analytics.clear();
    // In the second pass the advert is still ready, so it is the expired offer that blocks the
    // press, not a lack of adverts.
    press("revive");
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(eventNames().empty());
  }
}

TEST_F(GameDesignTest, NoThanksEndsTheOfferAndAReviveReleasesTheLevelForANewOffer) {
  SetUpScenes();
  load();
  adapter()->ready[Format::Rewarded] = true;
  SV::isFailed = true;
  gd()->GameFailedLogic();
  // Four seconds lie after noThanks appears at 3.5 s and before the offer runs out by itself at
  // about 4.5 s.
  world.run(4);
  calls.clear();
  press("noThanks");
  EXPECT_EQ(text("heading"), "LEVEL FAILED");
  EXPECT_TRUE(shown("nonRevive"));
  EXPECT_FALSE(shown("reviveGroup"));
  // Declining has to stop the countdown too, or it would go on running behind the plain failed
  // panel.
  EXPECT_EQ(gd()->startTime, -1);
  EXPECT_TRUE(calls.empty());  // no advert for declining

  // A new failure with an advert ready: revive.
  load();
  SV::isFailed = true;
  gd()->GameFailedLogic();
  world.run(1);
  press("revive");
  // The failure put the banner up; the press takes it down before the rewarded advert covers the
  // screen.
  EXPECT_EQ(calls, (std::vector<std::string>{"AdMob.ShowMRecBanner", "AdMob.HideMRecBanner",
                                             "AdMob.ShowRewardedVideo"}));
  EXPECT_TRUE(SV::isFailed);  // nothing until the advert has been watched
  earnReward();
  // Clearing this flag is what lets the same level go on and lets a later failure count as a new
  // one.
  EXPECT_FALSE(SV::isFailed);
  EXPECT_TRUE(Game_Design::isRevived);
  EXPECT_FALSE(shown("Failedpanel"));
  EXPECT_TRUE(shown("GamePlaypanel"));
  EXPECT_FALSE(SV::disableEnginedSound);
  EXPECT_EQ(gd()->startTime, -1);
  EXPECT_EQ(event("ad_reward").params[0].value, ParamValue(SV::reviveReward));
  // A revive is reported with the amount 1.
  EXPECT_EQ(event("ad_reward").params[4].value, ParamValue(int64_t{1}));
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_fail", "revive_rewarded_ad_click", "ad_reward"}));

  // Failing again 2 s later makes a second offer, whose no-thanks waits its own 3.5 s.
  Game_Design::isRevived = false;
  world.run(2);
  SV::isFailed = true;
  gd()->GameFailedLogic();
  EXPECT_EQ(text("heading"), "CONTINUE");
  EXPECT_TRUE(shown("reviveGroup"));
  // Three seconds into the second offer. Measured from the first failure it would be about six,
  // well past 3.5 s, so a wait not started afresh would already show the button.
  world.run(3);
  EXPECT_FALSE(shown("noThanks"));
  world.run(0.6);
  EXPECT_TRUE(shown("noThanks"));
}

}  // namespace
