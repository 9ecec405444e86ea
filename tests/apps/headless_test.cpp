// The headless binary as a script author sees it: exit statuses, messages and what reaches the save folder.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>

#include "support/test_world.h"

namespace {

struct GameRun {
  int status = -1;
  std::string out;
};

GameRun runGame(const std::string& args, const std::string& script, const testing_support::TempDir& dir) {
  std::string scriptFile = (dir.path() / "script.txt").string();
  std::ofstream(scriptFile) << script;
  std::string cmd = std::string(BARRICADE_BINARY) + " --assets " BARRICADE_ASSETS_DIR " --save-dir " +
                    (dir.path() / "save").string() + " --quiet " + args + " --script " + scriptFile + " 2>&1";
  GameRun r;
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

TEST(HeadlessTest, ScriptStatusesAndMessages) {
  struct Case {
    std::string script;
    int status;
    std::string output;
  };
  std::vector<Case> cases = {
      {"# comment\nwait 0.1\nexpect-scene Splash\n", 0, ""},
      {"set-int coins 500\nexpect-int coins 500\ndump prefs\n", 0, R"({"key":"coins","type":"int","value":500})"},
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
  GameRun r = runGame("--clock 2025-03-05T14:00:00 --scene Menu", "expect-scene Menu\nwait 0.5\ndump events\n", dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
