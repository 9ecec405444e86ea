/*
 * Builds a complete menu from JSON text and lets tests drive the real menu controllers through it.
 * A test derives from MenuWorld, calls SetUpScenes once to write the cars and start the services,
 * then open, and after that acts through press, click, back and earnReward. Results are read back
 * through panels, text, the adapter's calls and the analytics events. The order matters, because
 * open needs the scenes that SetUpScenes adds, and the advert helpers need the AdManager that the
 * splash scene creates. Nearly everything is looked up by object name, so the names in the scene
 * text are part of what the tests rely on.
 */
#pragma once
// A menu scene for tests: every panel, label and button the menu's controllers switch, five small cars with
// prices and palettes, the services scene before it (three fake ad networks and analytics), and helpers to
// press buttons, walk back and earn rewards. Build list: Splash 0, Menu 1, Level 2.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/fake_adapter.h"
#include "analytics/firebase_setup.h"
#include "cameras/camera_swipe.h"
#include "diagnostics/simple_logger_reset.h"
#include "diagnostics/thread_save_executor.h"
#include "menus/car_cuztomization_manager.h"
#include "menus/daily_reward_manager.h"
#include "menus/main_menu.h"
#include "platform/input/input.h"
#include "platform/sdk/sdk_clock.h"
#include "state/static_variables.h"
#include "support/test_world.h"
#include "vehicle/car_color.h"

namespace testing_support {

// The back key: it goes down in the first frame and up in the second, so the next press is a new one.
inline void pressBackKey(TestWorld& world) {
  engine::Input::state().pressKey("escape");
  world.frames(2);
}

// Which of the menu's panels are shown, in a fixed order, for one-line comparisons.
inline std::string shownMenuPanels(engine::Engine& engine) {
  // The names come out in the order of this list, not in the order of opening: with the menu and
  // the shop on, the result is Menu Shop, and with no panel on it is empty. A panel that the scene
  // lacks is skipped without an error.
  std::string out;
  for (const char* p :
       {"Menu", "Level_Selection", "Upgrade", "Daily_Reward", "Shop", "popupPanel", "Quit_Panel", "Loading"})
    if (engine::GameObject* g = engine.findIncludingInactive(p); g && g->activeSelf())
      out += std::string(out.empty() ? "" : " ") + p;
  return out;
}

// Car prices and advert counts of the test garage, by car index.
inline constexpr int kMenuCarPrice[5] = {0, 500, 1500, 3000, 6000};
// writeCars puts these figures into the prefabs, so a test that compares with the arrays uses the
// same numbers as the cars.
inline constexpr int kMenuCarAdverts[5] = {0, 2, 3, 4, 5};
// Every test car's colour prices: two free colours, then 100, 200 ... 800.
inline constexpr int kMenuColourPrice[10] = {0, 0, 100, 200, 300, 400, 500, 600, 700, 800};

// The constructor loads no scene; a test must call SetUpScenes before it uses a helper that looks
// up an object or the advert manager.
class MenuWorld : public ::testing::Test {
 protected:
  using Format = FakeAdAdapter::Format;

  MenuWorld() {
    world.engine.addSystem(&sdkClock);
    world.engine.addSystem(&input);
  }
  // Resetting at both ends guards this test against leftovers of earlier ones, and later tests
  // against what this one leaves.
  void SetUp() override { resetStatics(); }
  void TearDown() override { resetStatics(); }
  // Covers state that outlives a world: service instances, queued tasks, and the chosen car,
  // colour and level. Values kept in the store, such as coins and car locks, are not cleared here.
  static void resetStatics() {
    AdManager::_instance.reset();
    FirebaseSetup::_instance.reset();
    ThreadSaveExecutor::clearTasks();
    ThreadSaveExecutor::Instance.reset();
    CarColor::Instance.reset();
    Static_Variables::ResetValue();
    Static_Variables::Level_Selected = 0;
    Static_Variables::carIndex = 0;
    Static_Variables::selectedColorIndex = 0;
    Static_Variables::Is_Next = false;
  }

  // Writes the scenes and starts the services; `extraMenuObjects` (a JSON list body, without brackets) is
  // added to the menu scene's root objects. The menu itself is opened by `open`.
  void SetUpScenes(const std::string& extraMenuObjects = "") {
    // The menu scene refers to the cars by prefab path, t/car0 to t/car4, so these must be written
    // before open loads it.
    writeCars();
    world.addScene("Splash", kServices);
    world.addScene("Menu", menuScene(extraMenuObjects));
    world.addScene("Level", R"([{"name": "LevelRoot"}])");
    if (!world.engine.loadSceneNow("Splash")) throw std::runtime_error(world.engine.lastLoadError());
    // The call list is connected before Initialize, so calls made during start-up are recorded
    // too, until open clears them.
    adapter()->calls = &calls;
    AdManager::Instance()->Initialize();
    // The flag is set directly instead of waiting for a start-up to report back.
    FirebaseSetup::Instance()->firebaseInitialized = true;
  }
  // Opens (or reopens) the menu scene and runs its first frame; the analytics and advert calls of the
  // opening are cleared.
  Main_Menu* open() {
    // The ASSERT macros of gtest need a function that returns void, so a failed load throws here;
    // gtest reports the exception as a failure of the test.
    if (!world.engine.loadSceneNow("Menu")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    calls.clear();
    world.analytics.clear();
    return menu();
  }

  // The instance is fetched on each call because open replaces the scene, and a pointer kept from
  // before would belong to the old menu.
  Main_Menu* menu() { return Main_Menu::Instance(); }
  CarCuztomizationManager* paint() { return CarCuztomizationManager::Instance(); }
  DailyRewardManager* daily() { return DailyRewardManager::Instance(); }
  // Three adapters sit on this object and GetComponent returns the first, AdMob. The call list,
  // the readiness flag and the rewards of this fixture therefore concern that network alone.
  FakeAdAdapter* adapter() { return AdManager::Instance()->gameObject()->GetComponent<FakeAdAdapter>(); }
  // Includes inactive objects because most panels start hidden. The helpers shown, text and
  // pressable use the result directly, so the name must exist and, for the last two, carry a Text
  // or a Button.
  engine::GameObject* obj(const std::string& name) { return world.engine.findIncludingInactive(name); }
  bool shown(const std::string& name) { return obj(name)->activeSelf(); }
  std::string text(const std::string& name) { return obj(name)->GetComponent<engine::Text>()->text; }
  bool pressable(const std::string& name) { return obj(name)->GetComponent<engine::Button>()->interactable; }
  // A dispatch button of the menu, by its object name.
  void press(const std::string& name) { menu()->MenuDesign(obj(name)); }
  // Runs a button's own bindings, as a click on it would.
  void click(const std::string& name) {
    // This goes straight to the button's event without looking at interactable or at whether its
    // panel is open; use pressable and shown to check those. Buttons without bindings, such as
    // play, are reached through press instead.
    auto* b = obj(name)->GetComponent<engine::Button>();
    ASSERT_NE(b, nullptr) << name;
    b->onClick.Invoke();
  }
  void back() { pressBackKey(world); }
  std::string panels() { return shownMenuPanels(world.engine); }
  std::vector<std::string> eventNames() {
    // Names are listed in recorded order, with repeats, and cover only what came after the last
    // open, which clears the log.
    std::vector<std::string> out;
    for (const auto& e : world.analytics.events()) out.push_back(e.name);
    return out;
  }
  engine::sdk::StoredEvent event(const std::string& name) {
    // The first event with this name wins, even if it was sent several times.
    for (const auto& e : world.analytics.events())
      if (e.name == name) return e;
    // Marks the test as failed but lets it go on with an empty event, so the checks that follow
    // may fail as well.
    ADD_FAILURE() << "no event " << name;
    return {};
  }
  // A rewarded advert becomes ready on the first network.
  void rewardedReady(bool ready = true) { adapter()->ready[Format::Rewarded] = ready; }
  // The rewarded advert the menu asked for is watched to the end; its reward comes a frame later.
  void earnReward() {
    adapter()->reward("coins", 1);
    world.frames(1);
  }
  // Stored lock value of car `car` (absent: 1).
  int carLockValue(int car) {
    // The lock's key is built from carIndex, so the index is switched for the read and then put
    // back: carLockValue(3) reads CarLocked3 while the menu keeps its own car.
    const int shown = Static_Variables::carIndex;
    Static_Variables::carIndex = car;
    const int v = Static_Variables::CarLocked.get();
    Static_Variables::carIndex = shown;
    return v;
  }

  // Declared before the world, so it is constructed earlier and destroyed later than everything
  // that the world holds.
  SimpleLoggerReset loggerReset;
  TestWorld world;
  engine::sdk::SdkClock sdkClock;
  engine::InputSystem input;
  std::vector<std::string> calls;

 private:
  // AdMob has to stay the first adapter in the list, since adapter() picks it by position.
  static constexpr const char* kServices = R"([
  {"name": "Advertising", "components": [{"type": "FakeAdAdapter", "fields": {"name": "AdMob"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "UnityAds"}},
                                         {"type": "FakeAdAdapter", "fields": {"name": "Applovin"}},
                                         {"type": "AdManager"}]},
  {"name": "Firebase", "components": [{"type": "FirebaseSetup"}]}])";

  void writeCars() {
    std::string prices;
    // Joins the prices into the body of a JSON list, 0, 0, 100 and so on up to 800, which all five
    // cars share.
    for (int p : kMenuColourPrice) prices += std::string(prices.empty() ? "" : ", ") + std::to_string(p);
    for (int i = 0; i < 5; ++i) {
      const std::string n = std::to_string(i);
      // Each car gets a material file of its own, t_body0 to t_body4, so that a colour put on one
      // body is not shared with the others.
      world.dir.write("materials/t_body" + n + ".json", R"({"shader": "standard"})");
      // Colour c of car i is [c*25, 250-c*25, i*50, 255], so colour 3 of car 2 is [75, 175, 100,
      // 255]. No two pairs give the same values, so a test can tell from a painted colour which
      // car and which entry it came from. With c up to 9 and i up to 4, each channel stays within
      // 0 to 255.
      std::string palette;
      for (int c = 0; c < 10; ++c)
        palette += std::string(palette.empty() ? "" : ", ") + "[" + std::to_string(c * 25) + ", " +
                   std::to_string(250 - c * 25) + ", " + std::to_string(i * 50) + ", 255]";
      // The raw strings are cut inside JSON quotes: t_body, the number and the closing quote at
      // the start of the next piece make one value. Keep both halves of such a quote when editing.
      // The default colour index of 1 is one of the two free colours.
      world.addPrefab("t/car" + n, R"({"name": "car)" + n + R"(", "components": [
        {"type": "Classic_Car", "fields": {"CarPrice": )" +
                                       std::to_string(kMenuCarPrice[i]) + R"(, "CarRewardedPrice": )" +
                                       std::to_string(kMenuCarAdverts[i]) + R"(}},
        {"type": "CarColor", "fields": {"defaultColorIndex": 1, "carBody": "t_body)" +
                                       n + R"(", "ColorPalet": [)" + palette + R"(], "colorPrice": [)" +
                                       prices + R"(]}}]})");
    }
  }

  // Builds the repeated parts first, then splices them into one scene text. The extra objects go
  // at the end of the root list, and the comma before them is added only when there are some, so
  // callers pass neither a leading nor a trailing comma.
  static std::string menuScene(const std::string& extra) {
    std::string colours, locks, priceLabels, dayButtons;
    for (int c = 0; c < 10; ++c) {
      const std::string n = std::to_string(c);
      // Each colour button passes its own number to SelectColor. Every entry starts with a comma,
      // since the buttons follow colorAd in the list of children, whereas the lists of locks and
      // prices put commas only between entries.
      colours += R"(, {"name": "color)" + n + R"(", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "paintShop"}, "method": "SelectColor", "argument": )" +
                 n + R"(}]}}], "children": [
          {"name": "lock)" +
                 n + R"(", "id": "lock)" + n + R"("},
          {"name": "price)" +
                 n + R"(", "components": [{"type": "Text", "id": "price)" + n + R"("}]}]})";
      // The references are added in colour order, so entry c of colorLocks and of colorPriceTexts
      // belongs to button c.
      locks += std::string(c ? ", " : "") + R"({"ref": "lock)" + n + R"("})";
      priceLabels += std::string(c ? ", " : "") + R"({"ref": "price)" + n + R"("})";
    }
    // The days count from 1, so the objects are day1 to day5. Their buttons have no bindings, so
    // click on one of them runs nothing.
    for (int d = 1; d <= 5; ++d)
      dayButtons += std::string(d > 1 ? ", " : "") + R"({"name": "day)" + std::to_string(d) +
                    R"(", "components": [{"type": "Button"}]})";
    // Controllers refer to objects by id, often to ones declared further down, while the fixture's
    // helpers search by name; some objects have both, and they can differ, as with Menu and its id
    // home. Renaming one means changing its references or the tests that use it. Of the panels
    // that shownMenuPanels lists, only Menu starts active. The lock panel and the colour buy
    // button start hidden too, so a test that finds them shown knows that a controller switched
    // them on.
    return R"([
  {"name": "MenuController", "id": "menuObject", "components": [
    {"type": "AudioSource", "fields": {"playOnAwake": false}},
    {"type": "Main_Menu", "id": "mainMenu", "fields": {
      "Sound_Btn": {"ref": "soundImage"}, "soundText": {"ref": "soundCaption"}, "Sound_Spr": ["sound_on", "sound_off"],
      "Menu": {"ref": "home"}, "Quit_Panel": {"ref": "quit"}, "popupPanel": {"ref": "popup"},
      "titleText": {"ref": "popupTitle"}, "descriptionText": {"ref": "popupBody"},
      "Level_Selection": {"ref": "levels"}, "Loading": {"ref": "loading"}, "Daily_Reward": {"ref": "daily"},
      "Shop": {"ref": "shopPanel"}, "Upgrade": {"ref": "garage"}, "click": "click",
      "str_MoreGames": "https://example.org/games", "str_RateUs": "https://example.org/rate",
      "TxtCoinsMainMenu": {"ref": "coins"}, "carParent": {"ref": "stand"},
      "Car_Array": ["t/car0", "t/car1", "t/car2", "t/car3", "t/car4"],
      "Play": {"ref": "playButton"}, "playText": {"ref": "playCaption"}, "playIcon": {"ref": "playIcon"},
      "Locked": {"ref": "lockPanel"}, "BtnUpgrade": {"ref": "upgradeButton"},
      "TxtCarBuyPrice": {"ref": "buyPrice"}, "TxtCarBuyRewardedNumber": {"ref": "watchCount"},
      "ImgDay5Car": {"ref": "day5Car"}, "ImgDay5Coins": {"ref": "day5Coins"},
      "RewardedAdDailyReward2XBtn": {"ref": "claimDouble"}}}]},
  {"name": "PaintShop", "components": [{"type": "CarCuztomizationManager", "id": "paintShop", "fields": {
      "colorPriceTexts": [)" +
           priceLabels + R"(], "colorLocks": [)" + locks + R"(], "buyButton": {"ref": "buyColor"}}}]},
  {"name": "DailyReward", "components": [{"type": "DailyRewardManager", "id": "dailyManager", "fields": {
      "m_DailyRewardDialog": {"ref": "daily"}, "m_ClaimBtns": {"ref": "claimButtons"}}}]},
  {"name": "Stand", "id": "stand", "position": [0, 0, 0]},
  {"name": "GarageCamera", "components": [{"type": "CameraSwipe"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "coins", "components": [{"type": "Text", "id": "coins", "fields": {"text": "-"}}]},
    {"name": "Menu", "id": "home", "children": [
      {"name": "play", "id": "playButton", "components": [{"type": "Button"}], "children": [
        {"name": "playCaption", "id": "playCaption", "components": [{"type": "Text"}]},
        {"name": "playIcon", "id": "playIcon", "components": [{"type": "Image"}]}]},
      {"name": "sound", "children": [
        {"name": "soundImage", "components": [{"type": "Image", "id": "soundImage"}]},
        {"name": "soundCaption", "components": [{"type": "Text", "id": "soundCaption", "fields": {"text": "SOUND ?"}}]}]},
      {"name": "upgrade", "id": "upgradeButton"}, {"name": "shop"}, {"name": "dailyReward"},
      {"name": "privacyPolicy"}, {"name": "moreGames"}, {"name": "rateUs"},
      {"name": "nextCar"}, {"name": "previousCar"},
      {"name": "lockPanel", "id": "lockPanel", "active": false, "children": [
        {"name": "buyPrice", "components": [{"type": "Text", "id": "buyPrice"}]},
        {"name": "watchCount", "components": [{"type": "Text", "id": "watchCount"}]},
        {"name": "buyCoins", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "mainMenu"}, "method": "BuyCarWithCoins"}]}}]},
        {"name": "buyAd", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "mainMenu"}, "method": "BuyWithRewarded", "argument": "CarBuy"}]}}]}]}]},
    {"name": "Level_Selection", "id": "levels", "active": false},
    {"name": "Upgrade", "id": "garage", "active": false, "children": [
      {"name": "buyColor", "id": "buyColor", "active": false, "components": [{"type": "Button", "fields": {
        "onClick": [{"target": {"ref": "paintShop"}, "method": "OnBuyClick"}]}}]},
      {"name": "colorAd", "components": [{"type": "Button", "fields": {"onClick": [
        {"target": {"ref": "mainMenu"}, "method": "BuyWithRewarded", "argument": "ColorBuy"}]}}]})" +
           colours + R"(]},
    {"name": "Daily_Reward", "id": "daily", "active": false, "children": [
      {"name": "days", "children": [)" +
           dayButtons + R"(]},
      {"name": "claimButtons", "id": "claimButtons", "components": [{"type": "Button"}], "children": [
        {"name": "claim", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "dailyManager"}, "method": "OnBtnGetYourDailyRewardClick", "argument": false}]}}]},
        {"name": "claimDouble", "id": "claimDouble", "components": [{"type": "Button", "fields": {"onClick": [
          {"target": {"ref": "mainMenu"}, "method": "BuyWithRewarded", "argument": "DailyRewardClaimDouble"}]}}]}]},
      {"name": "day5Car", "id": "day5Car", "components": [{"type": "Text"}]},
      {"name": "day5Coins", "id": "day5Coins"}]},
    {"name": "Shop", "id": "shopPanel", "active": false, "children": [
      {"name": "freeCoins", "components": [{"type": "Button", "id": "freeButton", "fields": {"onClick": [
          {"target": {"ref": "mainMenu"}, "method": "BuyWithRewarded", "argument": "EarnCoinShop"}]}},
        {"type": "Image", "id": "freeImage"},
        {"type": "FreeAdSetting", "fields": {"currentType": "EarnCoinShop", "button": {"ref": "freeButton"},
          "text": {"ref": "freeCaption"}, "image": {"ref": "freeImage"}, "adText": {"ref": "freeAdMark"}}}], "children": [
        {"name": "freeCaption", "components": [{"type": "Text", "id": "freeCaption"}]},
        {"name": "freeAdMark", "components": [{"type": "Text", "id": "freeAdMark"}]}]}]},
    {"name": "popupPanel", "id": "popup", "active": false, "children": [
      {"name": "popupTitle", "id": "popupTitle", "components": [{"type": "Text"}]},
      {"name": "popupBody", "id": "popupBody", "components": [{"type": "Text"}]},
      {"name": "yes"}]},
    {"name": "Quit_Panel", "id": "quit", "active": false},
    {"name": "Loading", "id": "loading", "active": false}]})" +
           (extra.empty() ? "" : ", " + extra) + "]";
  }
};

}  // namespace testing_support
