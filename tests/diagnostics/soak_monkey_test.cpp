/*
 * Checks the soak run from its parts up to the whole program: the profile derived from a seed, the
 * way it merges with given options, the checker that watches the world's rules, and the game
 * binary playing a seed. Repeatability matters throughout, since a reported finding can be
 * replayed only if its seed leads to the same run.
 */
#include "diagnostics/soak_monkey.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/runtime/runtime.h"
#include "platform/sdk/ad_profile.h"
#include "platform/services/clock.h"
#include "support/run_game.h"
#include "support/test_world.h"

namespace {

using testing_support::runCommand;
using testing_support::TempDir;
using testing_support::TestWorld;

TEST(SoakMonkey, EverySeedMakesAProfileTheGameAccepts) {
  for (uint64_t seed = 0; seed < 500; ++seed) {
    const soak::Profile p = soak::profile(seed);
    std::string error;
    EXPECT_TRUE(engine::sdk::AdProfile::parse(p.ads, error))
        << "seed " << seed << ": " << p.ads << ": " << error;
    EXPECT_TRUE(engine::DateTime::parse(p.clock)) << "seed " << seed << ": " << p.clock;
  }
  // The same seed must give the same profile, and two generators with the same seed must stay in
  // step draw after draw.
  EXPECT_EQ(soak::profile(42).ads, soak::profile(42).ads);
  soak::Random a(7), b(7);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.between(-3, 900), b.between(-3, 900));
}

TEST(SoakMonkey, ApplyingTheProfileKeepsWhatTheCommandLineSaid) {
  engine::RuntimeOptions o;
  o.adsProfile = "none";
  soak::applyProfile(5, o);
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(*o.adsProfile, "none");
  // The clock was left unset, so it comes from the seed, unlike the advert profile above.
  EXPECT_EQ(*o.clock, soak::profile(5).clock);
}

// Each broken rule is one line naming the seed, the frame and the scene; the same rule again is counted,
// not printed again.
TEST(SoakMonkey, CheckerReportsEachBrokenRuleOnce) {
  struct Case {
    const char* name;
    void (*breakIt)(TestWorld&);
    const char* says;
  };
  const Case cases[] = {
      {"coins", [](TestWorld& w) { w.store.SetInt("coins", -20); }, "coins negative: -20"},
      {"level", [](TestWorld& w) { w.store.SetInt("LevelsUnlocked", 3); },
       "unlocked level went down from 9 to 3"},
      {"car", [](TestWorld& w) { w.store.SetInt("CarIndex", 2); }, "stored car 2 is not owned"},
      {"locked car",
       [](TestWorld& w) {
         // A lock value of 2 does not count as owned, whereas the 0 stored for car 1 below does.
         w.store.SetInt("CarIndex", 3);
         w.store.SetInt("CarLocked3", 2);
       },
       "stored car 3 is not owned"},
      {"time", [](TestWorld& w) { w.engine.timeScale = 0; }, "time scale 0 with no pause panel shown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    w.store.SetInt("LevelsUnlocked", 9);
    w.store.SetInt("CarIndex", 1);
    w.store.SetInt("CarLocked1", 0);
    std::ostringstream out;
    soak::Checker checker(77, out);
    // This frame on a healthy world must find nothing, and it shows the checker level 9, against
    // which the later 3 is a drop.
    checker.afterFrame(w.engine, 1.0 / 60);
    EXPECT_EQ(checker.findings(), 0) << out.str();
    c.breakIt(w);
    checker.afterFrame(w.engine, 1.0 / 60);
    checker.afterFrame(w.engine, 1.0 / 60);
    // Two frames with the rule broken count as two findings but print one line. The scene name is
    // empty because this world loads no scene.
    EXPECT_EQ(checker.findings(), 2);
    EXPECT_EQ(out.str(), std::string("soak: seed=77 frame=0 scene= ") + c.says + "\n");
  }
}

// The binary plays a seed from start to end, the same way twice.
TEST(SoakMonkey, BinaryPlaysASeedTheSameWayTwice) {
  TempDir dir;
  auto play = [&](const std::string& save) {
    std::string command =
        BARRICADE_BINARY " --assets " BARRICADE_ASSETS_DIR " --quiet --soak 11 --soak-seconds 20";
    // Each play gets its own save folder, so the second does not start from the first one's
    // progress. Error output is merged in and compared too.
    command += " --save-dir " + (dir.path() / save).string() + " 2>&1";
    return runCommand(command);
  };
  const auto first = play("a");
  EXPECT_EQ(first.status, 0) << first.out;
  // 20 seconds at 60 frames a second make 1200 frames.
  EXPECT_NE(first.out.find("soak: seed=11 played 1200 frames, 0 findings"), std::string::npos) << first.out;
  EXPECT_EQ(play("b").out, first.out);
  // A seed that is not a number ends the program with status 2.
  EXPECT_EQ(runCommand(BARRICADE_BINARY " --soak x 2>&1").status, 2);
}

}  // namespace
