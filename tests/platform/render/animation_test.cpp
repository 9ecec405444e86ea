/*
 * Plays a keyed animation on a door loaded from scene content and checks its sampled pose,
 * looping, live key edits and playback over time. The constructor loads the scene and finds the
 * door and its clip; tests then either call Sample() with a chosen time or run frames and let the
 * clip advance itself.
 */
#include "platform/render/animation.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

class AnimationTest : public ::testing::Test {
 protected:
  AnimationTest() {
    world.addScene("S", R"([{"name": "Door", "components": [{"type": "Animation", "fields": {
        "positionKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [2, 0, 0]},
                         {"time": 2, "value": [0, 0, 0]}],
        "rotationKeys": [{"time": 0, "value": [0, 0, 0]}, {"time": 2, "value": [0, 90, 0]}]}}]}])");
    world.engine.loadSceneNow("S");
    door = GameObject::Find("Door");
    clip = door->GetComponent<Animation>();
  }
  TestWorld world;
  GameObject* door = nullptr;
  Animation* clip = nullptr;
};

TEST_F(AnimationTest, KeysAreSampledLinearlyAndTheClipLoops) {
  struct Case {
    float time, x, yaw;
  };
  // x rises to 2 at time 1 and falls back, while yaw grows by 45° per second. Time 2.5 lies past
  // the end at 2 and wraps to 0.5.
  for (const Case& c : std::vector<Case>{{0.5f, 1, 22.5f}, {1, 2, 45}, {1.5f, 1, 67.5f}, {2.5f, 1, 22.5f}}) {
    clip->Sample(c.time);
    EXPECT_NEAR(door->transform().localPosition().x, c.x, 1e-4f) << c.time;
    EXPECT_NEAR(door->transform().localEulerAngles().y, c.yaw, 1e-2f) << c.time;
  }
  EXPECT_FLOAT_EQ(clip->length(), 2);
}

TEST_F(AnimationTest, KeysChangedWhilePlayingTakeEffectAtTheNextSample) {
  clip->Sample(1);
  EXPECT_NEAR(door->transform().localEulerAngles().y, 45, 1e-2f);
  clip->rotationKeys[1].value = {0, 180, 0};
  // The same time is sampled again, so a result kept from the earlier call would show up as the
  // old 45°.
  clip->Sample(1);
  EXPECT_NEAR(door->transform().localEulerAngles().y, 90, 1e-2f);
  clip->rotationKeys[0].value = {0, 180, 0};
  clip->Sample(1);
  // With both keys at 180° no blending remains, and the key's own rotation must come back.
  EXPECT_EQ(door->transform().localRotation(), Quaternion::Euler(0, 180, 0));
}

TEST_F(AnimationTest, PlaybackFollowsGameTimeAtItsSpeedAndADisabledClipHoldsItsPose) {
  clip->speed = 2;
  world.frames(15, 1.0 / 60);  // 0.25 s at double speed: clip time 0.5
  EXPECT_NEAR(door->transform().localPosition().x, 1, 0.01f);
  clip->setEnabled(false);
  world.frames(30, 1.0 / 60);
  EXPECT_NEAR(door->transform().localPosition().x, 1, 0.01f);
  clip->setEnabled(true);
  world.engine.timeScale = 0;
  world.frames(30, 1.0 / 60);
  EXPECT_NEAR(door->transform().localPosition().x, 1, 0.01f);
}

}  // namespace
