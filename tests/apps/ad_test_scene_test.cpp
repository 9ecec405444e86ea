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

}  // namespace
