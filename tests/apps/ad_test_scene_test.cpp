// The advert test scene as a script sees it.
#include <gtest/gtest.h>

#include <string>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;
using testing_support::runGame;

TEST(AdTestSceneTest, TheSceneLoadsWithItsPanelAndEveryLightRedWithoutAdverts) {
  testing_support::TempDir dir;
  std::string script = "load-scene AdTest\nwait 1\nexpect-scene AdTest\nexpect-text caption \"AD TEST\"\n";
  for (const char* light : {"lightAppOpen", "lightBanner", "lightMRec", "lightInterstitial", "lightRewarded"})
    script += std::string("expect-field ") + light + " Image color [1,0,0,1]\n";
  script += "dump scene\n";
  GameRun r = runGame("--ads none", script, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  for (const char* button : {"showAppOpen", "showBanner", "hideBanner", "showMRec", "hideMRec",
                             "showInterstitial", "showRewarded", "nextScene"})
    EXPECT_NE(r.out.find(std::string("\"") + button + "\""), std::string::npos) << button << "\n" << r.out;
  EXPECT_NE(r.out.find("\"Demo\""), std::string::npos) << r.out;
}

// From a fresh save: the splash starts every network (consent is not required here), then the panel lights
// each format green once filled; a tap on the interstitial button shows one, which the script closes.
TEST(AdTestSceneTest, EveryLightTurnsGreenWhenTheNetworksFillAndTheButtonsShow) {
  testing_support::TempDir dir;
  std::string script = "wait 4\nexpect-scene AdTest\n";
  for (const char* light : {"lightAppOpen", "lightBanner", "lightMRec", "lightInterstitial", "lightRewarded"})
    script += std::string("expect-field ") + light + " Image color [0,1,0,1]\n";
  script += "tap showInterstitial\nexpect-ad interstitial\nwait 1\nad-close\nexpect-ad none\n";
  script += "tap showBanner\nwait 0.5\ndump ads\n";
  GameRun r = runGame("--scene AdTest --ads all=fill", script, dir);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(R"("format":"banner","network":"admob","position":"bottom")"), std::string::npos)
      << r.out;

  // The same script on the same save gives the same adverts: no wall time decides anything.
  testing_support::TempDir again;
  EXPECT_EQ(runGame("--scene AdTest --ads all=fill", script, again).out, r.out);
}

// The splash offers its app-open advert at 3 s; coming back to the foreground later shows the next one.
TEST(AdTestSceneTest, TheAppOpenAdvertComesAtTheSplashAndOnReturningToTheForeground) {
  testing_support::TempDir dir;
  GameRun r = runGame("--ads all=fill",
                      "wait 3.2\nexpect-ad appopen\nwait 6\nexpect-scene Menu\nexpect-ad none\n"
                      "app-state background\nexpect-ad none\napp-state foreground\nexpect-ad appopen\n",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

}  // namespace
