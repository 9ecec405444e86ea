// A portrait screen covers the game and holds it still; landscape again, it goes on where it was.
#include <gtest/gtest.h>

#include <string>

#include "support/run_game.h"

namespace {

using testing_support::GameRun;
using testing_support::runGame;

TEST(PortraitCoverTest, ALevelWaitsUnderTheCoverAndNoKeyOrTouchReachesIt) {
  testing_support::TempDir dir;
  GameRun r = runGame("--scene Level --ads none", R"(
wait 0.5
autopilot on
wait 1
screen-size 1080 2400
wait 0.1
expect-active PortraitCover true
expect-text turnTitle "TURN YOUR PHONE"
# A minute under the cover: the first level takes a quarter of that to drive.
wait 60
key escape
touch down 0 540 1200
wait 0.1
touch up 0 540 1200
wait 0.1
expect-active resultCaption false
screen-size 2400 1080
wait 0.1
expect-active PortraitCover false
expect-active Pausepanel false
autopilot-wait 60
expect-text resultCaption "LEVEL COMPLETED"
)",
                      dir);
  EXPECT_EQ(r.status, 0) << r.out;
}

// The safe area given on the command line is where the adverts go, and a script can change it.
TEST(PortraitCoverTest, TheSafeAreaFromTheCommandLineOrAScriptPlacesTheBanner) {
  testing_support::TempDir dir;
  GameRun r = runGame(
      "--ads all=fill,admob.appopen=nofill,applovin.appopen=nofill,unityads.appopen=nofill "
      "--safe-area 100,0,60,40",
      R"(
wait 12
expect-scene Menu
dump scene
safe-area 0 0 0 0
wait 0.1
dump scene
)",
                      dir);
  ASSERT_EQ(r.status, 0) << r.out;
  // The bottom-centre banner: 800x125 units at scale 1 (1920x1080), centred on the safe area's bottom edge.
  EXPECT_NE(r.out.find(R"("path":"AdOverlay/AdBanner admob banner","rect":[580.0,40.0,800.0,125.0])"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(R"("path":"AdOverlay/AdBanner admob banner","rect":[560.0,0.0,800.0,125.0])"),
            std::string::npos)
      << r.out;
}

}  // namespace
