/*
 * Checks that LoadingBar turns the static progress into the right edge of its fill within one
 * frame: 36 gives 0.36, while 250 is held at 1 and the left edge stays at 0.
 */
#include "state/loading_bar.h"

#include <gtest/gtest.h>

#include "state/extension_methods.h"
#include "support/test_world.h"

namespace {

TEST(LoadingBarTest, TheFillSpansTheProgressOfItsFrame) {
  testing_support::TestWorld world;
  auto* frame = world.engine.createObject("Bar");
  auto* bar = frame->AddComponent<LoadingBar>();
  auto* fillObject = world.engine.createObject("fill");
  fillObject->transform().SetParent(&frame->transform());
  bar->fill = fillObject->AddComponent<engine::RectTransform>();
  for (auto [progress, width] :
       std::vector<std::pair<int, float>>{{0, 0.0f}, {36, 0.36f}, {100, 1.0f}, {250, 1.0f}}) {
    ExtensionMethods::progress = progress;
    world.frames(1);
    EXPECT_FLOAT_EQ(bar->fill->anchorMax.x, width) << progress;
    EXPECT_FLOAT_EQ(bar->fill->anchorMin.x, 0.0f);
  }
  // Progress is static and outlives this world, so it goes back to 0 for later tests.
  ExtensionMethods::progress = 0;
}

}  // namespace
