/*
 * Checks the timing that the advert SDKs are built on: delayed tasks, worker calls and the
 * full-screen advert slot. The clock and the screen are engine systems, so both move only when the
 * test world runs frames. Tasks belong to an owner and are dropped with it, and an advert reports
 * its end once through its callback.
 */
#include "platform/sdk/sdk_clock.h"
#include "platform/sdk/ad_screen.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/core/game_object.h"
#include "support/test_world.h"

using namespace engine;
using engine::sdk::SdkClock;

TEST(SdkClockTest, TasksRunOnTheEnginesClockInDueOrderAndNotForADeadOwner) {
  testing_support::TestWorld world;
  SdkClock clock;
  world.engine.addSystem(&clock);
  GameObject* gone = world.engine.createObject("gone");
  Lifetime owner;
  std::vector<std::string> ran;
  // Scheduled out of order on purpose: "a" is due first, while "b" and "c" tie at 1.0 s and keep
  // the order in which they were added.
  clock.after(1.0, owner, [&] { ran.push_back("b"); });
  clock.after(0.5, owner, [&] { ran.push_back("a"); });
  clock.after(1.0, owner, [&] {
    ran.push_back("c");
    clock.after(0, owner, [&] { ran.push_back("later"); });
  });
  clock.after(0.2, gone, [&] { ran.push_back("gone"); });
  Destroy(gone);
  world.frames(1);
  EXPECT_TRUE(ran.empty());
  // A slow frame of 1.5 s: everything due runs in its order, what it schedules waits a frame.
  world.engine.runFrame(1.5);
  EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c"}));
  world.frames(1);
  EXPECT_EQ(ran.back(), "later");
  // Zero also shows that the dead owner's task was discarded and is not left waiting.
  EXPECT_EQ(clock.pending(), 0u);
}

TEST(SdkClockTest, WorkerFunctionsRunOffTheMainThreadAndAreDoneOnReturn) {
  std::thread::id main = std::this_thread::get_id(), seen;
  SdkClock::onWorker([&] { seen = std::this_thread::get_id(); });
  EXPECT_NE(seen, main);
  // A default id means no thread. Without this check, a function that never ran would leave seen
  // empty and still differ from main.
  EXPECT_NE(seen, std::thread::id());
}

TEST(AdScreenTest, AFullScreenAdvertEndsOnceWatchedSkippedOrClosedEarly) {
  using engine::sdk::AdEnd;
  using engine::sdk::AdFormat;
  using engine::sdk::AdNetwork;
  using engine::sdk::AdScreen;
  testing_support::TestWorld world;
  AdScreen screen;
  world.engine.addSystem(&screen);
  std::vector<AdEnd> ends;
  auto advert = [&](AdFormat f) {
    return AdScreen::FullScreen{AdNetwork::AdMob, f, 5.0, [&](AdEnd e) { ends.push_back(e); }, nullptr};
  };
  ASSERT_TRUE(screen.show(advert(AdFormat::Rewarded)));
  EXPECT_FALSE(screen.show(advert(AdFormat::Interstitial)));  // one at a time
  world.run(2.0);
  screen.close();  // a rewarded advert closed before its end is a skip
  ASSERT_TRUE(screen.show(advert(AdFormat::Interstitial)));
  world.run(1.0);
  screen.close();  // any other closes normally
  ASSERT_TRUE(screen.show(advert(AdFormat::Rewarded)));
  world.run(5.1);  // headless: over by itself
  EXPECT_FALSE(screen.showing());
  // Three ends for four show calls: the refused interstitial never reports. The first was closed
  // at 2 of 5 s, the second at 1 s, and the third ran out.
  EXPECT_EQ(ends, (std::vector<AdEnd>{AdEnd::Skipped, AdEnd::Watched, AdEnd::Watched}));
}
