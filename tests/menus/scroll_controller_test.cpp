#include "menus/scroll_controller.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"
#include "support/menu_world.h"
#include "support/test_world.h"

using engine::GameObject;
using engine::Vector2;
using SV = Static_Variables;

namespace {

// A strip of page objects with 20 level buttons each (5 x 4) in a 400 x 600 window at (200, 200) on the
// canvas. Pages are 400 wide, so with three of them the content is 1000 wide and can travel 600.
struct Strip {
  int totalStep = 560;
  bool reverse = false;
  bool spring = true;
  float extraArea = 0;
  int pages = 3;
  bool mirrorFirstPage = false;  // page object 0 mirrors its layout on odd pages
  bool menuRef = false;          // buttons name the menu instead of looking it up
};

// These must agree with the scene text below, the 5 x 4 grid and the 400 wide pages, because the
// expected level numbers and travel are computed from them.
constexpr int kPerPage = 20;
constexpr float kPageWidth = 400;
const Vector2 kInsideStrip{400, 500};

// Fills rows from the top left, 80 apart across and 100 down: button 7 is column 2, row 1, at (0,
// 50). The columns are symmetric about x = 0, so a mirrored layout keeps to the same grid.
Vector2 buttonPosition(int j) {
  return {-160.0f + 80.0f * static_cast<float>(j % 5), 150.0f - 100.0f * static_cast<float>(j / 5)};
}

std::string vec(Vector2 v) {
  return "[" + std::to_string(v.x) + ", " + std::to_string(v.y) + "]";
}

std::string stripJson(const Strip& s) {
  std::string pages, pageRefs;
  for (int p = 0; p < s.pages; ++p) {
    const std::string P = "p" + std::to_string(p);
    std::string buttons, buttonRefs, positions;
    for (int j = 0; j < kPerPage; ++j) {
      const std::string B = P + "b" + std::to_string(j);
      const std::string sep = j ? ", " : "";
      buttons += sep + R"({"name": "button", "components": [
          {"type": "RectTransform", "fields": {"sizeDelta": [60, 60]}},
          {"type": "Image", "id": ")" +
                 B + R"(img"}, {"type": "Button", "fields": {"onClick": [{"target": {"ref": ")" + B +
                 R"("}, "method": "startGame"}]}},
          {"type": "ButtonManager", "id": ")" +
                 B + R"(", "fields": {"_buttonImage": {"ref": ")" + B +
                 R"(img"}, "_stageNumber": {"ref": ")" + B +
                 R"(txt"}, "_spriteLock": "level_lock", "_spriteUnLock": "level_unlock",
                 "_lockMark": {"ref": ")" +
                 B + R"(lock"}, "_nextMark": {"ref": ")" + B + R"(next"})" +
                 (s.menuRef ? R"(, "_mainMenu": {"ref": "mainMenu"})" : "") + R"(}}],
        "children": [{"name": "label", "components": [{"type": "Text", "id": ")" +
                 B + R"(txt"}]}, {"name": "lock", "id": ")" + B + R"(lock", "active": false},
                 {"name": "next", "id": ")" +
                 B + R"(next", "active": false}]})";
      buttonRefs += sep + R"({"ref": ")" + B + R"("})";
      positions += sep + vec(buttonPosition(j));
    }
    pages += std::string(p ? ", " : "") + R"({"name": "page)" + std::to_string(p) + R"(", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                                             "sizeDelta": [400, 600]}},
        {"type": "ButtonIndexManager", "id": ")" +
             P + R"(", "fields": {"_isRequireReverse": )" + (p == 0 && s.mirrorFirstPage ? "true" : "false") +
             R"(, "_buttons": [)" + buttonRefs + R"(], "_buttonPositions": [)" + positions + R"(]}}],
      "children": [)" +
             buttons + "]}";
    pageRefs += std::string(p ? ", " : "") + R"({"ref": ")" + P + R"("})";
  }
  auto b = [](bool v) { return v ? std::string("true") : std::string("false"); };
  return R"({"name": "PagerCanvas", "components": [{"type": "Canvas", "fields": {"sortingOrder": 5}}],
    "children": [{"name": "hint", "id": "hint", "components": [{"type": "Text", "id": "hintText"}]},
     {"name": "viewport", "components": [
      {"type": "RectTransform", "id": "viewRect", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
        "pivot": [0, 0], "anchoredPosition": [200, 200], "sizeDelta": [400, 600]}},
      {"type": "PagerHint", "fields": {"_scroll": {"ref": "strip"}, "_hint": {"ref": "hint"},
        "_hintText": {"ref": "hintText"}, "_aheadText": "AHEAD", "_bothText": "BOTH"}}],
      "children": [{"name": "content", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "pivot": [0, 0.5],
                                             "sizeDelta": [10, 600]}},
        {"type": "Image"},
        {"type": "ScrollController", "id": "strip", "fields": {"_totalStep": )" +
         std::to_string(s.totalStep) + R"(, "_isReverse": )" + b(s.reverse) + R"(, "_isSpring": )" +
         b(s.spring) + R"(, "_extraArea": )" + std::to_string(s.extraArea) +
         R"(, "_viewPort": {"ref": "viewRect"},
          "_indexManager": [)" +
         pageRefs + R"(]}}],
        "children": [)" +
         pages + "]}]}]}";
}

// Pointer helpers shared by both fixtures: one frame per call.
struct Finger {
  testing_support::TestWorld& world;
  Vector2 at;
  void down(Vector2 p) {
    at = p;
    engine::Input::state().fingerDown(0, p);
    world.frames(1);
  }
  // The whole distance arrives in one frame, so dx is also the speed per frame by which a release
  // coasts on.
  void moveBy(float dx) {
    at.x += dx;
    engine::Input::state().fingerMove(0, at);
    world.frames(1);
  }
  void up() {
    engine::Input::state().fingerUp(0, at);
    world.frames(1);
  }
  void tap(Vector2 p) {
    down(p);
    up();
  }
};

class ScrollControllerTest : public ::testing::Test {
 protected:
  ScrollControllerTest() {
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
  }

  // Opens the strip with `unlocked` levels and runs its first frame.
  ScrollController* open(const Strip& s, int unlocked) {
    strip = s;
    world.addScene("Pager", "[" + stripJson(s) + "]");
    SV::level = unlocked;
    // ASSERT macros need a void function, so a failed load is reported by an exception, which
    // gtest turns into a test failure with the loader's message.
    if (!world.engine.loadSceneNow("Pager")) throw std::runtime_error(world.engine.lastLoadError());
    world.frames(1);
    return pager();
  }
  ScrollController* pager() { return world.engine.find("content")->GetComponent<ScrollController>(); }
  ButtonIndexManager* page(int p) {
    return world.engine.findIncludingInactive("page" + std::to_string(p))->GetComponent<ButtonIndexManager>();
  }
  // Goes through the page's own list, not by object name, because relabelling renames the buttons.
  ButtonManager* button(int p, int j) { return page(p)->_buttons[static_cast<size_t>(j)].get(); }
  float x() { return pager()->GetComponent<engine::RectTransform>()->anchoredPosition.x; }
  // Position along the strip in its own direction: x, or -x for a reversed strip.
  float u() { return strip.reverse ? -x() : x(); }
  // Distance travelled from the strip's start, across page relabels.
  float travel() { return static_cast<float>(pager()->_index) * kPageWidth + u(); }
  // A finger movement that moves the strip forward by `d`.
  float forward(float d) { return strip.reverse ? -d : d; }

  testing_support::TestWorld world;
  engine::InputSystem input;
  engine::EventSystem events;
  Finger finger{world, {}};
  Strip strip;
};

TEST_F(ScrollControllerTest, CreationLaysThePagesOutAlongTheStrip) {
  ScrollController* s = open({}, 1);
  EXPECT_FLOAT_EQ(s->_width, kPageWidth);
  EXPECT_FLOAT_EQ(s->GetComponent<engine::RectTransform>()->rect().width, 1000);  // 3 x 400 - 200
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(page(p)->GetComponent<engine::RectTransform>()->anchoredPosition,
              (Vector2{kPageWidth * static_cast<float>(p), 0}));
  // At index 26 the three page objects show pages 26, 27 and 28. As 560 divides evenly by 20, page
  // 28 starts at level 561 and holds no existing level.
  EXPECT_EQ(s->_maxIndex, 26);  // 560 / 20 + 1 - 3
  EXPECT_EQ(s->_maxStage, 560);
}

struct Opening {
  int unlocked;
  bool reverse;
  int index;
  // Content position after the first frame. Where a plain strip is pulled back a page, the total
  // travel stays the same: 25 x 400 - 242.5 and 24 x 400 + 157.5 are both 9757.5.
  float x;
};

class OpeningPageTest : public ScrollControllerTest, public ::testing::WithParamInterface<Opening> {};

// Before any pull-back the expected index is unlocked / 20 - 1, held within 0..26: 39 gives 0, 40
// gives 1, and 560 gives 27, cut to 26. The page objects show consecutive pages, so at index 1
// their first buttons read 21, 41 and 61.
TEST_P(OpeningPageTest, OpensOnThePageBeforeTheUnlockedOne) {
  const Opening c = GetParam();
  ScrollController* s = open({.reverse = c.reverse}, c.unlocked);
  EXPECT_EQ(s->_index, c.index);
  EXPECT_EQ(s->_applyIndex, c.index);
  EXPECT_FLOAT_EQ(x(), c.x);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(page(p)->_index, c.index + p);
    EXPECT_EQ(button(p, 0)->_number, (c.index + p) * kPerPage + 1) << "page object " << p;
  }
}

// 560 levels over three page objects: pages 0..26 for page object 0. With 28 or fewer levels still locked the
// opening view is nudged to x = -242.5, which in a plain strip pulls back a page on the first frame.
INSTANTIATE_TEST_SUITE_P(
    Levels, OpeningPageTest,
    ::testing::Values(Opening{1, false, 0, 0}, Opening{39, false, 0, 0}, Opening{40, false, 1, 0},
                      Opening{45, false, 1, 0}, Opening{45, true, 1, 0}, Opening{531, false, 25, 0},
                      Opening{532, true, 25, -242.5f}, Opening{532, false, 24, kPageWidth - 242.5f},
                      Opening{560, true, 26, -242.5f}),
    [](const auto& info) {
      return "Unlocked" + std::to_string(info.param.unlocked) + (info.param.reverse ? "Reversed" : "Plain");
    });

// No frame runs after refreshScroll, so the positions read are the ones it sets itself. Level 700
// asks for index 34, 8 past the last, and level 560 for index 27, 1 past it.
TEST_F(ScrollControllerTest, RefreshPastTheLastPageShowsTheEndWithinTheWindow) {
  ScrollController* s = open({.reverse = true}, 1);
  SV::level = 700;  // beyond the strip: eight pages past the last first page, clamped to the 600 of travel
  s->refreshScroll();
  EXPECT_EQ(s->_index, 26);
  EXPECT_FLOAT_EQ(x(), -600);
  // Changed on the component only; strip.reverse still says reversed, which is why the test reads
  // x() and not u().
  s->_isReverse = false;
  SV::level = 560;  // one page past: 400 of travel
  s->refreshScroll();
  EXPECT_FLOAT_EQ(x(), 400);
}

// With 75 levels the last index is 75 / 20 + 1 - 3 = 1, so the page objects show pages 1, 2 and 3.
// Page 3 covers levels 61..80, five more than exist, which puts unlocked, locked and hidden
// buttons in one view.
TEST_F(ScrollControllerTest, ButtonsShowTheirLevelLockAndName) {
  open({.totalStep = 75, .mirrorFirstPage = true}, 45);
  // Level 45 is on page 2, so page object 0 opens on page 1 and mirrors its layout there (odd page).
  ASSERT_EQ(page(0)->_index, 1);
  // Button 1 stands at x = -80, so mirroring shows as +80; one in the middle column would look the
  // same either way.
  EXPECT_EQ(button(0, 1)->GetComponent<engine::RectTransform>()->anchoredPosition,
            (Vector2{-buttonPosition(1).x, buttonPosition(1).y}));
  EXPECT_EQ(button(1, 1)->GetComponent<engine::RectTransform>()->anchoredPosition, buttonPosition(1));
  struct Row {
    int page, button;
    int number;
    std::string label;
    bool shown, pressable;
    std::string sprite;
  };
  // The rows sit on both sides of each limit: 45 and 46 around the unlocked level, 75 and 76
  // around the last one. A number is page x 20 + button + 1, so button 4 on page 2 is 45.
  for (const Row& r :
       {Row{0, 0, 21, "21", true, true, "level_unlock"}, Row{1, 4, 45, "45", true, true, "level_unlock"},
        Row{1, 5, 46, "46", true, false, "level_lock"}, Row{2, 14, 75, "75", true, false, "level_lock"},
        Row{2, 15, 76, "76", false, false, "level_lock"}, Row{2, 19, 80, "80", false, false, "level_lock"}}) {
    ButtonManager* b = button(r.page, r.button);
    SCOPED_TRACE(r.number);
    EXPECT_EQ(b->_number, r.number);
    EXPECT_EQ(b->gameObject()->name(), "level" + r.label);
    EXPECT_EQ(b->_stageNumber->text, r.label);
    EXPECT_EQ(b->_stageNumber->fontSize, 60);
    EXPECT_EQ(b->gameObject()->activeSelf(), r.shown);
    EXPECT_EQ(b->GetComponent<engine::Button>()->interactable, r.pressable);
    ASSERT_TRUE(b->_buttonImage->sprite);
    EXPECT_EQ(b->_buttonImage->sprite->name, r.sprite);
  }
  // Relabelled back to the first page: one-digit levels read with two digits; level 0 never appears.
  button(0, 0)->setButton(0, 75);
  EXPECT_FALSE(button(0, 0)->gameObject()->activeSelf());
  // Going to page 0 has to undo what came before: the mirrored layout, since 0 is even, and the
  // button hidden by level 0.
  page(0)->setIndex(0, 75);
  EXPECT_EQ(button(0, 1)->GetComponent<engine::RectTransform>()->anchoredPosition, buttonPosition(1));
  EXPECT_EQ(button(0, 6)->_stageNumber->text, "07");
  EXPECT_EQ(button(0, 6)->gameObject()->name(), "level7");
  EXPECT_TRUE(button(0, 0)->gameObject()->activeSelf());
  EXPECT_EQ(button(0, 0)->_number, 1);
}

// The lock mark on every locked level and the next level's mark on the highest unlocked one only, as the page
// objects are relabelled along the strip.
TEST_F(ScrollControllerTest, TheLockAndNextLevelMarksFollowTheUnlockedCount) {
  struct Case {
    int unlocked;
    int firstPage;  // the page page object 0 is relabelled to
  };
  for (const Case& c : {Case{1, 0}, Case{45, 1}, Case{45, 2}, Case{75, 2}, Case{76, 2}}) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " unlocked, page " + std::to_string(c.firstPage));
    open({.totalStep = 75}, 1);
    SV::level = c.unlocked;
    for (int p = 0; p < 3; ++p) page(p)->setIndex(c.firstPage + p, 75);
    int marked = 0;
    for (int p = 0; p < 3; ++p)
      for (int j = 0; j < kPerPage; ++j) {
        ButtonManager* b = button(p, j);
        SCOPED_TRACE(b->_number);
        EXPECT_EQ(b->_lockMark->activeSelf(), b->_number > c.unlocked);
        EXPECT_EQ(b->_nextMark->activeSelf(), b->_number == c.unlocked);
        if (b->_nextMark->activeSelf() && b->gameObject()->activeSelf()) ++marked;
      }
    // 76 unlocked: every level of the strip is won and none is next.
    EXPECT_EQ(marked, c.unlocked <= 75 ? 1 : 0);
  }
}

// The swipe hint: which way more levels lie, and none at the far end or on a strip no wider than its window.
TEST_F(ScrollControllerTest, TheSwipeHintSaysWhereMoreLevelsAreAndHidesAtTheFarEnd) {
  struct Case {
    const char* where;
    bool reverse;
    int pages;
    int index;
    float along;  // position along the strip on that page: -1 for the far end
    std::string shown;
  };
  for (const Case& c :
       {Case{"start", false, 3, 0, 0, "AHEAD"}, Case{"start", true, 3, 0, 0, "AHEAD"},
        Case{"just past the start", true, 3, 0, 5, "BOTH"}, Case{"middle", false, 3, 9, 150, "BOTH"},
        Case{"middle", true, 3, 9, 150, "BOTH"}, Case{"short of the far end", true, 3, 26, 590, "BOTH"},
        Case{"far end", false, 3, 26, -1, ""}, Case{"far end", true, 3, 26, -1, ""},
        Case{"window as wide as the strip", false, 1, 0, 0, ""}}) {
    SCOPED_TRACE(std::string(c.where) + (c.reverse ? ", reversed" : ""));
    ScrollController* s = open({.reverse = c.reverse, .pages = c.pages}, 1);
    const float far = 3 * kPageWidth - kPageWidth / 2 - 400;  // extra area 0 + content - window
    const float along = c.along < 0 ? far : c.along;
    s->_index = c.index;
    s->_applyIndex = c.index;
    s->GetComponent<engine::RectTransform>()->anchoredPosition = {c.reverse ? -along : along, 0};
    world.frames(1);
    GameObject* hint = world.engine.findIncludingInactive("hint");
    EXPECT_EQ(hint->activeSelf() ? hint->GetComponent<engine::Text>()->text : "", c.shown);
  }
}

class PagerMotionTest : public ScrollControllerTest, public ::testing::WithParamInterface<bool> {};

// Level 45 opens at index 1, so travel starts at 400. Two drags of 30 bring it to 460 and the
// release frame to 490. The 40 frames after that add about 815, enough to cross page boundaries,
// where travel must not jump.
TEST_P(PagerMotionTest, AFlingDecaysTwoPercentAFrameAndANewTouchStopsIt) {
  ScrollController* s = open({.reverse = GetParam()}, 45);
  finger.down(kInsideStrip);
  finger.moveBy(forward(30));  // past the drag threshold: the strip takes the whole 30
  EXPECT_FLOAT_EQ(travel(), kPageWidth + 30);
  finger.moveBy(forward(30));
  finger.up();  // the release frame already coasts by the last drag speed
  float last = travel();
  EXPECT_NEAR(last, kPageWidth + 90, 1e-3);
  float step = 30 * 0.98f;
  for (int i = 0; i < 40; ++i) {
    world.frames(1);
    ASSERT_NEAR(travel() - last, step, 1e-2) << "frame " << i;  // continuous across page relabels
    last = travel();
    step *= 0.98f;
  }
  EXPECT_GT(s->_index, 1);
  // This touch only has to stop the fling: it can't take hold of the strip from there, and its
  // release must leave no speed behind.
  finger.down({1700, 1000});  // outside the strip
  const float stopped = travel();
  EXPECT_FLOAT_EQ(s->_deltaValue, 0);
  finger.up();
  world.frames(3);
  EXPECT_FLOAT_EQ(travel(), stopped);
}

// The hand-written label is a marker: it survives as long as nothing relabels the button and is
// overwritten once the index changes.
TEST_P(PagerMotionTest, PagesAreRelabelledOnlyWhenTheFirstPageChanges) {
  ScrollController* s = open({.reverse = GetParam()}, 45);
  engine::Text* label = button(0, 0)->_stageNumber.get();
  label->text = "marked";
  finger.down(kInsideStrip);
  finger.moveBy(forward(150));
  finger.moveBy(forward(150));
  EXPECT_EQ(s->_index, 1);
  EXPECT_EQ(label->text, "marked");  // moved within the page: nothing relabelled
  finger.moveBy(forward(150));       // 450 along: page object 0 now shows page 2
  EXPECT_EQ(s->_index, 2);
  EXPECT_FLOAT_EQ(u(), 50);
  EXPECT_EQ(label->text, "41");
  EXPECT_EQ(button(2, 19)->gameObject()->name(), "level100");
  finger.moveBy(forward(-100));  // back past the page start: page 1 again
  EXPECT_EQ(s->_index, 1);
  // 50 - 100 = -50 lies before the page start, so the index drops by one and 400 is added.
  EXPECT_FLOAT_EQ(u(), 350);
  EXPECT_EQ(label->text, "21");
  finger.up();
}

INSTANTIATE_TEST_SUITE_P(Directions, PagerMotionTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Reversed" : "Plain"; });

struct Spring {
  const char* name;
  bool reverse;
  bool spring;
  float drag;                  // finger movement, in the strip's own direction
  std::vector<float> release;  // u on the release frame and the frames after it
};

class PagerSpringTest : public ScrollControllerTest, public ::testing::WithParamInterface<Spring> {};

// The last index is 50 / 20 + 1 - 3 = 0, so no page change interferes at the edges. A released
// strip returns 50 a frame and its last step is cut short: -120 goes to -70, -20 and then 0, not
// 30.
TEST_P(PagerSpringTest, PastAnEdgeTheStripSpringsBackAndStopsExactlyThere) {
  const Spring c = GetParam();
  // 50 levels: one set of pages, so the strip travels 0..(100 extra + 1000 content - 400 window).
  ScrollController* s =
      open({.totalStep = 50, .reverse = c.reverse, .spring = c.spring, .extraArea = 100}, 1);
  finger.down(kInsideStrip);
  finger.moveBy(forward(c.drag));
  world.frames(1);  // held: the spring waits for the release
  std::vector<float> seen;
  finger.up();
  seen.push_back(u());
  for (size_t i = 1; i < c.release.size(); ++i) {
    world.frames(1);
    seen.push_back(u());
  }
  // Compared exactly, since the strip must stop on the edge and not merely near it; these whole
  // numbers are exact in a float.
  EXPECT_EQ(seen, c.release);
  EXPECT_FALSE(s->_isSpringBackZero);
  EXPECT_FALSE(s->_isSpringBackMax);
  if (c.spring) {
    EXPECT_FLOAT_EQ(s->_deltaValue, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Edges, PagerSpringTest,
                         ::testing::Values(Spring{"StartPlain", false, true, -120, {-70, -20, 0, 0}},
                                           Spring{"StartReversed", true, true, -120, {-70, -20, 0, 0}},
                                           Spring{"FarPlain", false, true, 820, {770, 720, 700, 700}},
                                           Spring{"FarReversed", true, true, 820, {770, 720, 700, 700}},
                                           Spring{"StartNoSpring", false, false, -120, {0, 0}},
                                           Spring{"FarNoSpring", true, false, 820, {700, 700}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollControllerTest, AStripWithoutPagesLogsAndStaysStill) {
  // Set up before the load so that start-up errors are caught too. One error after two frames also
  // shows that the message isn't repeated per frame.
  engine::test::LogCapture log;
  world.addScene("Bare", R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "content", "components": [{"type": "RectTransform"}, {"type": "ScrollController"}]}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("Bare"));
  world.frames(2);
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("has no page objects"), std::string::npos);
  EXPECT_FLOAT_EQ(x(), 0);
}

TEST_F(ScrollControllerTest, AFixedLevelButtonReadsItsLevelFromItsName) {
  engine::test::LogCapture log;
  SV::level = 7;
  // The extra fields go in front of the Play entry, so non-empty text must end with a comma. The
  // number n keeps the children's names apart, as the lookups go by name.
  auto fixed = [](const std::string& name, const std::string& n, const std::string& fields) {
    return R"({"name": ")" + name + R"(", "components": [{"type": "LevelUnlocked", "fields": {)" + fields +
           R"("Play": {"ref": "play)" + n + R"("}, "Lock": {"ref": "lock)" + n + R"("}}}], "children": [
        {"name": "play)" +
           n + R"(", "id": "play)" + n + R"("}, {"name": "lock)" + n + R"(", "id": "lock)" + n + R"("}]})";
  };
  world.addScene("Fixed", "[" + fixed("7", "7", "") + ", " + fixed("8", "8", "") + ", " +
                              fixed("bonus", "9", R"("LevelNumber": 9, )") + "]");
  ASSERT_TRUE(world.engine.loadSceneNow("Fixed"));
  world.frames(1);
  auto shown = [&](const std::string& name) {
    return world.engine.findIncludingInactive(name)->activeSelf();
  };
  EXPECT_EQ(world.engine.find("7")->GetComponent<LevelUnlocked>()->LevelNumber, 7);
  EXPECT_TRUE(shown("play7"));
  EXPECT_FALSE(shown("lock7"));
  EXPECT_FALSE(shown("play8"));
  EXPECT_TRUE(shown("lock8"));
  // A name that is no number keeps the scene's level and says so.
  ASSERT_EQ(log.errors().size(), 1u);
  EXPECT_NE(log.errors()[0].find("'bonus' is not a level number"), std::string::npos);
  EXPECT_FALSE(shown("play9"));
  EXPECT_TRUE(shown("lock9"));
}

// The strip in the test menu, in front of its panels; taps come through the UI.
class PagerInMenuTest : public testing_support::MenuWorld {
 protected:
  PagerInMenuTest() { world.engine.addSystem(&events); }
  engine::EventSystem events;
  Finger finger{world, {}};
};

// The locked button is tapped first, while the selection panel is still up. The level number
// starts at 3, which neither button would write, so an unchanged 3 shows that the locked tap did
// nothing.
TEST_F(PagerInMenuTest, OnlyAnUnlockedLevelButtonStartsItsLevelThroughTheMenu) {
  SetUpScenes(stripJson({.menuRef = true}));
  SV::level = 45;
  SV::levelno = 3;
  open();
  press("play");
  ASSERT_EQ(panels(), "Level_Selection");
  // Levels 45 and 46 are on page object 1, to the right of the 400 wide window when the strip
  // opens; a tap still reaches them there.
  auto centreOf = [&](const std::string& name) {
    return engine::UI::centreOf(world.engine.findIncludingInactive(name));
  };
  finger.tap(centreOf("level46"));
  EXPECT_EQ(panels(), "Level_Selection");
  EXPECT_EQ(SV::levelno.get(), 3);
  EXPECT_TRUE(eventNames().empty());

  finger.tap(centreOf("level45"));
  EXPECT_EQ(panels(), "Loading");
  EXPECT_EQ(SV::levelno.get(), 45);
  EXPECT_EQ(eventNames(), std::vector<std::string>{"level_start"});
}

// Calls startGame directly, so this covers how the button reaches its menu and not the tap.
TEST_F(PagerInMenuTest, AButtonWithoutItsMenuFindsTheSceneMenu) {
  SetUpScenes(stripJson({}));
  SV::level = 45;
  open();
  press("play");
  world.engine.findIncludingInactive("level22")->GetComponent<ButtonManager>()->startGame();
  EXPECT_EQ(panels(), "Loading");
  EXPECT_EQ(SV::levelno.get(), 22);
}

// Level 23 is unlocked, so a plain tap would start it; staying on the selection panel shows that
// the drag cancelled the click.
TEST_F(PagerInMenuTest, ADragThatStartsOnALevelButtonMovesTheStripWithoutStartingTheLevel) {
  SetUpScenes(stripJson({}));
  SV::level = 45;
  open();
  press("play");
  auto* s = world.engine.find("content")->GetComponent<ScrollController>();
  finger.down(engine::UI::centreOf(world.engine.find("level23")));
  finger.moveBy(60);
  finger.up();
  EXPECT_EQ(panels(), "Level_Selection");
  // Held while dragging, so only the drag moves it; the release frame coasts once by the drag speed.
  EXPECT_FLOAT_EQ(s->GetComponent<engine::RectTransform>()->anchoredPosition.x, 120);
}

}  // namespace
