// The level controller once a level is under way: one move per panel, the first level's help, the moves
// behind an interstitial, the back key and the settings.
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

// Every press below reaches the controller in one frame, as two fingers lifted together would; presses while
// the chosen move is under way (behind the advert cover) change nothing either.
TEST_F(GameDesignTest, EachPanelMakesOneMoveHoweverManyPressesReachIt) {
  SetUpScenes();
  enum Panel { Won, Paused, Offer, Failed };
  struct Case {
    const char* what;
    Panel panel;
    std::vector<const char*> presses;  // "DoubleCoins" is the win panel's rewarded button
    // Which adverts are ready when the presses arrive. They are set after the panel has opened, so
    // they do not decide which panel that is; the failure branch below sets its own readiness for
    // that.
    bool interstitial, rewarded;
    // The analytics events expected from the presses alone, in order; what opening the panel
    // logged has been cleared by then.
    std::vector<std::string> events;
    int interstitials, rewardedShows;
    int levelnoAfter;
    const char* scene;  // the scene loaded, "Level" also when it was the level scene again
    // A level scene loaded again has the same name as one that stayed, so this flag is what tells
    // the two apart: "next twice" and "resume, restart" both end in "Level", but only the first
    // has a new controller.
    bool reloaded;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"next twice", Won, {"next", "next"}, false, false, {"next_level_button_click"}, 0, 0, 2, "Level", true},
      {"next, restart, menu", Won, {"next", "restart", "menu"}, false, false, {"next_level_button_click"}, 0,
       0, 2, "Level", true},
      {"next twice behind an advert", Won, {"next", "next"}, true, false, {"next_level_button_click"}, 1, 0,
       2, "Level", true},
      {"double coins twice", Won, {"DoubleCoins", "DoubleCoins", "next"}, false, true, {}, 0, 1, 1, "Level",
       false},
      {"resume, restart", Paused, {"resume", "restart"}, false, false, {}, 0, 0, 1, "Level", false},
      {"menu, resume behind an advert", Paused, {"menu", "resume", "menu"}, true, false,
       {"return_home_button_click"}, 1, 0, 1, "Menu", true},
      {"revive twice, no thanks", Offer, {"revive", "revive", "noThanks"}, false, true,
       {"revive_rewarded_ad_click"}, 0, 1, 1, "Level", false},
      {"no thanks twice, revive", Offer, {"noThanks", "noThanks", "revive"}, false, true,
       {"revive_interstitial_ad_click"}, 0, 0, 1, "Level", false},
      {"skip twice, restart", Failed, {"skipLevel", "skipLevel", "restart"}, false, true, {}, 0, 1, 1,
       "Level", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Readiness outlives a scene load, so what the previous case left is cleared first; otherwise
    // an advert could come between this case's panel and its move.
    for (Format f :
         {Format::Interstitial, Format::InterstitialMed, Format::InterstitialAllPrices, Format::Rewarded})
      adapter()->ready[f] = false;
    SV::level = 1;
    SV::levelno = 1;
    load();
    if (c.panel == Won) {
      gd()->WinConditionWait();
    } else if (c.panel == Paused) {
      press("pause");
      // Pausing stops time a moment after the press, so a short run lets the pause settle before
      // the presses.
      world.run(0.1);
    } else {
      // An advert ready at the moment of failure gives the panel that offers a revive; without one
      // it is the plain failed panel, which is how Offer and Failed differ here.
      adapter()->ready[Format::Rewarded] = c.panel == Offer;
      SV::isFailed = true;
      gd()->GameFailedLogic();
    }
    // Set only now, so the "skip twice" case can open the panel without an offer and still have an
    // advert for skipLevel to show.
    adapter()->ready[Format::Interstitial] = c.interstitial;
    adapter()->ready[Format::Rewarded] = c.rewarded;
    // The reference turns false once the controller is destroyed with its scene, which is how a
    // reload is recognised below.
    engine::Ref<Game_Design> old(gd());
    // Opening the panel has already called the advert adapter and logged events; both records are
    // emptied so that only the presses are counted.
    calls.clear();
    world.analytics.clear();
    auto pressAll = [&] {
      for (const char* name : c.presses) {
        if (std::string(name) == "DoubleCoins")
          gd()->BuyRewardedNamed(name);
        else
          press(name);
      }
    };
    // The first round falls in a single frame, with no update between the presses, so a guard that
    // only took effect on the next frame would let the second one through.
    pressAll();
    if (c.interstitial) {
      // The cover lasts one second. The second round comes at 0.5 s, while it is up, and the third
      // at 1.1 s, when the advert itself is showing.
      world.run(0.5);
      pressAll();
      world.run(0.6);
      pressAll();
      // Readiness is withdrawn before the close, so nothing that follows the move can find a
      // further advert to show.
      adapter()->ready[Format::Interstitial] = false;
      adapter()->closeInterstitial();
    }
    // A requested scene is swapped in on a later frame, so the results are read only after the
    // frames have run.
    world.frames(2);
    EXPECT_EQ(eventNames(), c.events);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowInterstitial"), c.interstitials);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo"), c.rewardedShows);
    // The level number starts at 1 and one accepted next makes it 2; a second move slipping
    // through would show up here.
    EXPECT_EQ(SV::levelno.get(), c.levelnoAfter);
    EXPECT_EQ(world.engine.activeScene().name, c.scene);
    EXPECT_EQ(!old, c.reloaded);
  }

  // A rewarded advert closed without its reward leaves the panel as it was: its buttons work again.
  SV::level = 3;
  SV::levelno = 3;
  load();
  SV::isFailed = true;
  gd()->GameFailedLogic();
  adapter()->ready[Format::Rewarded] = true;
  // The panel's one move is now taken by the rewarded advert, and it has to be given back when no
  // reward comes.
  press("skipLevel");
  world.frames(1);
  adapter()->ready[Format::Rewarded] = false;  // closed early: no reward
  world.frames(1);
  press("restart");
  // The replay event proves the restart was accepted after the advert was given up, and the
  // absence of ad_reward proves that nothing was granted.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_fail", "replay_level_button_click"}));

  // Each panel opened later starts afresh: a revive, a failure again, then no thanks.
  load();
  adapter()->ready[Format::Rewarded] = true;
  SV::isFailed = true;
  gd()->GameFailedLogic();
  press("revive");
  earnReward();
  world.run(1);
  SV::isFailed = true;
  gd()->GameFailedLogic();
  press("noThanks");
  // The first panel's move was spent on the revive. The heading can only change here if opening
  // the second panel made a fresh move available.
  EXPECT_EQ(text("heading"), "LEVEL FAILED");
}

// The help has to tolerate the car settling: a drop of 0.4 or a roll of 0.2 along both x and z
// (about 0.28 in all) keeps it, while a move of one unit removes it. Any panel that covers the
// game removes it too.
TEST_F(GameDesignTest, TheFirstLevelsHelpGoesWhenTheCarDrivesOffOrAPanelComesUp) {
  SetUpScenes();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool helpAfter;
  };
  // Returns an action to be run later. The car is looked up when the action runs, because each
  // case loads the level again and has a car of its own.
  auto moveCar = [this](engine::Vector3 by) {
    return [this, by] {
      GameObject* car = world.engine.find("car0");
      car->transform().setPosition(car->transform().position() + by);
    };
  };
  const std::vector<Case> cases = {
      {"nothing", [] {}, true},
      {"the car settles on its wheels", moveCar({0, -0.4f, 0}), true},
      {"the car rolls a little", moveCar({0.2f, 0, 0.2f}), true},
      {"the car drives off", moveCar({0, 0, 1}), false},
      {"pause", [this] { press("pause"); }, false},
      {"settings", [this] { press("setting"); }, false},
      {"failed",
       [this] {
         SV::isFailed = true;
         gd()->GameFailedLogic();
       },
       false},
      {"won", [this] { gd()->WinConditionWait(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SV::level = 1;
    SV::levelno = 1;
    load();
    world.frames(2);
    // The help must be up before the action, or a false result afterwards would prove nothing.
    ASSERT_TRUE(shown("help"));
    c.act();
    world.frames(2);
    EXPECT_EQ(shown("help"), c.helpAfter);
  }
}

TEST_F(GameDesignTest, SkipLevelPaysNoCoinsAndAdvancesWithoutTheNextEvent) {
  SetUpScenes();
  // The level played is also the highest one unlocked, so the skip has to raise both numbers from
  // 6 to 7.
  SV::level = 6;
  SV::levelno = 6;
  SV::Coins = 50;
  load();
  SV::isFailed = true;
  gd()->GameFailedLogic();
  press("skipLevel");  // nothing ready: nothing happens
  world.frames(1);
  EXPECT_EQ(SV::levelno.get(), 6);
  adapter()->ready[Format::Rewarded] = true;
  engine::Ref<Game_Design> old(gd());
  press("skipLevel");
  earnReward();
  EXPECT_EQ(SV::level.get(), 7);
  EXPECT_EQ(SV::levelno.get(), 7);
  // Both level numbers have moved on but the coins stay at 50: a skip is not paid like a win.
  EXPECT_EQ(SV::Coins.get(), 50);
  world.frames(1);
  EXPECT_TRUE(reloaded(old));
  EXPECT_EQ(text("caption"), "LEVEL 07");
  // Only the failure and the reward are logged; next_level_button_click belongs to the win panel's
  // button and must not appear.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_fail", "ad_reward"}));
  EXPECT_EQ(event("ad_reward").params[0].value, ParamValue(SV::skipLevelReward));
  // The fifth parameter is the reward's amount: 2 for a skipped level, where a revive gives 1 and
  // double coins the coins paid.
  EXPECT_EQ(event("ad_reward").params[4].value, ParamValue(int64_t{2}));
}

TEST_F(GameDesignTest, WithoutAnInterstitialAMoveHappensAtOnceAndAllThreeAreRequested) {
  SetUpScenes();
  SV::levelno = 3;
  load();
  press("pause");
  // Lets the pause stop time, so the check at the end that time runs again has something to undo.
  world.run(0.1);
  engine::Ref<Game_Design> old(gd());
  calls.clear();
  press("restart");
  EXPECT_FALSE(shown("preAdPanel"));
  // The banner goes first, then each of the three interstitials is requested so that one may be
  // ready for a later move. No show call may appear.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"AdMob.HideMRecBanner", "AdMob.LoadInterstitial",
                                      "AdMob.LoadInterstitialMed", "AdMob.LoadInterstitialAllPrices"}));
  StoredEvent replay = event("replay_level_button_click");
  ASSERT_EQ(replay.params.size(), 2u);
  EXPECT_EQ(replay.params[1].name, "level_number");
  EXPECT_EQ(replay.params[1].value, ParamValue(int64_t{3}));
  world.frames(1);
  EXPECT_TRUE(reloaded(old));
  EXPECT_EQ(world.engine.timeScale, 1);  // the new controller starts time again
}

TEST_F(GameDesignTest, AReadyInterstitialComesBehindASecondOfCoverAndTheMoveFollowsItsClose) {
  SetUpScenes();
  struct Case {
    Format ready;
    const char* shown;
  };
  for (const Case& c : {Case{Format::Interstitial, "AdMob.ShowInterstitial"},
                        Case{Format::InterstitialMed, "AdMob.ShowInterstitialMed"},
                        Case{Format::InterstitialAllPrices, "AdMob.ShowInterstitialAllPrices"}}) {
    SCOPED_TRACE(c.shown);
    load();
    // Exactly one format is ready in each case, so the show call identifies which one the
    // controller picked.
    for (Format f : {Format::Interstitial, Format::InterstitialMed, Format::InterstitialAllPrices})
      adapter()->ready[f] = f == c.ready;
    press("pause");
    calls.clear();
    press("menu");
    EXPECT_TRUE(shown("preAdPanel"));
    world.run(0.9);
    // At 0.9 s only the banner has been hidden; the advert must not come before the full second,
    // and at 1.1 s it must have been shown.
    EXPECT_EQ(calls, std::vector<std::string>{"AdMob.HideMRecBanner"});
    world.run(0.2);
    EXPECT_EQ(calls.back(), c.shown);
    world.run(1);
    EXPECT_EQ(world.engine.activeScene().name, "Level");  // the advert is still on
    adapter()->closeInterstitial();
    world.frames(2);
    EXPECT_EQ(world.engine.activeScene().name, "Menu");
    EXPECT_EQ(eventNames(), std::vector<std::string>{"return_home_button_click"});
  }
}

TEST_F(GameDesignTest, AnInterstitialGoneDuringTheCoverLeavesNoCoverAndTheMoveStillHappens) {
  SetUpScenes();
  load();
  press("pause");
  world.run(0.1);
  // The cover goes up while time is stopped, so the test also shows that its one-second wait ends
  // in that state.
  EXPECT_EQ(world.engine.timeScale, 0);
  adapter()->ready[Format::InterstitialMed] = true;
  calls.clear();
  press("resume");
  EXPECT_TRUE(shown("preAdPanel"));
  world.run(0.5);
  adapter()->ready[Format::InterstitialMed] = false;  // expired while covered
  world.run(0.6);
  EXPECT_FALSE(shown("preAdPanel"));
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_TRUE(shown("GamePlaypanel"));
  EXPECT_EQ(world.engine.timeScale, 1);
  EXPECT_FALSE(SV::disableEnginedSound);
  // No show call is made for the expired advert; the controller requests all three again, as it
  // does when none was ready at the press.
  EXPECT_EQ(calls,
            (std::vector<std::string>{"AdMob.HideMRecBanner", "AdMob.LoadInterstitial",
                                      "AdMob.LoadInterstitialMed", "AdMob.LoadInterstitialAllPrices"}));
}

TEST_F(GameDesignTest, AnAdvertClosingAfterItsLevelIsGoneDoesNothing) {
  SetUpScenes();
  load();
  adapter()->ready[Format::Interstitial] = true;
  press("next");
  world.run(1.1);
  ASSERT_EQ(calls.back(), "AdMob.ShowInterstitial");
  world.engine.loadScene("Menu");
  world.frames(1);
  // The close is reported after the controller that was waiting for it has been destroyed. The
  // pending move must be dropped with it, not carried out on the menu.
  adapter()->closeInterstitial();
  world.frames(2);
  EXPECT_EQ(world.engine.activeScene().name, "Menu");
  // Still 1: a late next would have raised it to 2 and loaded the level over the menu.
  EXPECT_EQ(SV::levelno.get(), 1);
}

TEST_F(GameDesignTest, TheBackKeyPausesResumesAndClosesTheSettingsButNotAfterTheEnd) {
  SetUpScenes();
  load();
  back();  // driving: pause
  EXPECT_TRUE(shown("Pausepanel"));
  EXPECT_FALSE(shown("GamePlaypanel"));
  EXPECT_TRUE(SV::disableEnginedSound);
  world.run(0.1);
  EXPECT_EQ(world.engine.timeScale, 0);
  back();  // paused: resume (no interstitial)
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_TRUE(shown("GamePlaypanel"));
  EXPECT_EQ(world.engine.timeScale, 1);
  EXPECT_FALSE(SV::disableEnginedSound);

  press("setting");
  EXPECT_TRUE(shown("Setting_Panel"));
  EXPECT_EQ(world.engine.timeScale, 1);  // the game keeps running behind the settings
  EXPECT_TRUE(SV::disableEnginedSound);
  back();  // settings open: only closes them
  EXPECT_FALSE(shown("Setting_Panel"));
  EXPECT_TRUE(shown("GamePlaypanel"));
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_FALSE(SV::disableEnginedSound);

  // A back press within the pause's first moment resumes it; time must not stop afterwards.
  back();
  back();
  // Time stops shortly after a pause, within 0.1 s as seen above. Running 0.2 s passes that point,
  // so a stop left pending by the resumed pause would be caught.
  world.run(0.2);
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_EQ(world.engine.timeScale, 1);

  // While an interstitial is on its way the back key waits.
  back();
  adapter()->ready[Format::Interstitial] = true;
  // This press starts the resume, which now has to wait behind the cover. The two presses after it
  // must neither cancel it nor start another.
  back();
  EXPECT_TRUE(shown("preAdPanel"));
  back();
  back();
  EXPECT_TRUE(shown("Pausepanel"));
  world.run(1.1);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowInterstitial"), 1);
  adapter()->ready[Format::Interstitial] = false;
  adapter()->closeInterstitial();
  world.frames(2);
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_FALSE(shown("preAdPanel"));

  // Either flag alone must block the panels, so each is set by itself and cleared before the other
  // is tried.
  for (bool* ended : {&SV::isFailed, &SV::gameWin}) {
    *ended = true;
    back();
    press("pause");
    press("setting");
    EXPECT_TRUE(shown("GamePlaypanel"));
    EXPECT_FALSE(shown("Pausepanel"));
    EXPECT_FALSE(shown("Setting_Panel"));
    *ended = false;
  }
}

TEST_F(GameDesignTest, TheSettingsButtonsStoreTheControlsThroughTheHub) {
  SetUpScenes();
  load();
  press("setting");
  // Each row holds all three stored values after its press. The presses build on each other: accel
  // leaves control type 2, steering brings it back to 0, and vibration switches on and then off.
  struct Case {
    const char* button;
    int controlType, drivePosition, vibration;
  };
  const std::vector<Case> cases = {
      {"steering", 0, 0, 0}, {"arrow", 1, 0, 0}, {"accel", 2, 0, 0},     {"steering", 0, 0, 0},
      {"right", 0, 1, 0},    {"left", 0, 0, 0},  {"vibration", 0, 0, 1}, {"vibration", 0, 0, 0},
  };
  for (const Case& c : cases) {
    press(c.button);
    EXPECT_EQ(SV::iControlType.get(), c.controlType) << c.button;
    EXPECT_EQ(SV::iDrivePosition.get(), c.drivePosition) << c.button;
    EXPECT_EQ(SV::iVibration.get(), c.vibration) << c.button;
  }
  // The control type has to reach the running input object as well as the store; the last control
  // chosen was steering.
  EXPECT_EQ(Input_CTR::Instance->current_ControlType, Input_CTR::ControlType::Steering);
  // A speed other than 1 makes it visible that closing the settings sets time back to normal.
  world.engine.timeScale = 0.5f;
  press("close");
  EXPECT_EQ(world.engine.timeScale, 1);
  // One sound for each press: the eight rows, plus opening and closing the settings, make ten.
  EXPECT_EQ(engine::Audio::headless().callsOf(engine::AudioCall::Kind::OneShot).size(), cases.size() + 2);
}

TEST_F(GameDesignTest, TheCachedControllerIsLookedUpAgainOnceItsSceneHasGone) {
  SetUpScenes();
  Game_Design* first = load();
  EXPECT_EQ(Game_Design::Instance(), first);
  engine::Ref<Game_Design> old(first);
  world.engine.loadScene("Menu");
  world.frames(1);
  EXPECT_EQ(Game_Design::Instance(), nullptr);
  load();
  EXPECT_TRUE(Game_Design::Instance());
  // A new controller could be placed at the old one's address, so comparing raw pointers would
  // prove nothing; the reference follows the object itself.
  EXPECT_FALSE(old);
}

}  // namespace
