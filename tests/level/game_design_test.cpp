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
#include "support/scratch_dir.h"
#include "support/test_world.h"

using engine::GameObject;
using engine::sdk::ParamValue;
using engine::sdk::StoredEvent;
using Format = FakeAdAdapter::Format;
using SV = Static_Variables;

namespace {

// The services of the first scene: one ad network that serves whatever a test makes ready, and analytics.
const char* kSplash = R"([
  {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "UnityAds"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "Applovin"}},
                                         {"type": "AdManager"}]},
  {"name": "Firebase", "components": [{"type": "FirebaseSetup"}]}])";

// A level scene with every panel the controller switches; `levels` copies of one course template.
std::string levelScene(int levels, const std::string& course) {
  std::string list;
  for (int i = 0; i < levels; ++i) list += std::string(i ? ", " : "") + "\"" + course + "\"";
  return R"([
  {"name": "Controller", "components": [
    {"type": "AudioSource", "fields": {"playOnAwake": false}},
    {"type": "Game_Design", "fields": {
      "Player_Car": ["t/car0", "t/car1", "t/car2", "t/car3", "t/car4"],
      "CurrentLevel": [)" +
         list + R"(],
      "GamePlaypanel": {"ref": "hud"}, "Pausepanel": {"ref": "pausePanel"}, "Setting_Panel": {"ref": "settings"},
      "Failedpanel": {"ref": "failed"}, "Winpanel": {"ref": "won"}, "Level_No": {"ref": "caption"},
      "GameOver_Text": {"ref": "result"}, "click": "click", "Car_Explosion": "explosion",
      "Pause_Str": {"ref": "pause"}, "close": {"ref": "close"}, "Resume_Str": {"ref": "resume"},
      "helpPanel": {"ref": "help"}, "preAdPanel": {"ref": "preAd"}, "Floor": "floor",
      "levelFailedText": {"ref": "heading"}, "timerText": {"ref": "timer"}, "nonRevive": {"ref": "nonRevive"},
      "revive": {"ref": "reviveGroup"}, "noThanks": {"ref": "noThanks"}, "LevelCompleteCoins": {"ref": "coins"},
      "LeveCompleteDoubleCoinsBtn": {"ref": "doubleCoins"}}}]},
  {"name": "Hub", "components": [{"type": "Input_CTR"}]},
  {"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "caption", "components": [{"type": "Text", "id": "caption"}]},
    {"name": "result", "components": [{"type": "Text", "id": "result"}]},
    {"name": "help", "id": "help"},
    {"name": "GamePlaypanel", "id": "hud", "children": [{"name": "pause", "id": "pause"}, {"name": "setting"}]},
    {"name": "Setting_Panel", "id": "settings", "active": false, "children": [
      {"name": "close", "id": "close"}, {"name": "steering"}, {"name": "arrow"}, {"name": "accel"},
      {"name": "left"}, {"name": "right"}, {"name": "vibration"}]},
    {"name": "Pausepanel", "id": "pausePanel", "active": false, "children": [
      {"name": "resume", "id": "resume"}, {"name": "restart"}, {"name": "menu"}]},
    {"name": "Failedpanel", "id": "failed", "active": false, "children": [
      {"name": "heading", "components": [{"type": "Text", "id": "heading"}]},
      {"name": "reviveGroup", "id": "reviveGroup", "children": [
        {"name": "revive"}, {"name": "timer", "components": [{"type": "Text", "id": "timer"}]},
        {"name": "noThanks", "id": "noThanks"}]},
      {"name": "nonRevive", "id": "nonRevive", "children": [{"name": "skipLevel"}]}]},
    {"name": "Winpanel", "id": "won", "active": false, "children": [
      {"name": "coins", "components": [{"type": "Text", "id": "coins"}]},
      {"name": "doubleCoins", "id": "doubleCoins"}, {"name": "next"}]},
    {"name": "preAdPanel", "id": "preAd", "active": false}]}])";
}

class GameDesignTest : public ::testing::Test {
 protected:
  GameDesignTest() {
    world.engine.addSystem(&sdkClock);
    world.engine.addSystem(&input);
  }
  void SetUp() override { resetStatics(); }
  void TearDown() override { resetStatics(); }
  static void resetStatics() {
    AdManager::_instance.reset();
    FirebaseSetup::_instance.reset();
    Input_CTR::Instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    SV::ResetValue();
    SV::Level_Selected = 0;
    SV::carIndex = 0;
    Game_Design::isRevived = false;
  }

  // Writes the scenes and starts the services; the level scene itself is loaded by `load`.
  void SetUpScenes(int levels = 12, const std::string& course = "t/course") {
    world.dir.write("materials/floor.json", R"({"shader": "checker", "mainTexture": "checker"})");
    world.addPrefab("t/course", R"({"name": "Course", "children": [
      {"name": "Spawn_Point", "tag": "Spawn_Point", "position": [3, 1, 40], "rotation": [0, 90, 0]}]})");
    world.addPrefab("t/bare", R"({"name": "Bare"})");
    for (int i = 0; i < 5; ++i)
      world.addPrefab("t/car" + std::to_string(i),
                      R"({"name": "car)" + std::to_string(i) + R"(", "tag": "Player"})");
    world.addScene("Splash", kSplash);
    world.addScene("Menu", R"([{"name": "MenuRoot"}])");
    world.addScene("Level", levelScene(levels, course));
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
    adapter()->calls = &calls;
    adapter()->ready[Format::MRec] = true;
    AdManager::Instance()->Initialize();
    FirebaseSetup::Instance()->firebaseInitialized = true;
  }
  Game_Design* load() {
    if (!world.engine.loadSceneNow("Level")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    calls.clear();
    world.analytics.clear();
    return gd();
  }
  Game_Design* gd() { return Game_Design::Instance(); }
  FakeAdAdapter* adapter() { return AdManager::Instance()->gameObject()->GetComponent<FakeAdAdapter>(); }
  GameObject* obj(const std::string& name) { return world.engine.findIncludingInactive(name); }
  bool shown(const std::string& name) { return obj(name)->activeSelf(); }
  std::string text(const std::string& name) { return obj(name)->GetComponent<engine::Text>()->text; }
  void press(const std::string& name) { gd()->GamePlayDesign(obj(name)); }
  // The key goes down in the first frame and up in the second, so the next press is a new one.
  void back() {
    engine::Input::state().pressKey("escape");
    world.frames(2);
  }
  // The scene was loaded again: the controller that `old` named is gone and a new one runs.
  bool reloaded(const engine::Ref<Game_Design>& old) {
    return !old && gd() && world.engine.activeScene().name == "Level";
  }
  std::vector<std::string> eventNames() {
    std::vector<std::string> out;
    for (const auto& e : world.analytics.events()) out.push_back(e.name);
    return out;
  }
  StoredEvent event(const std::string& name) {
    for (const auto& e : world.analytics.events())
      if (e.name == name) return e;
    ADD_FAILURE() << "no event " << name;
    return {};
  }
  // The rewarded advert that the controller asked for is watched to the end; its reward comes a frame later.
  void earnReward() {
    adapter()->reward("coins", 1);
    world.frames(1);
  }
  void win(int unlocked, int played) {
    SV::level = unlocked;
    SV::levelno = played;
    load();
    gd()->WinConditionWait();
  }

  testing_support::SimpleLoggerReset loggerReset;
  testing_support::TestWorld world;
  engine::sdk::SdkClock sdkClock;
  engine::InputSystem input;
  std::vector<std::string> calls;
};

TEST_F(GameDesignTest, TheLevelIsScaledAndItsFloorTiledByTheLevelNumber) {
  SetUpScenes(150);
  struct Case {
    int level;
    float scale;
    float tiling;
    const char* caption;
  };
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
    EXPECT_EQ(text("caption"), c.caption);
  }
  // Past 300 the floor is tiled once again.
  EXPECT_EQ(Game_Design::FloorTiling(300), 2);
  EXPECT_EQ(Game_Design::FloorTiling(301), 1);
}

TEST_F(GameDesignTest, SetUpStartsTimeClearsTheFlagsAndSpawnsTheStoredCarAtTheSpawnPoint) {
  SetUpScenes();
  world.engine.timeScale = 0;
  SV::isFailed = SV::gameWin = SV::Is_Next = SV::disableEnginedSound = true;
  SV::failedReason = "bomb_blast";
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
  for (auto [sound, volume] : {std::pair{0, 0.0f}, {1, 1.0f}, {7, 1.0f}, {0, 0.0f}, {7, 0.0f}}) {
    SV::soundValue = sound;
    load();
    EXPECT_EQ(engine::AudioListener::volume(), volume) << sound;  // another value leaves it as it was
    EXPECT_TRUE(shown("help"));
  }
}

TEST_F(GameDesignTest, ALevelWithoutASpawnPointIsBuiltWithoutACar) {
  SetUpScenes(12, "t/bare");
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
  world.dir.write("prefabs/t/broken.json", R"({"root": {"name": "Broken", )");
  engine::test::LogCapture log;
  Game_Design* g = load();
  EXPECT_FALSE(g->levelReference);
  EXPECT_FALSE(world.engine.find("car0"));
  std::string errors;
  for (const auto& m : log.messages(engine::LogType::Error)) errors += m + "\n";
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
    const char* error;  // empty: none
  };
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
    SV::carIndex = 3;
    SV::CarLocked = c.carBought ? 0 : 1;
    SV::carIndex = 0;
    engine::test::LogCapture log;
    Game_Design* g = load();
    EXPECT_EQ(SV::levelno.get(), c.levelPlayed);
    EXPECT_EQ(SV::Level_Selected, c.levelPlayed);
    EXPECT_EQ(text("caption"), c.levelPlayed < 10 ? "LEVEL 0" + std::to_string(c.levelPlayed)
                                                  : "LEVEL " + std::to_string(c.levelPlayed));
    EXPECT_TRUE(g->levelReference);
    EXPECT_TRUE(world.engine.find(c.carDriven));
    const auto errors = log.errors();
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
    } else {
      EXPECT_TRUE(errors.empty()) << errors[0];
    }
    EXPECT_EQ(SV::iCarIndex.get(), c.car);  // the garage's choice is left alone
  }
}

TEST_F(GameDesignTest, AWinPaysAndUnlocksAndDoubleCoinsPaysTwiceThatAgain) {
  SetUpScenes();
  struct Case {
    int unlocked, played;
    int unlockedAfter, paid, doubled;
  };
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
    EXPECT_EQ(calls, std::vector<std::string>{"AdMob.ShowMRecBanner"});
    StoredEvent done = event("level_complete");
    ASSERT_EQ(done.params.size(), 2u);
    EXPECT_EQ(done.params[0].value, ParamValue(std::to_string(c.played)));
    EXPECT_EQ(done.params[1].name, "completion_time");
    EXPECT_TRUE(std::holds_alternative<double>(done.params[1].value));

    // Without an advert ready the button does nothing; with one, the reward pays once it is earned.
    gd()->BuyRewardedNamed("DoubleCoins");
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid);
    adapter()->ready[Format::Rewarded] = true;
    gd()->BuyRewardedNamed("DoubleCoins");
    world.frames(1);
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid);
    earnReward();
    EXPECT_EQ(SV::Coins.get(), 10 + c.paid + c.doubled);
    EXPECT_EQ(text("coins"), "YOU GOT " + std::to_string(c.doubled));
    EXPECT_FALSE(shown("doubleCoins"));
    StoredEvent paid = event("ad_reward");
    ASSERT_EQ(paid.params.size(), 6u);
    EXPECT_EQ(paid.params[0].value, ParamValue(SV::doubleCoinReward));
    EXPECT_EQ(paid.params[1].value, ParamValue(std::string("rewarded_ads")));
    EXPECT_EQ(paid.params[2].value, ParamValue(std::string("max_sdk")));
    EXPECT_EQ(paid.params[3].value, ParamValue(std::string("applovin")));
    EXPECT_EQ(paid.params[4].value, ParamValue(int64_t{c.doubled}));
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
    EXPECT_EQ(SV::levelno.get(), c.levelnoAfter);
    EXPECT_EQ(SV::Is_Next, c.isNext);
    if (!c.isNext) {
      EXPECT_EQ(text("caption"), "LEVEL 05");
    }
    StoredEvent next = event("next_level_button_click");
    ASSERT_EQ(next.params.size(), 2u);
    EXPECT_EQ(next.params[0].name, "time_stamp");
    EXPECT_EQ(next.params[1].name, "next_level_number");
    EXPECT_EQ(next.params[1].value, ParamValue(int64_t{c.levelnoAfter}));
  }
}

TEST_F(GameDesignTest, AFailureOffersARevivePerAdvertAndCountsDownToZero) {
  SetUpScenes();
  for (bool rewardedReady : {false, true}) {
    SCOPED_TRACE(rewardedReady);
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
      if (seen.empty() || seen.back() != text("timer")) seen.push_back(text("timer"));
      if (i == 205) {
        EXPECT_FALSE(shown("noThanks")) << "at 3.43 s";
      }
      if (i == 215) {
        EXPECT_TRUE(shown("noThanks")) << "at 3.6 s";
      }
      if (i == 255) {
        EXPECT_EQ(shown("reviveGroup"), rewardedReady) << "at 4.25 s, the count at 1";
      }
      if (i == 285) {
        EXPECT_FALSE(shown("reviveGroup")) << "at 4.75 s, the count at 0";
      }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"5", "4", "3", "2", "1", "0"}));
    EXPECT_EQ(gd()->startTime, -1);
    // At 0 the offer is over: the panel is the one without a revive, and a press of revive asks for nothing.
    EXPECT_EQ(text("heading"), "LEVEL FAILED");
    EXPECT_FALSE(shown("reviveGroup"));
    EXPECT_TRUE(shown("nonRevive"));
    EXPECT_TRUE(shown("Failedpanel"));
    calls.clear();
    world.analytics.clear();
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
  world.run(4);
  calls.clear();
  press("noThanks");
  EXPECT_EQ(text("heading"), "LEVEL FAILED");
  EXPECT_TRUE(shown("nonRevive"));
  EXPECT_FALSE(shown("reviveGroup"));
  EXPECT_EQ(gd()->startTime, -1);
  EXPECT_TRUE(calls.empty());  // no advert for declining

  // A new failure with an advert ready: revive.
  load();
  SV::isFailed = true;
  gd()->GameFailedLogic();
  world.run(1);
  press("revive");
  EXPECT_EQ(calls, (std::vector<std::string>{"AdMob.ShowMRecBanner", "AdMob.HideMRecBanner",
                                             "AdMob.ShowRewardedVideo"}));
  EXPECT_TRUE(SV::isFailed);  // nothing until the advert has been watched
  earnReward();
  EXPECT_FALSE(SV::isFailed);
  EXPECT_TRUE(Game_Design::isRevived);
  EXPECT_FALSE(shown("Failedpanel"));
  EXPECT_TRUE(shown("GamePlaypanel"));
  EXPECT_FALSE(SV::disableEnginedSound);
  EXPECT_EQ(gd()->startTime, -1);
  EXPECT_EQ(event("ad_reward").params[0].value, ParamValue(SV::reviveReward));
  EXPECT_EQ(event("ad_reward").params[4].value, ParamValue(int64_t{1}));
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_fail", "revive_rewarded_ad_click", "ad_reward"}));

  // Failing again 2 s later makes a second offer, whose no-thanks waits its own 3.5 s.
  Game_Design::isRevived = false;
  world.run(2);
  SV::isFailed = true;
  gd()->GameFailedLogic();
  EXPECT_EQ(text("heading"), "CONTINUE");
  EXPECT_TRUE(shown("reviveGroup"));
  world.run(3);
  EXPECT_FALSE(shown("noThanks"));
  world.run(0.6);
  EXPECT_TRUE(shown("noThanks"));
}

// Every press below reaches the controller in one frame, as two fingers lifted together would; presses while
// the chosen move is under way (behind the advert cover) change nothing either.
TEST_F(GameDesignTest, EachPanelMakesOneMoveHoweverManyPressesReachIt) {
  SetUpScenes();
  enum Panel { Won, Paused, Offer, Failed };
  struct Case {
    const char* what;
    Panel panel;
    std::vector<const char*> presses;  // "DoubleCoins" is the win panel's rewarded button
    bool interstitial, rewarded;
    std::vector<std::string> events;
    int interstitials, rewardedShows;
    int levelnoAfter;
    const char* scene;  // the scene loaded, "Level" also when it was the level scene again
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
      world.run(0.1);
    } else {
      adapter()->ready[Format::Rewarded] = c.panel == Offer;
      SV::isFailed = true;
      gd()->GameFailedLogic();
    }
    adapter()->ready[Format::Interstitial] = c.interstitial;
    adapter()->ready[Format::Rewarded] = c.rewarded;
    engine::Ref<Game_Design> old(gd());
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
    pressAll();
    if (c.interstitial) {
      world.run(0.5);
      pressAll();
      world.run(0.6);
      pressAll();
      adapter()->ready[Format::Interstitial] = false;
      adapter()->closeInterstitial();
    }
    world.frames(2);
    EXPECT_EQ(eventNames(), c.events);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowInterstitial"), c.interstitials);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AdMob.ShowRewardedVideo"), c.rewardedShows);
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
  press("skipLevel");
  world.frames(1);
  adapter()->ready[Format::Rewarded] = false;  // closed early: no reward
  world.frames(1);
  press("restart");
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
  EXPECT_EQ(text("heading"), "LEVEL FAILED");
}

TEST_F(GameDesignTest, TheFirstLevelsHelpGoesWhenTheCarDrivesOffOrAPanelComesUp) {
  SetUpScenes();
  struct Case {
    const char* what;
    std::function<void()> act;
    bool helpAfter;
  };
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
    ASSERT_TRUE(shown("help"));
    c.act();
    world.frames(2);
    EXPECT_EQ(shown("help"), c.helpAfter);
  }
}

TEST_F(GameDesignTest, SkipLevelPaysNoCoinsAndAdvancesWithoutTheNextEvent) {
  SetUpScenes();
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
  EXPECT_EQ(SV::Coins.get(), 50);
  world.frames(1);
  EXPECT_TRUE(reloaded(old));
  EXPECT_EQ(text("caption"), "LEVEL 07");
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"level_fail", "ad_reward"}));
  EXPECT_EQ(event("ad_reward").params[0].value, ParamValue(SV::skipLevelReward));
  EXPECT_EQ(event("ad_reward").params[4].value, ParamValue(int64_t{2}));
}

TEST_F(GameDesignTest, WithoutAnInterstitialAMoveHappensAtOnceAndAllThreeAreRequested) {
  SetUpScenes();
  SV::levelno = 3;
  load();
  press("pause");
  world.run(0.1);
  engine::Ref<Game_Design> old(gd());
  calls.clear();
  press("restart");
  EXPECT_FALSE(shown("preAdPanel"));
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
    for (Format f : {Format::Interstitial, Format::InterstitialMed, Format::InterstitialAllPrices})
      adapter()->ready[f] = f == c.ready;
    press("pause");
    calls.clear();
    press("menu");
    EXPECT_TRUE(shown("preAdPanel"));
    world.run(0.9);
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
  adapter()->closeInterstitial();
  world.frames(2);
  EXPECT_EQ(world.engine.activeScene().name, "Menu");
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
  world.run(0.2);
  EXPECT_FALSE(shown("Pausepanel"));
  EXPECT_EQ(world.engine.timeScale, 1);

  // While an interstitial is on its way the back key waits.
  back();
  adapter()->ready[Format::Interstitial] = true;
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
  EXPECT_EQ(Input_CTR::Instance->current_ControlType, Input_CTR::ControlType::Steering);
  world.engine.timeScale = 0.5f;
  press("close");
  EXPECT_EQ(world.engine.timeScale, 1);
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
  EXPECT_FALSE(old);
}

}  // namespace
