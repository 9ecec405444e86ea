#pragma once
// A level scene for the level controller's tests: every panel, label and button Game_Design switches, five
// bare cars, a course template with its spawn point, the services scene before it (three fake ad networks and
// analytics), and helpers to press, go back, win and earn rewards. Build list: Splash 0, Menu 1, Level 2.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/fake_adapter.h"
#include "analytics/firebase_setup.h"
#include "controls/input_ctr.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "level/game_design.h"
#include "platform/input/input.h"
#include "platform/render/render_components.h"
#include "platform/sdk/sdk_clock.h"
#include "state/static_variables.h"
#include "support/test_world.h"

namespace testing_support {

// The services of the first scene: one ad network that serves whatever a test makes ready, and analytics.
inline const char* const kGameDesignSplash = R"([
  {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "UnityAds"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "Applovin"}},
                                         {"type": "AdManager"}]},
  {"name": "Firebase", "components": [{"type": "FirebaseSetup"}]}])";

// A level scene with every panel the controller switches; `levels` copies of one course template.
inline std::string gameDesignLevelScene(int levels, const std::string& course) {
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
    Static_Variables::ResetValue();
    Static_Variables::Level_Selected = 0;
    Static_Variables::carIndex = 0;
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
    world.addScene("Splash", kGameDesignSplash);
    world.addScene("Menu", R"([{"name": "MenuRoot"}])");
    world.addScene("Level", gameDesignLevelScene(levels, course));
    ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
    adapter()->calls = &calls;
    adapter()->ready[FakeAdAdapter::Format::MRec] = true;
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
  engine::GameObject* obj(const std::string& name) { return world.engine.findIncludingInactive(name); }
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
  engine::sdk::StoredEvent event(const std::string& name) {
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
    Static_Variables::level = unlocked;
    Static_Variables::levelno = played;
    load();
    gd()->WinConditionWait();
  }

  testing_support::SimpleLoggerReset loggerReset;
  testing_support::TestWorld world;
  engine::sdk::SdkClock sdkClock;
  engine::InputSystem input;
  std::vector<std::string> calls;
};

}  // namespace testing_support
