// The menu's side of the daily reward calendar: opening and closing its panel.
#include "menus/daily_reward_manager.h"
#include "menus/main_menu.h"

void Main_Menu::ShowDailyRewardPanel() {}
void Main_Menu::HideDailyPanel() {}
