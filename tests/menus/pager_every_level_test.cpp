// The menu's real level pager: where it opens, how it moves under a finger, and every level of the game
// started from it with every level unlocked: the player opens the level selection, brings the page holding
// the level into the window and taps its button.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "level/game_design.h"
#include "menus/scroll_controller.h"
#include "platform/content/content.h"
#include "platform/core/context.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui.h"
#include "state/extension_methods.h"
#include "state/loading_controller.h"
#include "state/static_variables.h"
#include "support/phone_shapes.h"
#include "support/test_world.h"
#include "vehicle/car_color.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using SV = Static_Variables;

constexpr int kLevels = 560;

std::string twoDigits(int n) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", n);
  return digits;
}

class PagerEveryLevelTest : public ::testing::Test {
 protected:
  PagerEveryLevelTest() {
    world.engine.setAssets(std::make_shared<engine::Assets>(BARRICADE_ASSETS_DIR));
    world.engine.setBuildList(
        {{"Splash", "scenes/splash.json"}, {"Menu", "scenes/menu.json"}, {"Level", "scenes/level.json"}});
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
    world.engine.addSystem(&physics);
  }
  void SetUp() override {
    resetStatics();
    SV::level = kLevels;
    SV::levelno = 1;
  }
  void TearDown() override { resetStatics(); }
  static void resetStatics() {
    CarColor::Instance.reset();
    SV::ResetValue();
    SV::carIndex = 0;
    SV::selectedColorIndex = 0;
    SV::Level_Selected = 0;
    SV::Is_Next = false;
    // What the loading cover leaves behind.
    ExtensionMethods::progress = 0;
    ExtensionMethods::asyncOp.reset();
  }

  // Loads the menu scene and runs its first frame; its objects are looked up once per load.
  void openMenu() {
    if (!world.engine.loadSceneNow("Menu")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    auto find = [&](const std::string& path) {
      GameObject* g = world.engine.findIncludingInactive(path);
      if (!g) throw std::runtime_error("the menu scene has no " + path);
      return g;
    };
    home = find("Canvas/Menu");
    play = find("Canvas/Menu/play");
    levels = find("Canvas/Level_Selection");
    loading = find("Canvas/Loading");
    window = find("Canvas/Level_Selection/clear/body/viewport");
    strip = find("Canvas/Level_Selection/clear/body/viewport/content")->GetComponent<ScrollController>();
    if (!strip) throw std::runtime_error("the level pager has no ScrollController");
  }
  // The panels shown, of the three a level start passes through.
  std::string panels() {
    std::string out;
    for (GameObject* g : {home, levels, loading})
      if (g->activeSelf()) out += std::string(out.empty() ? "" : " ") + g->name();
    return out;
  }
  std::string activeScene() { return engine::SceneManager::GetActiveScene().name; }

  // Distance along the strip from its start (later levels ahead), across page relabels.
  float travel() {
    const float x = strip->GetComponent<engine::RectTransform>()->anchoredPosition.x;
    return static_cast<float>(strip->_index) * strip->_width + (strip->_isReverse ? -x : x);
  }
  // The travel of the strip resting at its far end.
  float farTravel() {
    const float contentWidth = strip->GetComponent<engine::RectTransform>()->rect().width;
    const float windowWidth = window->GetComponent<engine::RectTransform>()->rect().width;
    return static_cast<float>(strip->_maxIndex) * strip->_width + strip->_extraArea + contentWidth -
           windowWidth;
  }
  // Where the strip shows the page holding level n: at a page start with the page before it at the left of
  // the window, or at one end of the strip.
  float travelShowing(int n) {
    const float page = static_cast<float>((n - 1) / strip->_indexManager.front()->getButtonCount());
    return std::clamp((page - 1) * strip->_width, 0.0f, farTravel());
  }
  bool atRest() {
    return !strip->_isSpringBackZero && !strip->_isSpringBackMax && std::fabs(strip->_deltaValue) < 1;
  }
  void settle() {
    for (int frame = 0; frame < 300 && !atRest(); ++frame) world.frames(1);
  }

  // One frame per finger event, as a hand on the screen.
  void down(Vector2 p) {
    at = p;
    engine::Input::state().fingerDown(0, p);
    world.frames(1);
  }
  void moveTo(Vector2 p) {
    at = p;
    engine::Input::state().fingerMove(0, p);
    world.frames(1);
  }
  void up() {
    engine::Input::state().fingerUp(0, at);
    world.frames(1);
  }
  void tap(GameObject* g) {
    down(engine::UI::centreOf(g));
    up();
  }

  // The one shown pager button named level<n>, when it is wholly inside the window (the tap then shows
  // whether a finger reaches it). nullptr otherwise; a second shown button of that name fails.
  GameObject* tappableButton(int n) {
    const std::string name = "level" + std::to_string(n);
    GameObject* found = nullptr;
    for (const auto& page : strip->_indexManager)
      for (const auto& b : page->_buttons)
        if (b->gameObject()->activeInHierarchy() && b->gameObject()->name() == name) {
          EXPECT_EQ(found, nullptr) << "two shown buttons are named " << name;
          found = b->gameObject();
        }
    if (!found) return nullptr;
    const engine::RectFrame w = engine::RectTransform::frameOf(window);
    const engine::RectFrame f = engine::RectTransform::frameOf(found);
    const Vector2 lo = w.toLocal(f.toScreen({f.local.x, f.local.y}));
    const Vector2 hi = w.toLocal(f.toScreen({f.local.x + f.local.width, f.local.y + f.local.height}));
    const bool inside =
        std::min(lo.x, hi.x) >= w.local.x && std::max(lo.x, hi.x) <= w.local.x + w.local.width;
    return inside ? found : nullptr;
  }

  // The strip put at a distance along it by setting its position, the content's anchored x that a drag
  // moves; its next frame relabels the pages.
  void placeStrip(float at) {
    settle();
    const float along = at - static_cast<float>(strip->_index) * strip->_width;
    strip->GetComponent<engine::RectTransform>()->anchoredPosition = {strip->_isReverse ? -along : along, 0};
    world.frames(1);
  }
  // The strip put on the page holding level n; level n's button, once it can be tapped. (A slow swipe moves
  // the strip under two pages and the strip opens at its end, so reaching every level by swipes would take
  // thousands of them.)
  GameObject* placeStripAt(int n) {
    placeStrip(travelShowing(n));
    return tappableButton(n);
  }

  // The screen point at a fraction of the window's width, half way up it.
  Vector2 inWindow(float across) {
    const engine::RectFrame w = engine::RectTransform::frameOf(window);
    return w.toScreen({w.local.x + across * w.local.width, w.local.y + w.local.height / 2});
  }
  // A drag from `from` that moves the strip `ahead` along it (negative: back toward level 1), in two
  // frames: the second moves `lastAhead` of it, the speed the strip keeps once the finger lets go.
  void swipe(Vector2 from, float ahead, float lastAhead) {
    const engine::RectFrame w = engine::RectTransform::frameOf(window);
    const float unitsPerPixel = w.toLocal({1, 0}).x - w.toLocal({0, 0}).x;
    // On a strip whose pages run left to right the finger moves against the travel.
    const float toScreen = (strip->_isReverse ? -1.0f : 1.0f) / unitsPerPixel;
    down(from);
    moveTo({from.x + (ahead - lastAhead) * toScreen, from.y});
    moveTo({from.x + ahead * toScreen, from.y});
    up();
  }

  // The player's way: swipes across the window, each let go of slowly and the strip left to come to rest
  // before the next, until level n's button can be tapped. nullptr when no swipe gets there.
  GameObject* swipeTo(int n) {
    const engine::RectFrame w = engine::RectTransform::frameOf(window);
    const float unitsPerPixel = w.toLocal({1, 0}).x - w.toLocal({0, 0}).x;
    const float reach = 0.9f * w.local.width;  // the longest swipe, in window units
    for (int count = 0; count < 60; ++count) {
      settle();
      if (GameObject* b = tappableButton(n)) return b;
      const float ahead = std::clamp(travelShowing(n) - travel(), -reach, reach);
      const float slowEnd = std::copysign(std::min(std::fabs(ahead), 2.0f * std::fabs(unitsPerPixel)), ahead);
      const Vector2 middle = inWindow(0.5f);
      const float dx = (strip->_isReverse ? -ahead : ahead) / unitsPerPixel;
      swipe({middle.x - dx / 2, middle.y}, ahead, slowEnd);
    }
    return nullptr;
  }

  // From the menu's front page: opens the level selection, brings level n into view (by swipes or by the
  // strip's position) and taps its button; the level starts behind the loading cover.
  void startLevel(int n, bool bySwipes) {
    ASSERT_EQ(panels(), "Menu");
    // Tapped, not clicked from code: the strip opens on the frame the finger comes up, which ends the hold
    // of the tap that closed it.
    tap(play);
    ASSERT_EQ(panels(), "Level_Selection");
    GameObject* button = bySwipes ? swipeTo(n) : placeStripAt(n);
    ASSERT_NE(button, nullptr) << "level " << n << " is not in the window; the strip is at " << travel();
    auto* manager = button->GetComponent<ButtonManager>();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->_number, n);
    ASSERT_EQ(manager->_stageNumber->text, twoDigits(n));
    ASSERT_TRUE(button->GetComponent<engine::Button>()->interactable);
    tap(button);
    ASSERT_EQ(panels(), "Loading");
    ASSERT_EQ(SV::levelno.get(), n);
    ASSERT_EQ(SV::Level_Selected, n);
  }

  // Screen rectangles, in pixels.
  static engine::Rect rectOf(const GameObject* g) {
    return g->GetComponent<engine::RectTransform>()->screenRect();
  }
  static bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
  }
  static bool inside(const engine::Rect& r, const engine::Rect& area) {
    const float slack = 0.01f;
    return r.x >= area.x - slack && r.y >= area.y - slack && r.x + r.width <= area.x + area.width + slack &&
           r.y + r.height <= area.y + area.height + slack;
  }
  GameObject* hint() { return world.engine.findIncludingInactive("Canvas/Level_Selection/clear/hint"); }
  std::string hintShown() {
    GameObject* h = hint();
    return h->activeInHierarchy() ? h->GetComponent<engine::Text>()->text : "(none)";
  }

  testing_support::TestWorld world;
  engine::InputSystem input;
  engine::EventSystem events;
  engine::PhysicsWorld physics;
  Vector2 at;
  GameObject* home = nullptr;
  GameObject* play = nullptr;
  GameObject* levels = nullptr;
  GameObject* loading = nullptr;
  GameObject* window = nullptr;
  ScrollController* strip = nullptr;
};

TEST_F(PagerEveryLevelTest, EveryLevelButtonStartsItsOwnLevel) {
  openMenu();
  ASSERT_EQ(loading->GetComponent<Loading_Controller>()->LevelToLoad, "Level");
  for (int n = 1; n <= kLevels; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    startLevel(n, false);
    if (HasFatalFailure()) return;
    // The cover comes down before it loads anything (its timers stop with it) and the front page shows
    // again: the menu as it opens, without loading it once more.
    loading->SetActive(false);
    home->SetActive(true);
  }
  EXPECT_EQ(SV::level.get(), kLevels);
}

// Where the level selection opens: the page before the one holding the unlocked level count at the left of
// the window, or, from 528 levels unlocked, the far end of the strip with the last 36 levels; the strip rests
// there.
TEST_F(PagerEveryLevelTest, TheLevelSelectionOpensWithTheUnlockedLevelInTheWindow) {
  struct Opening {
    int unlocked;
    int first, last;  // two levels wholly in the window
  };
  for (const Opening& c :
       {Opening{1, 1, 36}, Opening{45, 41, 76}, Opening{300, 297, 332}, Opening{523, 517, 552},
        Opening{527, 521, 556}, Opening{528, 525, 560}, Opening{531, 525, 560}, Opening{532, 525, 560},
        Opening{540, 525, 560}, Opening{545, 525, 560}, Opening{560, 525, 560}}) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " levels unlocked");
    SV::level = c.unlocked;
    openMenu();
    tap(play);
    ASSERT_EQ(panels(), "Level_Selection");
    settle();
    EXPECT_TRUE(atRest());
    EXPECT_NE(tappableButton(c.first), nullptr) << "the strip is at " << travel();
    EXPECT_NE(tappableButton(c.last), nullptr) << "the strip is at " << travel();
  }
}

// The strip under a finger: between its ends it stays where it is let go and a fling carries on for pages,
// slowing by 2 % a frame; only past its two ends does it spring back, to levels 1-40 at the start and to the
// last 36 levels at the far end.
TEST_F(PagerEveryLevelTest, TheStripMovesFreelyBetweenItsEndsAndSpringsBackOnlyPastThem) {
  SV::level = 300;
  openMenu();
  tap(play);
  ASSERT_EQ(panels(), "Level_Selection");
  settle();
  const float W = strip->_width;
  ASSERT_FLOAT_EQ(travel(), 74 * W);  // levels 297-300 at the left of the window
  // How far a strip let go at speed v coasts on its release frame and the given frames after it.
  auto coast = [](float v, int frames) {
    float sum = 0;
    for (int i = 0; i <= frames; ++i, v *= 0.98f) sum += v;
    return sum;
  };

  // A third of a page in the middle of the levels, let go slowly: it stays there.
  float from = travel();
  swipe(inWindow(0.5f), W / 3, 0.5f);
  world.frames(200);
  EXPECT_NEAR(travel(), from + W / 3 + coast(0.5f, 200), 0.5f);
  EXPECT_FALSE(strip->_isSpringBackZero || strip->_isSpringBackMax);

  // A fling carries on across page relabels, its speed falling by 2 % a frame, for more than a window and a
  // half.
  from = travel();
  swipe(inWindow(0.5f), 200, 60);
  float last = travel();
  EXPECT_NEAR(last, from + 260, 0.05f);  // the release frame already coasts by the last drag movement
  float step = 60 * 0.98f;
  for (int frame = 0; frame < 60; ++frame, step *= 0.98f) {
    world.frames(1);
    ASSERT_NEAR(travel() - last, step, 0.05f) << "frame " << frame;
    last = travel();
  }
  settle();
  EXPECT_GT(travel() - from, 14 * W);

  // Past the far end: back to the end, where the last page is whole at the right of the window.
  placeStrip((static_cast<float>(strip->_maxIndex) + 0.5f) * W);
  swipe(inWindow(0.5f), 2 * W, 0.5f);
  settle();
  EXPECT_EQ(strip->_index, strip->_maxIndex);
  EXPECT_FLOAT_EQ(travel(), static_cast<float>(strip->_maxIndex + 1) * W);
  for (int n : {541, 560}) EXPECT_NE(tappableButton(n), nullptr) << "level " << n;
  // A drag from next to the last level moves the strip back.
  from = travel();
  swipe(inWindow(0.9f), -W / 3, -0.5f);
  world.frames(100);
  EXPECT_NEAR(travel(), from - W / 3 - coast(0.5f, 100), 0.5f);

  // Past the start: back to exactly the start.
  placeStrip(W / 3);
  swipe(inWindow(0.5f), -W, -0.5f);
  settle();
  EXPECT_EQ(strip->_index, 0);
  EXPECT_FLOAT_EQ(travel(), 0);
  for (int n : {1, 36}) EXPECT_NE(tappableButton(n), nullptr) << "level " << n;
}

// The level buttons as a player reads them, over a few unlocked counts: every number whole with the lock mark
// beside it only on a locked level, one level marked as the next to play (the highest unlocked one) and in
// the window as the pager opens, and a swipe hint that says where more levels are. At the far end of the
// strip every page in the window shows levels and there is no hint.
TEST_F(PagerEveryLevelTest, LockMarksSitBesideTheNumbersAndTheNextLevelToPlayIsMarked) {
  struct Case {
    int unlocked;
    std::string hintAtOpening;
  };
  for (const Case& c : {Case{1, "SWIPE LEFT FOR MORE LEVELS"}, Case{45, "SWIPE FOR MORE LEVELS"},
                        Case{539, "(none)"}, Case{560, "(none)"}, Case{561, "(none)"}}) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " levels unlocked");
    SV::level = c.unlocked;
    openMenu();
    tap(play);
    ASSERT_EQ(panels(), "Level_Selection");
    settle();
    EXPECT_EQ(hintShown(), c.hintAtOpening);

    GameObject* marked = nullptr;
    int shown = 0;
    for (const auto& page : strip->_indexManager)
      for (const auto& b : page->_buttons) {
        if (!b->gameObject()->activeInHierarchy()) continue;
        ++shown;
        SCOPED_TRACE("level " + std::to_string(b->_number));
        ASSERT_TRUE(b->_lockMark && b->_nextMark);
        const bool locked = b->_number > c.unlocked;
        EXPECT_EQ(b->_lockMark->activeSelf(), locked);
        EXPECT_EQ(b->_nextMark->activeSelf(), b->_number == c.unlocked);
        if (b->_nextMark->activeSelf()) {
          EXPECT_EQ(marked, nullptr) << "two levels are marked";
          marked = b->gameObject();
        }
        // The number's box stays clear of the lock mark and of the next level's tag.
        const engine::Rect number = rectOf(b->_stageNumber->gameObject());
        EXPECT_FALSE(overlap(number, rectOf(b->_lockMark.get())));
        const engine::Transform* tag = b->_nextMark->transform().Find("tag");
        ASSERT_NE(tag, nullptr);
        EXPECT_FALSE(overlap(number, rectOf(tag->gameObject())));
      }
    EXPECT_GT(shown, 0);
    if (c.unlocked <= kLevels) {
      ASSERT_NE(marked, nullptr);
      EXPECT_EQ(tappableButton(c.unlocked), marked);
    } else {
      EXPECT_EQ(marked, nullptr) << "every level is won; none is next";
    }

    // The far end: each page object the window shows holds shown levels.
    placeStrip(farTravel());
    settle();
    const engine::Rect w = rectOf(window);
    for (const auto& page : strip->_indexManager) {
      const engine::Rect r = rectOf(page->gameObject());
      if (!overlap(r, w)) continue;
      bool levels = false;
      for (const auto& b : page->_buttons) levels = levels || b->gameObject()->activeInHierarchy();
      EXPECT_TRUE(levels) << page->gameObject()->name() << " shows no level in the window";
    }
    for (int n : {kLevels - 35, kLevels}) EXPECT_NE(tappableButton(n), nullptr) << "level " << n;
    EXPECT_EQ(hintShown(), "(none)");
    // One page back, the hint is back.
    placeStrip(farTravel() - strip->_width);
    EXPECT_EQ(hintShown(), "SWIPE FOR MORE LEVELS");
  }
}

// The pager at every shape from 4:3 to 21:9, with and without a notch's safe area, while a banner shows: its
// window, title, hint and back button inside the area clear of the safe edges and the banner and apart from
// one another, the next level to play in the window and pressable, and every level button and the back
// button at least 90 units either way.
TEST_F(PagerEveryLevelTest, ThePagerFitsEveryShapeClearOfTheBanner) {
  SV::level = 300;
  openMenu();
  tap(play);
  ASSERT_EQ(panels(), "Level_Selection");
  for (const testing_support::PhoneShape& shape : testing_support::phoneShapes()) {
    SCOPED_TRACE(shape.name());
    const int shorter = std::min(shape.width, shape.height);
    const float pixelsPerUnit = static_cast<float>(shorter) / 1080.0f;
    engine::Screen::setSize(shape.width, shape.height);
    engine::Screen::setSafeInsets(shape.side(), 0, shape.side(), shape.bottom());
    world.engine.context().screen.bannerBottom = 150 * pixelsPerUnit;  // the 320x50 banner's band
    world.frames(1);
    const engine::Rect clear = engine::Screen::clearArea();

    std::vector<GameObject*> parts = {window, hint(), world.engine.find("Canvas/Level_Selection/clear/title"),
                                      world.engine.find("Canvas/Level_Selection/clear/back")};
    for (size_t i = 0; i < parts.size(); ++i) {
      ASSERT_NE(parts[i], nullptr);
      EXPECT_TRUE(inside(rectOf(parts[i]), clear)) << parts[i]->name();
      for (size_t j = i + 1; j < parts.size(); ++j)
        EXPECT_FALSE(overlap(rectOf(parts[i]), rectOf(parts[j])))
            << parts[i]->name() << ", " << parts[j]->name();
    }
    // The next level to play is in the window and a finger on it reaches it.
    GameObject* next = tappableButton(300);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(engine::UI::reachedAtItsCentre(next));
    const engine::Rect back = rectOf(parts[3]);
    EXPECT_GE(std::min(back.width, back.height) / pixelsPerUnit, 90.0f);
    for (const auto& page : strip->_indexManager)
      for (const auto& b : page->_buttons) {
        const engine::Rect r = rectOf(b->gameObject());
        EXPECT_GE(std::min(r.width, r.height) / pixelsPerUnit, 90.0f) << b->gameObject()->name();
      }
  }
}

// Both ends of the strip, both sides of a page boundary at either end, and every 106th level between: five
// pages spread over the strip, each level at another place on its page. Each costs a menu and a level scene
// load, about half a second under the sanitizers; the level scene's list of templates is checked whole.
std::vector<int> sampledLevels() {
  std::vector<int> out = {1, 20, 21, 40, 41};
  for (int n = 106; n < kLevels; n += 106) out.push_back(n);
  out.push_back(541);
  out.push_back(kLevels);
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(PagerEveryLevelTest, ASwipedToLevelButtonLoadsTheLevelSceneWithThatLevel) {
  openMenu();
  const std::vector<int> sample = sampledLevels();
  ASSERT_EQ(sample.size(), 12u);
  for (int n : sample) {
    SCOPED_TRACE("level " + std::to_string(n));
    startLevel(n, true);
    if (HasFatalFailure()) return;
    // The cover loads the level scene, which builds the level's own template.
    for (int frame = 0; frame < 200 && activeScene() != "Level"; ++frame) world.frames(1, 1.0 / 30);
    ASSERT_EQ(activeScene(), "Level");
    Game_Design* level = Game_Design::Instance();
    ASSERT_NE(level, nullptr);
    if (n == sample.front()) {
      // Level k's template is the k-th of the scene's list, so these are the templates every level builds.
      ASSERT_EQ(level->CurrentLevel.size(), static_cast<size_t>(kLevels));
      for (int k = 1; k <= kLevels; ++k) {
        const engine::Prefab& t = level->CurrentLevel[static_cast<size_t>(k - 1)];
        ASSERT_TRUE(t) << "level " << k;
        EXPECT_EQ(t->path, "levels/level" + twoDigits(k));
      }
    }
    ASSERT_TRUE(level->levelReference);
    EXPECT_EQ(level->levelReference->name(), "Level" + twoDigits(n));
    EXPECT_EQ(level->Level_No->text, "LEVEL " + twoDigits(n));
    EXPECT_EQ(SV::levelno.get(), n);
    // Back to the menu, as the level's menu button loads it.
    openMenu();
  }
  EXPECT_EQ(SV::level.get(), kLevels);
}

}  // namespace
