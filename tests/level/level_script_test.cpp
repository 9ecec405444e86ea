// The level scenes played through the headless binary, as a script author would.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/phone_shapes.h"
#include "support/run_game.h"

namespace {

using testing_support::GameRun;
using testing_support::runGame;

// The active objects of one `dump scene`, in the order dumped.
using SceneDump = std::vector<nlohmann::json>;

// Every `dump scene` in a run's output; each starts again at the scene's first object.
std::vector<SceneDump> sceneDumps(const std::string& out) {
  std::vector<SceneDump> dumps;
  std::string first;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] != '{') continue;
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.contains("path") || !j.contains("active")) continue;
    if (dumps.empty() || j["path"] == first) {
      first = j["path"];
      dumps.emplace_back();
    }
    dumps.back().push_back(j);
  }
  return dumps;
}

bool overlap(const nlohmann::json& a, const nlohmann::json& b) {
  const float ax = a[0], ay = a[1], aw = a[2], ah = a[3];
  const float bx = b[0], by = b[1], bw = b[2], bh = b[3];
  return ax < bx + bw && bx < ax + aw && ay < by + bh && by < ay + ah;
}

// What a player presses in the HUD and the panels.
const std::set<std::string> kControls = {"pause",         "setting",   "gear",        "gas",    "brake",
                                         "steeringWheel", "steerLeft", "steerRight",  "resume", "restart",
                                         "menu",          "next",      "doubleCoins", "revive", "noThanks",
                                         "skipLevel",     "skip"};

// Each text drawn over a control it does not belong to, as "TEXT over PATH", and each advert box over a
// control, as "advert NAME over PATH".
std::vector<std::string> textsOverControls(const SceneDump& dump) {
  std::vector<std::string> found;
  for (const auto& control : dump) {
    if (!kControls.count(control["name"]) || !control.contains("rect")) continue;
    const std::string path = control["path"];
    for (const auto& cover : dump) {
      if (!cover.contains("rect")) continue;
      const std::string coverPath = cover["path"];
      const std::string coverName = cover["name"];
      const bool ad = coverPath.rfind("AdOverlay/", 0) == 0;
      std::string what;
      if (ad && coverName.rfind("AdBanner ", 0) == 0)
        what = "advert " + coverName;
      else if (!ad && cover.contains("text") && cover["text"] != "" && coverPath.rfind(path + "/", 0) != 0)
        what = cover["text"];
      if (!what.empty() && overlap(cover["rect"], control["rect"])) found.push_back(what + " over " + path);
    }
  }
  return found;
}

// Each control reaching past the safe area [x, y, w, h], and each pair of controls that share more than a
// pixel each way, by path.
std::vector<std::string> misplacedControls(const SceneDump& dump, const std::array<float, 4>& safe) {
  std::vector<std::pair<std::string, nlohmann::json>> controls;
  for (const auto& object : dump)
    if (kControls.count(object["name"]) && object.contains("rect") &&
        !object["path"].get<std::string>().starts_with("AdOverlay/"))
      controls.emplace_back(object["path"], object["rect"]);
  std::vector<std::string> found;
  for (size_t i = 0; i < controls.size(); ++i) {
    const auto& [path, r] = controls[i];
    const float x = r[0], y = r[1], w = r[2], h = r[3];
    if (x < safe[0] - 1 || y < safe[1] - 1 || x + w > safe[0] + safe[2] + 1 || y + h > safe[1] + safe[3] + 1)
      found.push_back(path + " leaves the safe area");
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const auto& [other, o] = controls[j];
      const float ox = o[0], oy = o[1], ow = o[2], oh = o[3];
      const bool shared =
          std::min(x + w, ox + ow) - std::max(x, ox) > 1 && std::min(y + h, oy + oh) - std::max(y, oy) > 1;
      if (shared) found.push_back(path + " overlaps " + other);
    }
  }
  return found;
}

// Without adverts every move happens at once.
TEST(LevelScriptTest, TheHudPausesResumesOpensTheSettingsAndRestartsByButtonAndBackKey) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none", R"(wait 0.5
expect-scene Level
expect-text levelCaption "LEVEL 01"
expect-active helpPanel true
expect-active car0 true
tap pause
wait 0.1
expect-active Pausepanel true
expect-active GamePlaypanel false
key escape
frames 1
expect-active Pausepanel false
expect-active GamePlaypanel true
tap setting
expect-active Setting_Panel true
tap accel
expect-int ControlChange 2
tap right
expect-int drivePosition 1
key escape
frames 1
expect-active Setting_Panel false
expect-active GamePlaypanel true
key escape
frames 1
expect-active Pausepanel true
tap restart
frames 1
expect-scene Level
expect-active Pausepanel false
expect-active GamePlaypanel true
set-int Current_Level 5
set-int LevelsUnlocked 5
load-scene Level
wait 0.2
expect-text levelCaption "LEVEL 05"
expect-active helpPanel false
set-int Current_Level 600
load-scene Level
wait 0.2
expect-text levelCaption "LEVEL 560"
expect-int Current_Level 560
dump events
dump log
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(R"("name":"replay_level_button_click")"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("the stored level 600 is not one of levels 1 to 560; level 560 is played"),
            std::string::npos)
      << r.out;
}

// With every network filling, resume waits a second behind the cover, then the interstitial; its close
// resumes the level.
TEST(LevelScriptTest, AResumeWithAnInterstitialReadyShowsTheCoverThenTheAdvert) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads all=fill", R"(wait 4
tap pause
expect-ad none
tap resume
expect-active preAdPanel true
expect-active Pausepanel true
wait 0.5
expect-ad none
wait 0.6
expect-ad interstitial
expect-active Pausepanel true
ad-close
wait 0.2
expect-ad none
expect-active preAdPanel false
expect-active Pausepanel false
expect-active GamePlaypanel true
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(LevelScriptTest, TheSimpleLevelPlaysToItsPanelsAndItsMenuLeadsToTheLevelScene) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene SimpleLevel --ads none", R"(wait 0.5
expect-scene SimpleLevel
tap pause
expect-active pausePanel true
tap resume
expect-active pausePanel false
tap won
expect-text levelText "LEVEL COMPLETED"
wait 1.1
expect-active levelText false
expect-active wonPanel true
tap next
frames 1
expect-scene SimpleLevel
expect-active wonPanel false
tap failed
wait 1.1
expect-active failedPanel true
expect-field skip Button interactable false
tap menu
frames 1
expect-scene Level
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

// The big result caption, the panels and the medium-rectangle advert they show leave every control clear on
// the shapes a phone has, with and without a notch, and every control keeps to the safe area and to itself;
// the first level's help goes once the autopilot drives off and is never seen through a panel.
TEST(LevelScriptTest, NoTextLiesOverAControlOfTheHudOrThePanels) {
  for (const testing_support::PhoneShape& shape : testing_support::phoneShapes()) {
    const int side = shape.side(), bottom = shape.bottom();
    const std::array<float, 4> safe = {float(side), float(bottom), float(shape.width - 2 * side),
                                       float(shape.height - bottom)};
    // The lines after the script's own "screen-size ".
    const std::string size = shape.scriptLines().substr(std::string("screen-size ").size());
    SCOPED_TRACE(size);
    testing_support::TempDir dir;
    GameRun r = runGame(
        "--scene Level --ads all=fill:latency=1,admob.interstitial=nofill,"
        "unityads.interstitial=nofill,applovin.interstitial=nofill",
        std::string("screen-size ") + size + R"(
wait 0.5
expect-active helpPanel true
autopilot on
wait 3
expect-active helpPanel false
autopilot-wait 60
expect-text resultCaption "LEVEL COMPLETED"
dump scene
wait 1.2
expect-active Winpanel true
dump scene
autopilot off
set-int Current_Level 4
set-int LevelsUnlocked 4
tap restart
wait 0.5
expect-text levelCaption "LEVEL 04"
tap pause
wait 0.2
dump scene
tap resume
press gas
wait 6.2
expect-text resultCaption "LEVEL FAILED"
dump scene
wait 1.2
expect-active Failedpanel true
dump scene
wait 6
dump scene
)",
        dir);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto dumps = sceneDumps(r.out);
    ASSERT_EQ(dumps.size(), 6u) << r.out;
    for (size_t i = 0; i < dumps.size(); ++i) {
      EXPECT_EQ(textsOverControls(dumps[i]), std::vector<std::string>{}) << "dump " << i;
      EXPECT_EQ(misplacedControls(dumps[i], safe), std::vector<std::string>{}) << "dump " << i;
      for (const auto& object : dumps[i]) EXPECT_NE(object["name"], "helpPanel") << "dump " << i;
    }

    // The simple level shares the HUD and has panels of its own.
    testing_support::TempDir simpleDir;
    GameRun simple = runGame(
        "--scene SimpleLevel --ads all=fill:latency=1,admob.interstitial=nofill,"
        "unityads.interstitial=nofill,applovin.interstitial=nofill",
        std::string("screen-size ") + size + R"(
wait 0.5
tap won
dump scene
wait 1.2
expect-active wonPanel true
dump scene
tap next
frames 2
tap failed
wait 1.2
expect-active failedPanel true
dump scene
tap restart
frames 2
tap pause
dump scene
)",
        simpleDir);
    ASSERT_EQ(simple.status, 0) << simple.out;
    const auto simpleDumps = sceneDumps(simple.out);
    ASSERT_EQ(simpleDumps.size(), 4u) << simple.out;
    for (size_t i = 0; i < simpleDumps.size(); ++i) {
      EXPECT_EQ(textsOverControls(simpleDumps[i]), std::vector<std::string>{}) << "simple level, dump " << i;
      EXPECT_EQ(misplacedControls(simpleDumps[i], safe), std::vector<std::string>{})
          << "simple level, dump " << i;
    }
  }
}

// The rewarded offers of the panels are dimmed and not pressable while no rewarded advert is loaded, and
// live once one is.
TEST(LevelScriptTest, ARewardedOfferWithoutAnAdvertIsShownNotReady) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none,applovin.rewarded=fill:latency=11", R"(set-int Current_Level 4
set-int LevelsUnlocked 4
load-scene Level
wait 0.5
press gas
wait 8
expect-active Failedpanel true
expect-active nonRevive true
frames 1
expect-field skipLevel Button interactable false
dump scene
wait 4
expect-field skipLevel Button interactable true
release gas
set-int Current_Level 1
set-int LevelsUnlocked 1
load-scene Level
autopilot on
autopilot-wait 60
wait 1.2
expect-active Winpanel true
frames 1
expect-field doubleCoins Button interactable true
)",
                      dir);
  ASSERT_EQ(r.status, 0) << r.out;
  const auto dumps = sceneDumps(r.out);
  ASSERT_EQ(dumps.size(), 1u);
  int labels = 0;
  for (const auto& object : dumps[0]) {
    if (object["path"] != "PanelCanvas/Failedpanel/Safe/nonRevive/Bottom/Buttons/skipLevel/Label") continue;
    ++labels;
    EXPECT_LT(float(object["color"][3]), 0.7f) << object.dump();
  }
  EXPECT_EQ(labels, 1) << r.out;
}

}  // namespace

// The car itself ends the level: the autopilot drives level 1 to the finish, the win pays and unlocks,
// "next" plays level 2; on level 4 the gas held straight meets a barrier and the failed panel offers no
// revive without adverts.
TEST(LevelScriptTest, DrivingToTheFinishWinsAndABarrierFailsTheLevel) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none", R"(autopilot on
autopilot-wait 60
expect-text resultCaption "LEVEL COMPLETED"
wait 1.2
expect-active Winpanel true
expect-text LevelCompleteCoins "YOU GOT 100"
expect-int coins 100
expect-int LevelsUnlocked 2
autopilot off
tap next
frames 2
expect-text levelCaption "LEVEL 02"
expect-int Current_Level 2
set-int Current_Level 4
set-int LevelsUnlocked 4
load-scene Level
wait 0.5
press gas
wait 8
expect-active Failedpanel true
expect-text levelFailedText "LEVEL FAILED"
expect-active nonRevive true
expect-int coins 100
dump events
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* event : {R"("name":"level_complete")", R"("name":"next_level_button_click")",
                            R"({"name":"fail_reason","type":"text","value":"obstacle_hit"})"})
    EXPECT_NE(r.out.find(event), std::string::npos) << event << "\n" << r.out;
}
