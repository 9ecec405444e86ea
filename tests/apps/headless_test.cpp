// The headless binary as a script author sees it: exit statuses, messages and what reaches the save folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;
using testing_support::runGame;

TEST(HeadlessTest, ScriptStatusesAndMessages) {
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  std::vector<Case> cases = {
      {"# comment\nwait 0.1\nexpect-scene Splash\n", 0, ""},
      {"set-int coins 500\nexpect-int coins 500\ndump prefs\n", 0,
       R"({"key":"coins","type":"int","value":500})"},
      {"wait 0.1\nexpect-int coins 7\n", 1, "line 2: expect-int coins 7: key coins is not set"},
      {"expect-scene Menu\n", 1, "line 1: expect-scene Menu: the active scene is \"Splash\""},
      {"set-int coins 5\nfly away\n", 2, "line 2: unknown command \"fly\""},
      {"wait soon\n", 2, "line 1: \"soon\" is not a number"},
      {"expect-field Nobody Thing x 1\n", 1, "no object named \"Nobody\""},
      {"set-string name \"two words\nwait 1\n", 2, "line 1: unclosed quote"},
  };
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    GameRun r = runGame("", c.script, dir);
    EXPECT_EQ(r.status, c.status) << c.script << "\n" << r.out;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << c.script << "\ngot: " << r.out;
  }
}

TEST(HeadlessTest, AMalformedScriptRunsNothingAndAGoodOneSavesAtQuit) {
  testing_support::TempDir dir;
  EXPECT_EQ(runGame("", "set-int coins 5\nbogus\n", dir).status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "save" / "prefs.sqlite"));
  EXPECT_EQ(runGame("", "set-int coins 5\n", dir).status, 0);  // not saved by the script itself
  GameRun r = runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "save" / "barricade.log"));
}

TEST(HeadlessTest, AStopSignalEndsTheRunWithTheSettingsSaved) {
  testing_support::TempDir dir;
  std::string script = (dir.path() / "long.txt").string();
  std::ofstream(script) << "set-int coins 5\nwait 100000\n";
  std::string cmd = "timeout -s TERM 3 " + std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR +
                    " --quiet --save-dir " + (dir.path() / "save").string() + " --script " + script;
  std::system(cmd.c_str());
  GameRun r = runGame("", "expect-int coins 5\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(HeadlessTest, BadFlagsExitWithStatusTwo) {
  testing_support::TempDir dir;
  EXPECT_EQ(runGame("--frame-dt 0", "", dir).status, 2);
  EXPECT_EQ(runGame("--bogus", "", dir).status, 2);
  GameRun r = runGame("--clock yesterday", "", dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("--clock"), std::string::npos);
}

TEST(HeadlessTest, TheSplashScreenCountsToOneHundredThenShowsTheMenu) {
  testing_support::TempDir dir;
  GameRun r = runGame("", R"(expect-scene Splash
frames 1
expect-text percentage "LOADING...0%"
wait 3
expect-scene Splash
wait 1.5
expect-scene Menu
expect-text caption "MENU"
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

TEST(HeadlessTest, ClockSceneFlagAndAnalyticsDump) {
  testing_support::TempDir dir;
  GameRun r =
      runGame("--clock 2025-03-05T14:00:00 --scene Menu", "expect-scene Menu\nwait 0.5\ndump events\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
