/*
 * Shows adverts through AdScreen, then checks what AdOverlay drew by finding scene objects by name
 * and tapping them with a simulated finger. Both tests share a fixture whose world steps the
 * screen, input, event and overlay systems. Frames must run between a change and the lookup that
 * expects it, and the outcome of an advert comes back through the callbacks given to show.
 */
#include "platform/sdk/ad_overlay.h"

#include <gtest/gtest.h>

#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/sdk/ad_screen.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using namespace engine::sdk;

namespace {

class AdOverlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (EngineSystem* s : std::initializer_list<EngineSystem*>{&screen, &input, &events, &overlay})
      world.engine.addSystem(s);
    screen.setClosesItself(false);
  }
  // g must not be null. The frame between press and release lets the input system see the finger
  // down before it lifts.
  void tapAt(GameObject* g) {
    Vector2 p = g->GetComponent<RectTransform>()->screenRect().center();
    Input::state().fingerDown(1, p);
    world.frames(1);
    Input::state().fingerUp(1, p);
    world.frames(2);
  }
  // A missing object gives "(none)", so a comparison fails with readable text instead of a null
  // dereference.
  std::string textOf(const char* name) {
    GameObject* g = world.engine.findIncludingInactive(name);
    return g ? g->GetComponent<Text>()->text : "(none)";
  }

  testing_support::TestWorld world;
  AdScreen screen;
  InputSystem input;
  EventSystem events;
  AdOverlay overlay;
};

}  // namespace

TEST_F(AdOverlayTest, AFullScreenAdvertNamesItselfCountsDownAndClosesByItsButton) {
  std::vector<AdEnd> ends;
  int clicks = 0;
  screen.show({AdNetwork::Applovin, AdFormat::Interstitial, 5.0, [&](AdEnd e) { ends.push_back(e); },
               [&] { ++clicks; }});
  world.frames(1);
  EXPECT_EQ(textOf("AdTitle"), "APPLOVIN INTERSTITIAL");
  EXPECT_EQ(textOf("AdCountdown"), "CLOSE IN 5");
  EXPECT_FALSE(world.engine.find("AdClose"));  // no way out of an interstitial before its end
  tapAt(world.engine.find("AdPanel"));
  EXPECT_EQ(clicks, 1);
  // One frame has already run, so 5 more seconds carry the 5-second advert past its end.
  world.run(5.0);
  GameObject* close = world.engine.find("AdClose");
  ASSERT_TRUE(close);
  EXPECT_EQ(textOf("AdCloseLabel"), "CLOSE");
  tapAt(close);
  // Exactly one end: the earlier tap on the panel counted as a click and did not finish the
  // advert.
  EXPECT_EQ(ends, std::vector<AdEnd>{AdEnd::Watched});
  EXPECT_FALSE(world.engine.find("AdPanel"));
}

TEST_F(AdOverlayTest, ARewardedAdvertCanBeSkippedAndBannersStandAtTheirPositions) {
  std::vector<AdEnd> ends;
  screen.show({AdNetwork::AdMob, AdFormat::Rewarded, 15.0, [&](AdEnd e) { ends.push_back(e); }, nullptr});
  screen.showBanner({AdNetwork::UnityAds, AdFormat::Banner, "bottom", 320, 50});
  screen.showBanner({AdNetwork::AdMob, AdFormat::MRec, "topright", 300, 250});
  world.frames(2);
  EXPECT_EQ(textOf("AdCloseLabel"), "SKIP");
  tapAt(world.engine.find("AdClose"));
  EXPECT_EQ(ends, std::vector<AdEnd>{AdEnd::Skipped});

  Rect bottom = world.engine.find("AdBanner unityads banner")->GetComponent<RectTransform>()->screenRect();
  Rect mrec = world.engine.find("AdBanner admob mrec")->GetComponent<RectTransform>()->screenRect();
  // Rectangles start at the bottom left: y near 0 is the bottom edge, and y + height near the
  // screen height is the top.
  EXPECT_NEAR(bottom.y, 0, 1);
  EXPECT_NEAR(bottom.center().x, Screen::width() / 2.0f, 1);
  EXPECT_NEAR(mrec.x + mrec.width, Screen::width(), 1);
  EXPECT_NEAR(mrec.y + mrec.height, Screen::height(), 1);
  screen.hideBanner(AdNetwork::UnityAds, AdFormat::Banner);
  world.frames(2);
  EXPECT_FALSE(world.engine.find("AdBanner unityads banner"));
  EXPECT_TRUE(world.engine.find("AdBanner admob mrec"));
}
