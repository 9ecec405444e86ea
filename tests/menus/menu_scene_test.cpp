// The menu scene as the game ships it: built from the real assets, its buttons wired to the menu, the car
// resting on its stand and the back key walking the panels back toward the quit question.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "cameras/camera_swipe.h"
#include "menus/car_cuztomization_manager.h"
#include "menus/daily_reward_manager.h"
#include "menus/main_menu.h"
#include "platform/content/content.h"
#include "platform/content/registry.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"
#include "support/menu_world.h"
#include "vehicle/car_color.h"

namespace {

using engine::GameObject;
using SV = Static_Variables;

// Fixture that runs the shipped menu scene in a test world with input, UI events and physics
// registered as systems. Physics is needed for the car to rest on its stand. The game keeps state
// in statics that outlive a test, so they are cleared on both sides of each one.
class MenuSceneTest : public ::testing::Test {
 protected:
  MenuSceneTest() {
    world.engine.setAssets(std::make_shared<engine::Assets>(BARRICADE_ASSETS_DIR));
    // Scenes are loaded by these names: open() asks for "Menu", and the loading cover later asks
    // for "Level", so both must be listed.
    world.engine.setBuildList(
        {{"Splash", "scenes/splash.json"}, {"Menu", "scenes/menu.json"}, {"Level", "scenes/level.json"}});
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
    world.engine.addSystem(&physics);
  }
  void SetUp() override { resetStatics(); }
  void TearDown() override { resetStatics(); }
  // Drops the paint instance of the last car shown and puts the selections back to zero, so a test
  // that leaves car 4 selected cannot change which car the next test opens with.
  static void resetStatics() {
    CarColor::Instance.reset();
    SV::ResetValue();
    SV::carIndex = 0;
    SV::selectedColorIndex = 0;
    SV::Level_Selected = 0;
    SV::Is_Next = false;
  }

  // Throws rather than asserts because gtest's fatal assertions only work in functions returning
  // void. The frame is run before the instance is read, so callers get a menu that has been
  // through its first frame.
  Main_Menu* open() {
    if (!world.engine.loadSceneNow("Menu")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    return Main_Menu::Instance();
  }
  // Panels are mostly hidden, so the lookup has to include inactive objects. A bare name works as
  // well as a full path.
  GameObject* obj(const std::string& path) { return world.engine.findIncludingInactive(path); }
  // Reads the object's own flag and ignores its parents, so a lock mark can be checked while the
  // Upgrade panel around it is closed. The path must exist, since the result is dereferenced.
  bool shown(const std::string& path) { return obj(path)->activeSelf(); }
  void back() { testing_support::pressBackKey(world); }
  std::string panels() { return testing_support::shownMenuPanels(world.engine); }

  testing_support::TestWorld world;
  engine::InputSystem input;
  engine::EventSystem events;
  engine::PhysicsWorld physics;
};

// Registered fields of a component that are still empty references.
std::string emptyFields(const engine::Component& c, std::initializer_list<const char*> optional = {}) {
  // Collects the name of each null or empty-array field, followed by a space, so two unbound
  // fields a and b give "a b " and a fully bound component gives "". Names in the optional list
  // are left out.
  std::string out;
  const nlohmann::json fields = engine::ContentLoader::dumpFields(c);
  for (const auto& [name, value] : fields.items()) {
    bool skip = false;
    for (const char* o : optional) skip = skip || name == o;
    if (!skip && (value.is_null() || (value.is_array() && value.empty()))) out += name + " ";
  }
  return out;
}

TEST_F(MenuSceneTest, EveryControllerFieldIsBoundAndEveryDispatchButtonCallsTheMenuWithItsOwnObject) {
  Main_Menu* menu = open();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(panels(), "Menu");
  EXPECT_EQ(emptyFields(*menu), "");
  ASSERT_EQ(menu->Car_Array.size(), 5u);
  ASSERT_TRUE(menu->currentCar);
  EXPECT_EQ(menu->currentCar->transform().parent(), &menu->carParent->transform());
  ASSERT_NE(CameraSwipe::Instance(), nullptr);
  EXPECT_EQ(CameraSwipe::Instance()->target.get(), menu->currentCar.get());
  EXPECT_EQ(emptyFields(*CameraSwipe::Instance()), "");
  for (const char* type : {"CarCuztomizationManager", "DailyRewardManager", "ScrollController",
                           "Loading_Controller", "reviewManager"}) {
    // Counting as well as checking matters: with no such component in the scene, the field check
    // inside the loop would never run and the test would pass unnoticed.
    int count = 0;
    world.engine.forEachObject([&](GameObject* g) {
      if (engine::Component* c = engine::findComponent(*g, type)) {
        ++count;
        // The date-time field is the one reference allowed to stay empty; the exemption makes no
        // difference to types without a field of that name.
        EXPECT_EQ(emptyFields(*c, {"g_DailyRewardDateTime"}), "") << type;
      }
    });
    EXPECT_EQ(count, 1) << type;
  }
  int levelButtons = 0, advertButtons = 0;
  world.engine.forEachObject([&](GameObject* g) {
    if (engine::Component* c = engine::findComponent(*g, "ButtonManager")) {
      ++levelButtons;
      EXPECT_EQ(emptyFields(*c), "") << g->path();
    }
    if (engine::Component* c = engine::findComponent(*g, "FreeAdSetting")) {
      ++advertButtons;
      EXPECT_EQ(emptyFields(*c), "") << g->path();
    }
  });
  // Far fewer buttons than levels, because the pager relabels a fixed set of pages as it moves.
  EXPECT_EQ(levelButtons, 44);
  EXPECT_EQ(advertButtons, 4);

  // Each dispatch button, by path where the name is shared between panels.
  for (const char* path :
       {"Menu/play", "Menu/upgrade", "Menu/shop", "Menu/dailyReward", "Menu/sound", "Menu/privacyPolicy",
        "Menu/moreGames", "Menu/rateUs", "Menu/nextCar", "Menu/previousCar", "Level_Selection/clear/back",
        "Upgrade/back", "Shop/window/back", "Daily_Reward/back", "popupPanel/window/yes",
        "popupPanel/window/back", "Quit_Panel/window/yes", "Quit_Panel/window/back"}) {
    GameObject* g = obj(std::string("Canvas/") + path);
    ASSERT_NE(g, nullptr) << path;
    auto* button = g->GetComponent<engine::Button>();
    ASSERT_NE(button, nullptr) << path;
    // Exactly one binding, so one tap dispatches once.
    ASSERT_EQ(button->onClick.bindings().size(), 1u) << path;
    const auto& binding = button->onClick.bindings()[0];
    EXPECT_EQ(binding.target.get(), menu) << path;
    EXPECT_EQ(binding.method->name, "MenuDesign") << path;
    // Yields null if the bound argument is of another kind than an object reference, which the
    // next assertion reports.
    const auto* argument = std::get_if<engine::Ref<GameObject>>(&binding.argument);
    ASSERT_NE(argument, nullptr) << path;
    // MenuDesign is handed the tapped button itself; the tests below imitate a tap by passing the
    // same object.
    EXPECT_EQ(argument->get(), g) << path;
  }
  // The home screen's buttons are on top where they are drawn: a finger at their centre reaches them.
  for (const char* name : {"play", "upgrade", "shop", "dailyReward", "sound", "privacyPolicy", "moreGames",
                           "rateUs", "nextCar", "previousCar"})
    EXPECT_TRUE(engine::UI::reachedAtItsCentre(world.engine.find(name))) << name;
}

TEST_F(MenuSceneTest, TheBackKeyWalksEveryPanelBackTowardTheQuitQuestion) {
  Main_Menu* menu = open();
  menu->MenuDesign(obj("play"));
  EXPECT_EQ(panels(), "Level_Selection");
  back();
  EXPECT_EQ(panels(), "Menu");
  menu->MenuDesign(obj("upgrade"));
  EXPECT_EQ(panels(), "Upgrade");
  back();
  EXPECT_EQ(panels(), "Menu");
  menu->MenuDesign(obj("shop"));
  // The shop opens over the home screen, which stays active, so two names are listed; level
  // selection and upgrade replace it and list one.
  EXPECT_EQ(panels(), "Menu Shop");
  back();
  EXPECT_EQ(panels(), "Menu");
  back();
  EXPECT_EQ(panels(), "Menu Quit_Panel");
  // The key closes the quit question too, so a second press returns to the home screen instead of
  // quitting.
  back();
  EXPECT_EQ(panels(), "Menu");
}

TEST_F(MenuSceneTest, TheCarOnShowRestsOnItsStandFromTheFirstFrame) {
  Main_Menu* menu = open();
  GameObject* car = menu->currentCar.get();
  ASSERT_NE(car, nullptr);
  // The intended spot is computed from the parent and the configured offset, not read from the
  // car, which may already have moved during the frame open() ran.
  const engine::Vector3 placed = menu->carParent->transform().position() + menu->_carposition;
  world.run(0.5);
  const engine::Vector3 settled = car->transform().position();
  world.run(3.0);
  const engine::Vector3 later = car->transform().position();
  // On its wheels where it was put: neither dropped onto the stand nor sunk through it, and still.
  EXPECT_LT((settled - placed).magnitude(), 0.05f);
  // Ten times tighter than the limit above: half a second may include a small settling, but the
  // three seconds after it must show practically no drift.
  EXPECT_LT((later - settled).magnitude(), 0.005f);
}

TEST_F(MenuSceneTest, EveryCarOwnsTheColourItComesIn) {
  Main_Menu* menu = open();
  auto* paintShop = CarCuztomizationManager::Instance();
  ASSERT_NE(paintShop, nullptr);
  for (int car = 0; car < static_cast<int>(menu->Car_Array.size()); ++car) {
    SCOPED_TRACE("car " + std::to_string(car));
    // The index must be set before the clone, which builds the selected car; the frame after it
    // lets the new car's paint component start before it is read.
    SV::carIndex = car;
    menu->ClonePlayerCar();
    world.frames(1);
    CarColor* paint = CarColor::Instance.get();
    ASSERT_NE(paint, nullptr);
    const int worn = paint->defaultColorIndex;
    EXPECT_EQ(paint->actualColorIndex, worn);
    const std::string colour = "Canvas/Upgrade/color" + std::to_string(worn);
    EXPECT_FALSE(shown(colour + "/lock"));
    EXPECT_EQ(obj(colour + "/price")->GetComponent<engine::Text>()->text, "purchased");
    // Choosing it again is a choice, not a try-on: no buy button, and it is stored as worn.
    paintShop->SelectColor(worn);
    EXPECT_FALSE(shown("Canvas/Upgrade/buyColor"));
    // The default of -1 is no valid colour, so a missing entry cannot pass for colour 0.
    EXPECT_EQ(world.store.GetInt("car_" + std::to_string(car) + "_color_index_", -1), worn);
  }
}

TEST_F(MenuSceneTest, TheLoadingCoverLoadsTheLevelScene) {
  Main_Menu* menu = open();
  menu->MenuDesign(obj("play"));
  // Choosing a level only raises the cover; the scene changes later, within the five simulated
  // seconds run below.
  menu->CurrentLevel(1);
  EXPECT_EQ(panels(), "Loading");
  world.run(5.0);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name, "Level");
}

}  // namespace
