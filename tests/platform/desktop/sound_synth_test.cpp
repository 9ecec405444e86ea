#include "platform/desktop/sound_synth.h"

#include <gtest/gtest.h>

#include <cmath>

using engine::desktop::SoundKind;

namespace {

TEST(SoundSynthTest, TheEngineLoopRepeatsWithoutAClick) {
  auto s = engine::desktop::synthesize(SoundKind::EngineLoop, 44100);
  ASSERT_GT(s.size(), 1000u);
  float largestStep = 0;
  for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::fabs(s[i] - s[i - 1]));
  // From the last sample back to the first is no bigger a step than any inside the loop.
  EXPECT_LE(std::fabs(s.front() - s.back()), largestStep);
}

}  // namespace
