/*
 * Checks small level props one at a time: a blinking bomb, a barrier that comes and goes, static
 * marking of a subtree and a list of animation speeds. Each test builds its prop from bare
 * objects, lets the world run to chosen moments and reads back what is shown. The blast flag lives
 * in Static_Variables, outside the world, so the fixture resets it around each test.
 */
#include <gtest/gtest.h>

#include "level/animation_speed.h"
#include "level/bar.h"
#include "level/batching.h"
#include "level/blink_materials.h"
#include "platform/render/render_components.h"
#include "state/static_variables.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

MaterialRef named(const std::string& name) {
  auto m = std::make_shared<Material>();
  m->name = name;
  return m;
}

class PropsTest : public ::testing::Test {
 protected:
  void SetUp() override { Static_Variables::ResetValue(); }
  void TearDown() override { Static_Variables::ResetValue(); }

  GameObject* child(GameObject* parent, const std::string& name) {
    GameObject* g = world.engine.createObject(name);
    g->transform().SetParent(&parent->transform(), false);
    return g;
  }
  // A bomb under `holder`: its second child carries the renderer that blinks between "own" and "lit".
  Blink_Materials* bomb(GameObject* holder) {
    // Order matters here: Lamp has to be made after Shell, since the tests look for the renderer
    // at child index 1.
    GameObject* sphere = child(holder, "pSphere1");
    child(sphere, "Shell");
    child(sphere, "Lamp")->AddComponent<MeshRenderer>()->setSharedMaterial(named("own"));
    auto* b = sphere->AddComponent<Blink_Materials>();
    b->changeablemat = named("lit");
    return b;
  }
  TestWorld world;
};

TEST_F(PropsTest, ABombShowsItsOwnMaterialForWaitTimeThenTheLitOneAndStopsWhenPaused) {
  Blink_Materials* b = bomb(world.engine.createObject("Bomb"));
  auto lamp = [b] { return b->transform()->GetChild(1)->gameObject()->GetComponent<MeshRenderer>(); };
  // Times are absolute, and the loop runs only the difference, such as 0.49 s from 0.5 to 0.99.
  // The material switches on each whole second: own until 1, lit until 2, own until 3.
  const std::vector<std::pair<double, std::string>> samples = {
      {0.5, "own"}, {0.99, "own"}, {1.5, "lit"}, {1.99, "lit"}, {2.5, "own"}, {3.5, "lit"}, {4.5, "own"}};
  double now = 0;
  for (const auto& [at, expected] : samples) {
    world.run(at - now);
    now = at;
    EXPECT_EQ(lamp()->sharedMaterial()->name, expected) << "at " << at << " s";
  }
  EXPECT_FLOAT_EQ(b->ResetPoint, 2);
  // The next switch would come at 5 s, so if the pause did not hold, another second would end at
  // 5.5 s on "lit".
  world.engine.timeScale = 0;
  world.run(1.0);
  EXPECT_EQ(lamp()->sharedMaterial()->name, "own");
}

TEST_F(PropsTest, OfTwoBombsBlastingInOneFrameOnlyTheFirstCounts) {
  GameObject* first = world.engine.createObject("FirstBomb");
  GameObject* second = world.engine.createObject("SecondBomb");
  Blink_Materials* a = bomb(first);
  Blink_Materials* b = bomb(second);
  b->myType = Blink_Materials::Type::Collide;
  // These references turn false when their object is destroyed, which a raw pointer could not
  // show.
  Ref<GameObject> firstRef(first), secondRef(second);
  world.frames(1);
  a->Blast();
  b->Blast();
  EXPECT_TRUE(Static_Variables::isexplode);
  world.run(0.05);
  EXPECT_TRUE(firstRef);  // gone 0.1 s after the blast
  // Now 0.15 s after the blasts: the first bomb is gone, while the second, whose Blast came when
  // isexplode was already set, stays.
  world.run(0.1);
  EXPECT_FALSE(firstRef);
  EXPECT_TRUE(secondRef);
}

TEST_F(PropsTest, ABarrierIsShownAndHiddenInTurnOnRealTimeAlsoWhenPaused) {
  GameObject* gate = world.engine.createObject("Gate");
  GameObject* bar = child(gate, "Bar");
  auto* b = gate->AddComponent<Bar>();
  b->total_bar = bar;
  // Game time stands still for the whole test, so only real time can drive the changes. The
  // barrier switches every 5 s, and the samples sit 0.1 s either side of the switches at 5, 10 and
  // 15 s.
  world.engine.timeScale = 0;
  const std::vector<std::pair<double, bool>> samples = {{2.5, true},   {4.9, true},  {5.1, false},
                                                        {9.9, false},  {10.1, true}, {14.9, true},
                                                        {15.1, false}, {20.1, true}};
  double now = 0;
  for (const auto& [at, shown] : samples) {
    world.run(at - now);
    now = at;
    EXPECT_EQ(bar->activeSelf(), shown) << "at " << at << " s";
  }
}

TEST_F(PropsTest, BatchingMarksItsWholeSubtreeStatic) {
  GameObject* level = world.engine.createObject("Level");
  GameObject* floor = child(level, "Floor");
  GameObject* tile = child(floor, "Tile");
  GameObject* outside = world.engine.createObject("Outside");
  // No frame runs before the checks, so the marking has to happen as the component is added.
  floor->AddComponent<Batching>();
  EXPECT_TRUE(floor->isStatic);
  EXPECT_TRUE(tile->isStatic);
  EXPECT_FALSE(level->isStatic);
  EXPECT_FALSE(outside->isStatic);
}

TEST_F(PropsTest, AnimationSpeedSetsEachListedSpeedUpToTheShorterList) {
  GameObject* g = world.engine.createObject("Spinners");
  auto* a = g->AddComponent<Animation>();
  auto* b = g->AddComponent<Animation>();
  auto* c = g->AddComponent<Animation>();
  auto* speeds = g->AddComponent<Animation_Speed>();
  // Three entries against two speeds: the first gets 2.5, the empty second is skipped, and the
  // third has no speed and keeps 1. The component `b` is not listed, so it keeps 1 too.
  speeds->currentAnimator = {a, nullptr, c};
  speeds->animatorSpeed = {2.5f, 3.0f};
  world.frames(1);
  EXPECT_FLOAT_EQ(a->speed, 2.5f);
  EXPECT_FLOAT_EQ(b->speed, 1.0f);
  EXPECT_FLOAT_EQ(c->speed, 1.0f);
}

}  // namespace
