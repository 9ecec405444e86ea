/*
 * Checks how a car paint chooses, previews and restores its colour. Most tests build paints in an
 * in-process world, activate them when the case calls for it, and read the result back from the
 * material's colour properties. The selected car is a static, and stored colours go through the
 * world's settings store under a key that holds the car's index. The last test instead runs the
 * game binary twice on one save folder, so the colour has to survive from one process to the next.
 */
#include "vehicle/car_color.h"

#include <gtest/gtest.h>

#include "state/static_variables.h"
#include "support/run_game.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// A property the material lacks reads as clear, the same as one set to clear.
Color colorOf(const MaterialRef& m, const std::string& property = "_Color") {
  auto it = m->colors().find(property);
  return it == m->colors().end() ? Color::clear() : it->second;
}

class CarColorTest : public ::testing::Test {
 protected:
  // The index is static and outlives the fixture, so car 3 chosen in one test would otherwise
  // carry into the next.
  void SetUp() override { Static_Variables::carIndex = 0; }
  void TearDown() override { Static_Variables::carIndex = 0; }

  // A car paint on its own object, with a palette of `n` greys (index i: channel 10 i) and candy colours
  // (channel 200 + i).
  CarColor* paint(const std::string& name, bool metallic = false, int n = 5) {
    GameObject* g = world.engine.createObject(name);
    // Deactivated before the component is added, so a test can still set fields such as
    // defaultColorIndex before the paint is enabled.
    g->SetActive(false);
    auto* c = g->AddComponent<CarColor>();
    c->isMetallicColor = metallic;
    c->carBody = std::make_shared<Material>();
    c->carBody->SetColor("_CandyColor", Color::clear());
    for (int i = 0; i < n; ++i) {
      // Both values must fit in eight bits: the candy channel would wrap from i = 56, the grey one
      // from i = 26.
      auto v = static_cast<uint8_t>(10 * i), candy = static_cast<uint8_t>(200 + i);
      c->ColorPalet.push_back({v, v, v, 255});
      c->candyColorPalet.push_back({candy, candy, candy, 255});
    }
    return c;
  }
  TestWorld world;
};

TEST_F(CarColorTest, TheCarPaintEnabledLastIsCurrentUntilItIsDisabled) {
  CarColor* a = paint("A");
  CarColor* b = paint("B");
  a->gameObject()->SetActive(true);
  EXPECT_EQ(CarColor::Instance.get(), a);
  b->gameObject()->SetActive(true);
  EXPECT_EQ(CarColor::Instance.get(), b);
  // A is no longer current here, so disabling it must leave B in place.
  a->gameObject()->SetActive(false);
  EXPECT_EQ(CarColor::Instance.get(), b);
  b->gameObject()->SetActive(false);
  EXPECT_FALSE(CarColor::Instance);
}

TEST_F(CarColorTest, ACarStartsInItsStoredColourOrElseItsDefault) {
  Static_Variables::carIndex = 3;
  CarColor* c = paint("Car");
  c->defaultColorIndex = 2;
  // Nothing is stored for car 3, so default 2 applies: the static index is set on activation, and
  // a frame later the body is grey 20.
  c->gameObject()->SetActive(true);
  EXPECT_EQ(Static_Variables::ColorIndex.get(), 2);
  world.frames(1);
  EXPECT_EQ(c->actualColorIndex, 2);
  EXPECT_EQ(colorOf(c->carBody), Color(Color32(20, 20, 20, 255)));

  world.store.SetInt("car_3_color_index_", 4);
  CarColor* again = paint("Again");
  again->gameObject()->SetActive(true);
  world.frames(1);
  EXPECT_EQ(again->actualColorIndex, 4);
  EXPECT_EQ(again->tempColorIndex, 4);
}

TEST_F(CarColorTest, CancellingAPreviewShowsTheKeptColourAndKeepsThePreviewIndex) {
  CarColor* c = paint("Car");
  c->gameObject()->SetActive(true);
  // Index 1 is the kept colour, grey 10; previewing 3 paints grey 30 without replacing it, so
  // cancelling has 1 to return to.
  c->actualColorIndex = 1;
  c->SetColor(3);
  EXPECT_EQ(colorOf(c->carBody), Color(Color32(30, 30, 30, 255)));
  c->CancelCarColor();
  EXPECT_EQ(colorOf(c->carBody), Color(Color32(10, 10, 10, 255)));
  EXPECT_EQ(c->tempColorIndex, 3);
}

TEST_F(CarColorTest, AMetallicCarSetsBothColoursAndAPlainCarOnlyTheMainOne) {
  CarColor* metallic = paint("Metallic", true);
  CarColor* plain = paint("Plain", false);
  metallic->SetColor(2);
  plain->SetColor(2);
  EXPECT_EQ(colorOf(metallic->carBody, "_Color"), Color(Color32(20, 20, 20, 255)));
  EXPECT_EQ(colorOf(metallic->carBody, "_CandyColor"), Color(Color32(202, 202, 202, 255)));
  EXPECT_EQ(colorOf(plain->carBody, "_Color"), Color(Color32(20, 20, 20, 255)));
  EXPECT_EQ(colorOf(plain->carBody, "_CandyColor"), Color::clear());
}

TEST_F(CarColorTest, EightBitChannelsAreDividedBy255) {
  CarColor* c = paint("Car", true, 1);
  c->ColorPalet[0] = {255, 128, 0, 255};
  c->SetColor(0);
  Color got = colorOf(c->carBody, "_Color");
  EXPECT_FLOAT_EQ(got.r, 1.0f);
  // 128 / 255 = 0.50196, whereas dividing by 256 would give 0.5 and miss the tolerance.
  EXPECT_NEAR(got.g, 0.50196f, 1e-5f);
  EXPECT_FLOAT_EQ(got.b, 0.0f);
  EXPECT_FLOAT_EQ(got.a, 1.0f);
}

// A level started straight away, without the menu, paints the stored car with that car's own stored colour,
// not car 0's (stored as 7 here) nor the car's default.
TEST(CarColorLevel, ALevelEnteredWithoutTheMenuPaintsTheStoredCarItsStoredColour) {
  struct Case {
    int car, color;
  };
  for (Case c : {Case{2, 3}, Case{4, 6}}) {
    SCOPED_TRACE("car " + std::to_string(c.car));
    // Each case gets a fresh folder, shared by its two runs: the first saves the settings that the
    // second loads.
    testing_support::TempDir dir;
    const std::string car = std::to_string(c.car);
    testing_support::GameRun stored = testing_support::runGame(
        "", "set-int CarIndex " + car + "\nset-int CarLocked" + car + " 0\nset-int car_" + car +
                "_color_index_ " + std::to_string(c.color) + "\nset-int car_0_color_index_ 7\nsave\nquit\n",
        dir);
    ASSERT_EQ(stored.status, 0) << stored.out;
    testing_support::GameRun level = testing_support::runGame(
        "--scene Level --ads none",
        "wait 0.5\nexpect-active car" + car + " true\nexpect-field car" + car +
            " CarColor actualColorIndex " + std::to_string(c.color) + "\n",
        dir);
    EXPECT_EQ(level.status, 0) << level.out;
  }
}

}  // namespace
