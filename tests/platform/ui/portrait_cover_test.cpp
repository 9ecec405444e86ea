// A portrait screen covers the game and holds it still; landscape again, it goes on where it was.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/audio.h"
#include "platform/core/context.h"
#include "platform/core/device.h"
#include "platform/ui/portrait_cover.h"
#include "platform/ui/ui.h"
#include "support/run_game.h"
#include "support/test_world.h"

namespace {

using namespace engine;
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

struct Ticks : Component {
  int updates = 0;
  void Update() override { ++updates; }
};

// Suspended, no component ticks, the engine's times stand still and the sound is off; the cover is up only
// meanwhile. An engine that does not suspend in portrait (a bare one) runs on.
TEST(PortraitCoverTest, APortraitScreenSuspendsTheEngineSilencesItAndShowsTheCover) {
  testing_support::TestWorld world;
  AudioSystem audio;
  PortraitCover cover;
  world.engine.addSystem(&audio);
  world.engine.addSystem(&cover);
  auto* ticks = world.engine.createObject("ticker")->AddComponent<Ticks>();
  world.engine.context().masterVolume = 0.8f;
  world.frames(2);
  int before = ticks->updates;
  Screen::setSize(1080, 2400);
  world.frames(3);
  EXPECT_EQ(ticks->updates, before + 3) << "a bare engine does not suspend";

  world.engine.suspendInPortrait = true;
  world.frames(1);
  before = ticks->updates;
  double time = world.engine.time(), real = world.engine.realtimeSinceStartup();
  world.frames(30);
  EXPECT_TRUE(world.engine.suspended());
  EXPECT_EQ(ticks->updates, before);
  EXPECT_EQ(world.engine.time(), time);
  EXPECT_EQ(world.engine.realtimeSinceStartup(), real);
  ASSERT_NE(world.engine.find("PortraitCover"), nullptr);
  EXPECT_NE(UI::raycast({540, 300}), nullptr) << "the cover takes every pointer";
  auto volumes = Audio::headless().callsOf(AudioCall::Kind::MasterVolume);
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.back().value, 0.0f);

  Screen::setSize(2400, 1080);
  world.frames(2);
  EXPECT_FALSE(world.engine.suspended());
  EXPECT_EQ(ticks->updates, before + 2);
  EXPECT_GT(world.engine.time(), time);
  EXPECT_EQ(world.engine.find("PortraitCover"), nullptr);
  EXPECT_EQ(Audio::headless().callsOf(AudioCall::Kind::MasterVolume).back().value, 0.8f);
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
