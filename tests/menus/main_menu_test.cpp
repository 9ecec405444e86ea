#include "menus/main_menu.h"

#include <gtest/gtest.h>

#include "support/menu_world.h"

using SV = Static_Variables;

class MainMenuTest : public testing_support::MenuWorld {};

TEST_F(MainMenuTest, AFreshInstallOpensOnTheHomeScreenWithCarZeroAndNoCoins) {
  SetUpScenes();
  Main_Menu* m = open();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(text("coins"), "0");
  EXPECT_EQ(text("soundCaption"), "SOUND ON");
  EXPECT_TRUE(pressable("play"));
  EXPECT_FALSE(shown("lockPanel"));
  ASSERT_TRUE(m->currentCar);
  EXPECT_EQ(m->currentCar->name(), "car0");
}
