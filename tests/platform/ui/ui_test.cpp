/*
 * Checks canvas scaling, rectangle layout, raycasting, pointer events and rich text against a
 * small live engine. Most tests share a fixture that adds an input system and an event system to a
 * test world, builds objects under a canvas, puts finger changes into the raw input state and then
 * runs frames to have them delivered. Handlers append strings to one shared log, so a comparison
 * with that log checks which object heard an event, in what order, and that nothing extra came.
 * Layout and raycast tests read rectangles and hits directly, with no frame run between a change
 * and the query. One large test compares the raycast with a plain reimplementation over a grid of
 * points.
 */
#include "platform/core/context.h"
#include "platform/ui/ui.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/content/reflect.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "support/scratch_dir.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// One log for the whole test program, so the order of events between different objects shows too.
// It outlives each fixture, which is why SetUp clears it.
std::vector<std::string> events;

// Logs every pointer event it gets as "object:Event".
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler {
 public:
  void OnPointerDown(PointerEventData&) override { log("Down"); }
  void OnPointerUp(PointerEventData&) override { log("Up"); }
  void OnPointerClick(PointerEventData&) override { log("Click"); }
  void OnBeginDrag(PointerEventData&) override { log("BeginDrag"); }
  void OnDrag(PointerEventData&) override { log("Drag"); }
  void OnEndDrag(PointerEventData&) override { log("EndDrag"); }

 private:
  // Writes the name of the object that handles the event, not of the one the ray hit; the two
  // differ when an event climbs from a child to its parent.
  void log(const char* what) { events.push_back(name() + ":" + what); }
};

// A canvas group of the game's own kind: the UI must treat it as any other group.
class FadeGroup : public CanvasGroup {};

// A content binding target.
class UiCounter : public Component {
 public:
  int hits = 0;
  void Hit() {
    ++hits;
    events.push_back("UiCounter:Hit");
  }
};

}  // namespace

// Ties the string "Hit" to the member function. The scene text in the EventTrigger test names the
// type and the method by string, and finds them through this registration.
BARRICADE_COMPONENT(UiCounter) {
  t.method("Hit", &UiCounter::Hit);
}

namespace {

// Gives each test its own world with input and pointer events running. The usual pattern is to
// build objects, change `raw`, call frame() and then compare `events`.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    events.clear();
    Application::setPlatform(RuntimePlatform::Android);
    world.engine.addSystem(&input);
    world.engine.addSystem(&eventSystem);
  }

  // Makes a root canvas at the default scale settings. On a screen 1080 high one canvas unit is
  // then one pixel, so most tests use the same numbers for box centres and finger positions.
  GameObject* canvas(int sortingOrder = 0) {
    GameObject* g = world.engine.createObject("Canvas");
    g->AddComponent<Canvas>()->sortingOrder = sortingOrder;
    return g;
  }
  // A picture whose centre sits at `centre` (canvas units from the bottom-left of its parent).
  GameObject* box(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject* g = world.engine.createObject(name);
    g->transform().SetParent(&parent->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    // Both anchors at the parent's bottom-left corner make the position an offset from that corner
    // and sizeDelta the full size. With anchors apart, sizeDelta would be a difference from the
    // stretched size instead.
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    // The raycast finds graphics, not rectangles, so without a picture the box could never be hit.
    g->AddComponent<Image>();
    return g;
  }
  // Adds the logging component, not a Button, so a press shows up in `events` and there is no
  // onClick to listen to. Tests that count clicks add a Button to a box() instead.
  GameObject* button(GameObject* parent, const std::string& name, Vector2 centre) {
    GameObject* g = box(parent, name, centre, {100, 100});
    g->AddComponent<Recorder>();
    return g;
  }
  // Finger changes made through `raw` reach the handlers only when a frame runs, so a test calls
  // this after each step it wants delivered separately.
  void frame() { world.frames(1); }

  TestWorld world;
  InputSystem input;
  EventSystem eventSystem;
  InputState& raw = Input::state();
};

TEST(CanvasScale, MatchesWidthAndHeightHalfWayInLogSpace) {
  struct Case {
    Vector2 screen;
    float expected;
  };
  // The two ratios are averaged as logarithms, which at 0.5 is their geometric mean. 2340x1080 has
  // ratios 1.21875 and 1, giving about 1.104, where a plain average would give 1.109; 1920x540
  // gives sqrt(1 * 0.5), about 0.707, not 0.75.
  for (const Case& c : {Case{{1920, 1080}, 1.0f}, Case{{960, 540}, 0.5f}, Case{{3840, 2160}, 2.0f},
                        Case{{2340, 1080}, std::sqrt(2340.0f / 1920.0f)}, Case{{1920, 540}, std::sqrt(0.5f)}})
    EXPECT_NEAR(Canvas::scaleFactorFor(c.screen, {1920, 1080}, 0.5f), c.expected, 1e-5f)
        << c.screen.x << "x" << c.screen.y;
}

TEST(CanvasScale, ByDefaultFollowsTheShorterSideSoEveryShapeIs1080UnitsHigh) {
  struct Case {
    Vector2 screen;
    float expected;
  };
  // Here the 0.5 match value plays no part: 1024x768 gives 768 / 1080, about 0.711, although its
  // width ratio is 0.533. In portrait the shorter side is the width, so 1080x2400 still has scale
  // 1.
  for (const Case& c : {Case{{1920, 1080}, 1.0f}, Case{{1024, 768}, 768 / 1080.0f}, Case{{2400, 1080}, 1.0f},
                        Case{{854, 480}, 480 / 1080.0f}, Case{{3200, 1440}, 1440 / 1080.0f},
                        Case{{1080, 2400}, 1.0f}})
    EXPECT_NEAR(Canvas::scaleFactorFor(c.screen, {1920, 1080}, CanvasScale::ShorterSide, 0.5f), c.expected, 1e-5f)
        << c.screen.x << "x" << c.screen.y;
  // The canvases made by the fixture leave the mode alone, so their expected pixels rest on this
  // default.
  EXPECT_EQ(Canvas().scaleMode, CanvasScale::ShorterSide);
}

// The safe area and the banner bands move what is anchored to them, and nothing else; a group too big for
// its area shrinks about its pivot, and a mask keeps pointers off what lies outside it.
TEST_F(UiTest, AreasFollowTheSafeAreaAndTheBannerBandsAndShrinkToFitKeepsAGroupInside) {
  Screen::setSize(1440, 1080);  // 4:3 at scale 1
  // The insets run left, top, right, bottom, as the rectangles below show. The safe area is
  // therefore 1440 - 100 - 60 = 1280 wide and starts at (100, 40).
  Screen::setSafeInsets(100, 0, 60, 40);
  world.engine.context().screen.bannerBottom = 150;
  GameObject* root = canvas();
  auto corner = [&](const char* name, LayoutArea area, Vector2 anchor) {
    GameObject* g = box(root, name, {0, 0}, {100, 100});
    auto* rt = g->GetComponent<RectTransform>();
    // With anchors and pivot on the same corner and a zero offset, the box lies flush inside that
    // corner of its area, so its rectangle shows directly where the area ends.
    rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
    rt->area = area;
    return rt;
  };
  EXPECT_EQ(corner("parent", LayoutArea::Parent, {0, 0})->screenRect(), (Rect{0, 0, 100, 100}));
  EXPECT_EQ(corner("safe", LayoutArea::Safe, {0, 0})->screenRect(), (Rect{100, 40, 100, 100}));
  // The banner band is stacked on the bottom inset, not merged with it: 40 + 150 = 190. At the top
  // right there is neither an inset nor a band above, so the next box ends at x 1440 - 60 = 1380
  // and y 1080.
  EXPECT_EQ(corner("clear", LayoutArea::Clear, {0, 0})->screenRect(), (Rect{100, 190, 100, 100}));
  EXPECT_EQ(corner("clearTop", LayoutArea::Clear, {1, 1})->screenRect(), (Rect{1280, 980, 100, 100}));

  // A row 2000 wide in a safe area 1280 wide: scaled by 0.64 about its centre, children with it.
  GameObject* row = box(root, "row", {0, 0}, {2000, 200});
  auto* rt = row->GetComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {0.5f, 0.5f};
  rt->area = LayoutArea::Safe;
  rt->shrinkToFit = true;
  GameObject* end = box(row, "end", {2000, 100}, {100, 100});
  Rect r = rt->screenRect();
  EXPECT_NEAR(r.width, 1280, 0.01f);
  EXPECT_NEAR(r.x, 100, 0.01f);
  // The 100 wide box is drawn 64 wide under the row's scale, so its centre lies 32 right of its
  // left edge.
  EXPECT_NEAR(end->GetComponent<RectTransform>()->screenRect().x + 32, 100 + 1280, 0.01f);  // its centre at the right edge
  rt->sizeDelta = {1000, 200};  // fits: never scaled up
  EXPECT_NEAR(rt->screenRect().width, 1000, 0.01f);
  // The row would otherwise lie under the points probed next. Now 1000 wide about x 740, it covers
  // (1120, 540), where the masked button must give no hit at all.
  row->SetActive(false);

  // A window 400 wide over a strip 1200 wide: the strip's parts outside it take no pointer and draw clipped.
  GameObject* window = box(root, "window", {720, 540}, {400, 200});
  window->GetComponent<Image>()->raycastTarget = false;
  window->AddComponent<RectMask2D>();
  // Centred on the window, the strip runs from x 120 to 1320 while the window shows 520 to 920.
  // The button at 600 lands at x 720, inside, and the one at 1000 lands at x 1120, outside.
  GameObject* strip = box(window, "strip", {200, 100}, {1200, 200});
  GameObject* outside = button(strip, "outside", {1000, 100});
  GameObject* inside = button(strip, "inside", {600, 100});
  EXPECT_EQ(UI::raycast(UI::centreOf(inside)), inside);
  // The strip's own picture is also under this point, so a null result means that the mask shuts
  // out the strip as well as the button on it.
  EXPECT_EQ(UI::raycast(UI::centreOf(outside)), nullptr);
  Rect clip;
  ASSERT_TRUE(RectMask2D::clipOf(outside, clip));
  EXPECT_EQ(clip, (Rect{520, 440, 400, 200}));
  // A disabled mask must stop limiting both pointers and drawing, so the two queries are repeated.
  window->GetComponent<RectMask2D>()->setEnabled(false);
  EXPECT_EQ(UI::raycast(UI::centreOf(outside)), outside);
  EXPECT_FALSE(RectMask2D::clipOf(outside, clip));
}

TEST_F(UiTest, AnchorsPivotAndSizeGiveScreenPixelsScaledByTheCanvas) {
  Screen::setSize(960, 540);  // scale 0.5
  GameObject* root = canvas();
  GameObject* panel = world.engine.createObject("Panel");
  panel->transform().SetParent(&root->transform(), false);
  auto* stretch = panel->AddComponent<RectTransform>();
  stretch->anchorMin = {0.5f, 0};
  stretch->anchorMax = {1, 1};
  stretch->sizeDelta = {-100, -200};  // 100 narrower, 200 lower than the right half
  GameObject* corner = world.engine.createObject("Corner");
  corner->transform().SetParent(&panel->transform(), false);
  auto* rt = corner->AddComponent<RectTransform>();
  rt->anchorMin = rt->anchorMax = {1, 1};
  rt->pivot = {1, 1};
  rt->anchoredPosition = {-20, -40};
  rt->sizeDelta = {200, 100};

  // In canvas units the right half is 960 x 1080. The negative sizeDelta makes it 860 x 880, still
  // centred, so it starts at (1010, 100); halving everything gives these pixels.
  EXPECT_EQ(stretch->screenRect(), (Rect{505, 50, 430, 440}));
  EXPECT_EQ(rt->screenRect(), (Rect{825, 420, 100, 50}));
  // The position is that of the pivot, not of the centre or the bottom-left corner. The pivot is
  // the top right here: 825 + 100 and 420 + 50.
  EXPECT_EQ(rt->position(), (Vector3{925, 470, 0}));
}

TEST_F(UiTest, RotationComesFromTheTransformAndTurnsTheHitArea) {
  GameObject* root = canvas();
  GameObject* bar = box(root, "Bar", {500, 500}, {400, 20});
  bar->transform().setLocalEulerAngles({0, 0, 90});  // counter-clockwise: now tall and thin
  auto* rt = bar->GetComponent<RectTransform>();
  EXPECT_NEAR(rt->worldAngle(), 90, 1e-3f);
  // Turned, the bar covers x 490 to 510 and y 300 to 700. The first point is hit only because of
  // the turn, and the second would be hit only without it.
  EXPECT_TRUE(rt->containsScreenPoint({500, 680}));
  EXPECT_FALSE(rt->containsScreenPoint({680, 500}));
  // For a turned object the screen rectangle is the upright box around it, so width and height
  // have changed places.
  Rect r = rt->screenRect();
  EXPECT_NEAR(r.width, 20, 1e-3f);
  EXPECT_NEAR(r.height, 400, 1e-3f);
}

TEST_F(UiTest, RaycastIsFrontToBackByCanvasOrderThenHierarchy) {
  // The front canvas is created first, so the order of creation alone would put it behind. Its
  // sorting order has to decide.
  GameObject* front = canvas(5);
  GameObject* back = canvas(0);
  GameObject* low = box(back, "low", {500, 500}, {200, 200});
  GameObject* high = box(back, "high", {500, 500}, {200, 200});  // later sibling: drawn over low
  GameObject* top = box(front, "top", {500, 500}, {50, 50});
  auto hits = UI::raycastAll({500, 500});
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].gameObject, top);
  EXPECT_EQ(hits[1].gameObject, high);
  EXPECT_EQ(hits[2].gameObject, low);
  high->GetComponent<Image>()->raycastTarget = false;
  // The point (580, 580) is inside both large boxes, which reach to 600, but outside the small top
  // one, which ends at 525. Switching off the upper box's target must expose the one below it.
  EXPECT_EQ(UI::raycast({580, 580}), low);
  low->SetActive(false);
  EXPECT_EQ(UI::raycast({580, 580}), nullptr);
}

TEST_F(UiTest, DragStartedOnOneObjectIsNeverSeenByAnObjectItPassesOver) {
  GameObject* root = canvas();
  button(root, "wheel", {300, 300});
  button(root, "other", {500, 300});
  raw.fingerDown(0, {300, 300});
  frame();
  for (float x : {320.f, 400.f, 500.f, 520.f}) {
    raw.fingerMove(0, {x, 300});
    frame();
  }
  raw.fingerUp(0, {520, 300});
  frame();
  // The first move is already 20 px, so BeginDrag and the first Drag come in the same frame, and
  // the four moves give four Drags. The release is over the other button, so the wheel gets Up
  // before EndDrag and no Click, while the other one hears nothing.
  EXPECT_EQ(events, (std::vector<std::string>{"wheel:Down", "wheel:BeginDrag", "wheel:Drag", "wheel:Drag",
                                              "wheel:Drag", "wheel:Drag", "wheel:Up", "wheel:EndDrag"}));
}

TEST_F(UiTest, DragBeginsOnlyAtTheThreshold) {
  GameObject* root = canvas();
  button(root, "pad", {300, 300});
  raw.fingerDown(0, {300, 300});
  frame();
  raw.fingerMove(0, {306, 307});  // 9.2 px
  frame();
  EXPECT_EQ(events, std::vector<std::string>{"pad:Down"});
  // Offsets of 6 and 8 give sqrt(36 + 64) = 10, so reaching the threshold is enough to begin.
  raw.fingerMove(0, {306, 308});  // exactly 10 px
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"pad:Down", "pad:BeginDrag", "pad:Drag"}));
}

TEST_F(UiTest, TwoFingersPressTwoButtonsAtOnce) {
  GameObject* root = canvas();
  button(root, "gas", {1700, 200});
  button(root, "left", {200, 200});
  // The finger ids are neither consecutive nor zero-based, so a pointer has to be looked up by its
  // id and not by its place in a list.
  raw.fingerDown(3, {1700, 200});
  raw.fingerDown(7, {200, 200});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"gas:Down", "left:Down"}));
  ASSERT_NE(eventSystem.pointer(3), nullptr);
  EXPECT_EQ(eventSystem.pointer(7)->pointerPress.get()->name(), "left");
  // Clearing between the steps lets each comparison list just the events of the latest lift.
  events.clear();
  raw.fingerUp(7, {200, 200});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"left:Up", "left:Click"}));
  EXPECT_NE(eventSystem.pointer(3), nullptr);  // the other finger still holds its button
  events.clear();
  raw.fingerUp(3, {1700, 200});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"gas:Up", "gas:Click"}));
}

TEST_F(UiTest, ButtonClicksOnlyWhenReleasedOverItself) {
  GameObject* root = canvas();
  GameObject* g = box(root, "play", {500, 500}, {100, 100});
  auto* b = g->AddComponent<Button>();
  int clicks = 0;
  // The first argument is the listener's owner. A listener is skipped once its owner is destroyed,
  // so the button itself is passed to keep it for as long as the button lives.
  b->onClick.AddListener(b, [&] { ++clicks; });
  // Pressed, dragged off and released elsewhere: no click.
  raw.fingerDown(0, {500, 500});
  frame();
  raw.fingerMove(0, {900, 900});
  frame();
  raw.fingerUp(0, {900, 900});
  frame();
  EXPECT_EQ(clicks, 0);
  // Down and up in one frame still makes a click: the up lands on the next frame.
  raw.fingerDown(1, {510, 490});
  raw.fingerUp(1, {510, 490});
  frame();
  // The first frame delivers only the press, so the count must still be unchanged here. Input that
  // merged the two changes would lose the tap.
  EXPECT_EQ(clicks, 0);
  frame();
  EXPECT_EQ(clicks, 1);
  b->interactable = false;
  raw.fingerDown(1, {500, 500});
  frame();
  raw.fingerUp(1, {500, 500});
  frame();
  EXPECT_EQ(clicks, 1);
}

// Pause, settings and a failed level hide the driving controls under a finger, and may do so in the frame
// the finger lifts: each control gets exactly one release, at the hide or at the lift.
TEST_F(UiTest, AHiddenControlIsReleasedOnceWhetherTheFingerLiftsBeforeOrAfter) {
  GameObject* root = canvas();
  GameObject* panel = world.engine.createObject("panel");
  panel->transform().SetParent(&root->transform(), false);
  button(panel, "gas", {1700, 200});
  button(panel, "wheel", {300, 300});
  GameObject* pause = box(root, "pause", {960, 1000}, {100, 100});
  // The click handler hides the panel in the middle of event delivery, which lets a later step
  // have the panel vanish between two lifts of the same frame.
  pause->AddComponent<Button>()->onClick.AddListener(pause, [panel] { panel->SetActive(false); });
  // Each step starts with a visible panel and an empty log, so the lists compared below hold
  // nothing from the step before.
  auto showPanel = [&] {
    panel->SetActive(true);
    events.clear();
  };

  // Hidden under a held finger, then lifted.
  raw.fingerDown(0, {1700, 200});
  frame();
  panel->SetActive(false);
  frame();
  // The release comes in the first frame after the hide, while the finger is still down, and there
  // is no Click since the button was not let go by the finger.
  EXPECT_EQ(events, (std::vector<std::string>{"gas:Down", "gas:Up"}));
  raw.fingerUp(0, {1700, 200});
  frame();
  EXPECT_EQ(events.size(), 2u);

  // Hidden in the middle of a drag: the drag ends too, and later moves go nowhere.
  showPanel();
  raw.fingerDown(0, {300, 300});
  frame();
  raw.fingerMove(0, {340, 300});
  frame();
  panel->SetActive(false);
  frame();
  raw.fingerMove(0, {380, 300});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"wheel:Down", "wheel:BeginDrag", "wheel:Drag", "wheel:Up",
                                              "wheel:EndDrag"}));
  // Lifts the finger before the next step puts finger 0 down again on another button.
  raw.fingerUp(0, {380, 300});
  frame();

  // Lifted in the frame another finger's click hides it: the lift still reaches it.
  showPanel();
  raw.fingerDown(0, {960, 1000});
  raw.fingerDown(1, {1700, 200});
  frame();
  raw.fingerUp(0, {960, 1000});
  raw.fingerUp(1, {1700, 200});
  frame();
  EXPECT_FALSE(panel->activeSelf());
  // Finger 0's lift clicks pause and hides the panel before finger 1's lift is handled. The gas
  // button still gets its Up, or the car would keep driving, but no Click. The pause button has no
  // Recorder, so it leaves nothing in the log.
  EXPECT_EQ(events, (std::vector<std::string>{"gas:Down", "gas:Up"}));

  // Hidden and shown again within a frame under a held finger: still held, released by the lift.
  showPanel();
  raw.fingerDown(0, {1700, 200});
  frame();
  // Both changes fall between two frames, so the event system finds the button active again when
  // it next runs, and must keep the press.
  panel->SetActive(false);
  panel->SetActive(true);
  frame();
  EXPECT_EQ(events, std::vector<std::string>{"gas:Down"});
  raw.fingerUp(0, {1700, 200});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"gas:Down", "gas:Up", "gas:Click"}));
}

TEST_F(UiTest, EventsGoToTheFirstHandlerUpTheHierarchy) {
  GameObject* root = canvas();
  GameObject* g = button(root, "accel", {500, 500});
  // The label has a picture but no handler, so the event climbs from it to the button. The press
  // and the release both start at the label, and must still count as a Click on the button.
  GameObject* label = box(g, "Label", {50, 50}, {80, 30});  // a text over the button catches the ray
  ASSERT_EQ(UI::raycast({500, 500}), label);
  raw.fingerDown(0, {500, 500});
  frame();
  raw.fingerUp(0, {500, 500});
  frame();
  EXPECT_EQ(events, (std::vector<std::string>{"accel:Down", "accel:Up", "accel:Click"}));
}

TEST_F(UiTest, CanvasGroupsStopRaycastsOrInteraction) {
  GameObject* root = canvas();
  GameObject* play = box(root, "play", {500, 500}, {100, 100});
  int clicks = 0;
  play->AddComponent<Button>()->onClick.AddListener(play, [&] { ++clicks; });
  GameObject* cover = box(root, "cover", {500, 500}, {400, 400});  // in front of the button
  auto tap = [&] {
    raw.fingerDown(0, {500, 500});
    frame();
    raw.fingerUp(0, {500, 500});
    frame();
  };
  // The cover has no handler, but it is a sibling of the button and not its child, so the event
  // has no way from it to the button and the tap is lost.
  tap();
  EXPECT_EQ(clicks, 0);
  auto* coverGroup = cover->AddComponent<CanvasGroup>();
  // The group makes the cover transparent to rays although its picture is still a raycast target.
  coverGroup->blocksRaycasts = false;
  tap();
  EXPECT_EQ(clicks, 1);
  auto* rootGroup = root->AddComponent<CanvasGroup>();
  // The root's group counts for everything below it, so the button stops reacting without having
  // been changed itself.
  rootGroup->interactable = false;
  tap();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(UI::raycast({500, 500}), play);  // still hit, only not interactable
  rootGroup->blocksRaycasts = false;
  EXPECT_EQ(UI::raycast({500, 500}), nullptr);
  coverGroup->blocksRaycasts = true;
  // Ignoring the parents ends the climb at the cover, so the root's refusal no longer counts and
  // the cover's own setting decides. The button below has no such group and stays shut out.
  coverGroup->ignoreParentGroups = true;
  EXPECT_EQ(UI::raycast({500, 500}), cover);
}

// The raycast as the sum of its parts: every drawn graphic, front to back, that takes pointers, whose groups
// let raycasts through and whose rectangle holds the point.
std::vector<UI::RaycastHit> raycastByParts(Vector2 point) {
  std::vector<UI::RaycastHit> hits;
  auto drawn = UI::graphicsInDrawOrder();
  // The list is in drawing order, back to front, so it is walked backwards to put the frontmost
  // hit first.
  for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) {
    Graphic* g = *it;
    if (!g->raycastTarget || !CanvasGroup::allowsRaycasts(g->gameObject())) continue;
    RectFrame f = RectTransform::frameOf(g->gameObject());
    // The point is taken into the object's own space, where the rectangle is upright, so turned
    // and scaled objects need no special case.
    if (f.local.Contains(f.toLocal(point))) hits.push_back({g, g->gameObject()});
  }
  return hits;
}

// The same parts again from the plain component queries, to check the ones above against.
void graphicsBelow(const GameObject* g, std::vector<Graphic*>& out) {
  // Walks depth first, a parent before its children and siblings in order, so later entries are
  // drawn over earlier ones. An inactive object cuts off its whole branch, while a disabled
  // graphic drops out alone.
  if (!g->activeInHierarchy()) return;
  for (Graphic* graphic : g->GetComponents<Graphic>())
    if (graphic->enabled()) out.push_back(graphic);
  for (const Transform* kid : g->transform().children()) graphicsBelow(kid->gameObject(), out);
}
// Climbs from the object to the root, and one enabled group that refuses is enough to shut the
// object out. "loud" stops at its own group and never sees the refusal of "quiet"; "groupOff" has
// the same group disabled, so the climb goes on and it is refused.
bool groupsLetRaycastsThrough(const GameObject* object) {
  bool allowed = true;
  for (const GameObject* g = object; g; g = g->parent()) {
    bool stop = false;
    for (CanvasGroup* group : g->GetComponents<CanvasGroup>()) {
      if (!group->enabled()) continue;
      allowed = allowed && group->blocksRaycasts;
      stop = stop || group->ignoreParentGroups;
    }
    // The climb stops only after the groups on this object have all been counted, so a group that
    // ignores its parents does not hide another one beside it.
    if (stop) break;
  }
  return allowed;
}

TEST_F(UiTest, RaycastMatchesGraphicsInDrawOrderFilteredByGroupsAndFrames) {
  struct Place {
    Vector2 anchorMin{0, 0}, anchorMax{0, 0}, pivot{0.5f, 0.5f}, position, size{100, 100};
    float angle = 0;
    Vector2 scale{1, 1};
  };
  auto add = [&](GameObject* parent, const std::string& name) {
    GameObject* g = world.engine.createObject(name);
    if (parent) g->transform().SetParent(&parent->transform(), false);
    return g;
  };
  auto placed = [&](GameObject* parent, const std::string& name, const Place& p) {
    GameObject* g = add(parent, name);
    auto* rt = g->AddComponent<RectTransform>();
    rt->anchorMin = p.anchorMin;
    rt->anchorMax = p.anchorMax;
    rt->pivot = p.pivot;
    rt->anchoredPosition = p.position;
    rt->sizeDelta = p.size;
    g->transform().setLocalEulerAngles({0, 0, p.angle});
    g->transform().setLocalScale({p.scale.x, p.scale.y, 1});
    g->AddComponent<Image>();
    return g;
  };
  auto group = [](GameObject* g, bool blocks, bool ignoreParents) {
    auto* cg = g->AddComponent<CanvasGroup>();
    cg->blocksRaycasts = blocks;
    cg->ignoreParentGroups = ignoreParents;
    return cg;
  };

  GameObject* hud = canvas(3);  // woke first, drawn after the lower orders
  GameObject* back = canvas(0);
  // In these units the back canvas has scale 1 on the 1280x720 screen and 1.5 on the 2340x1080
  // one, so the same layout is tested at different scales.
  back->GetComponent<Canvas>()->referenceResolution = {1280, 720};
  back->GetComponent<Canvas>()->matchWidthOrHeight = 1;
  GameObject* tie = canvas(3);                  // same order as the hud: drawn after it
  GameObject* holder = add(nullptr, "holder");  // a group above a canvas mutes all of it
  group(holder, false, false);
  GameObject* muted = add(holder, "muted");
  muted->AddComponent<Canvas>()->sortingOrder = 1;

  GameObject* panel = placed(
      back, "panel", {{0.1f, 0.2f}, {0.7f, 0.9f}, {0.3f, 0.6f}, {40, -25}, {-60, 30}, 25, {1.4f, 0.7f}});
  // The negative x scale mirrors this box inside a parent that is itself turned and unevenly
  // scaled, so the way from screen to local space must undo a flip too.
  GameObject* inner =
      placed(panel, "inner", {{1, 0}, {1, 0}, {1, 0}, {-10, 15}, {380, 190}, -60, {-1, 1.2f}});
  GameObject* fill = add(inner, "fill");  // no rectangle of its own: fills the inner one
  fill->AddComponent<Image>();
  // This second picture is drawn but takes no pointers, so it belongs in the drawing order while a
  // hit reports the object once, through the first picture.
  fill->AddComponent<Image>()->raycastTarget = false;
  GameObject* quiet = placed(panel, "quiet", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {30, 10}, {-200, -150}, -10});
  group(quiet, false, false);
  quiet->AddComponent<Recorder>();
  placed(quiet, "stillQuiet", {.position = {50, 60}, .size = {300, 200}});
  group(placed(quiet, "loud", {.position = {250, 120}, .size = {260, 180}, .angle = 45}), true, true);
  group(placed(quiet, "groupOff", {.position = {420, 80}, .size = {200, 200}}), true, true)
      ->setEnabled(false);
  GameObject* hidden = placed(panel, "hidden", {.position = {200, 200}, .size = {500, 500}});
  placed(hidden, "underHidden", {.position = {100, 100}, .size = {300, 300}});
  hidden->SetActive(false);
  GameObject* nested =
      placed(back, "nested", {{1, 1}, {1, 1}, {0, 0}, {-400, -350}, {400, 250}, 90, {0.8f, 1.3f}});
  nested->AddComponent<Canvas>()->sortingOrder = 99;  // inside another canvas: no order of its own
  GameObject* inNested = placed(nested, "inNested", {.position = {120, 90}, .size = {150, 120}, .angle = 15});
  inNested->AddComponent<Recorder>();
  inNested->AddComponent<Text>();  // a second graphic, of another kind
  GameObject* faded = placed(inNested, "faded", {.position = {40, 30}, .size = {200, 60}});
  // The group is a subclass of CanvasGroup, so a lookup by exact type would miss it and let
  // "faded" be hit.
  faded->AddComponent<FadeGroup>()->blocksRaycasts = false;

  placed(hud, "hudWide", {{0, 0}, {1, 0}, {0.5f, 0}, {0, 60}, {-300, 240}});
  placed(hud, "hudOff", {.position = {900, 500}, .size = {400, 300}})
      ->GetComponent<Image>()
      ->setEnabled(false);
  placed(hud, "hudRound",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {-120, 80}, {350, 350}, 30, {1.1f, 0.9f}});
  placed(tie, "tieBox", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {-300, -100}, {500, 300}});
  placed(muted, "mutedBox", {.position = {600, 400}, .size = {700, 500}});
  group(placed(muted, "unmuted", {.position = {700, 350}, .size = {300, 300}, .angle = -20}), true, true);

  auto names = [](const std::vector<UI::RaycastHit>& hits) {
    std::string s;
    for (const auto& h : hits) s += h.gameObject->name() + " ";
    return s;
  };
  for (Vector2 screen : {Vector2{1280, 720}, Vector2{2340, 1080}}) {
    Screen::setSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    std::vector<Graphic*> drawn;
    // The roots are listed by sorting order, 0, 1, 3 and 3, with the tie going to the canvas
    // created first.
    for (GameObject* root : {back, muted, hud, tie}) graphicsBelow(root, drawn);
    ASSERT_EQ(UI::graphicsInDrawOrder(), drawn);
    for (Graphic* g : drawn)
      EXPECT_EQ(CanvasGroup::allowsRaycasts(g->gameObject()), groupsLetRaycastsThrough(g->gameObject()))
          << g->gameObject()->name();
    std::set<std::string> everHit;
    size_t stacked = 0;
    // The uneven steps spread the points over the screen without lining up with the round numbers
    // of the layout. The smaller screen gets 55 rows of 82 points, 4510 in all.
    for (float y = 0.5f; y < screen.y; y += 13.25f)
      for (float x = 0.25f; x < screen.x; x += 15.75f) {
        auto hits = UI::raycastAll({x, y});
        auto expected = raycastByParts({x, y});
        // Comparing the names first gives a readable message. It also proves both lists equally
        // long, since no name holds a space, which keeps the index into `expected` below within
        // range.
        ASSERT_EQ(names(hits), names(expected)) << "at " << x << ", " << y << " on " << screen.x;
        // "inNested" carries a picture and a text under one name, so only the pointers tell
        // whether those two hits come in the right order.
        for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].graphic, expected[i].graphic);
        EXPECT_EQ(UI::raycast({x, y}), hits.empty() ? nullptr : hits.front().gameObject);
        for (const auto& h : hits) everHit.insert(h.gameObject->name());
        stacked += hits.size() >= 3;
      }
    // The layout is one where every kind of object is reached or shut out somewhere on the screen.
    EXPECT_EQ(everHit, (std::set<std::string>{"panel", "inner", "fill", "loud", "nested", "inNested",
                                              "hudWide", "hudRound", "tieBox", "unmuted"}))
        << screen.x;
    // Front-to-back order means little where a single object is hit, so somewhere at least three
    // hits must lie on top of each other.
    EXPECT_GT(stacked, 0u);
  }
}

TEST_F(UiTest, EventTriggerRunsContentBindingsAndCodeEntriesInOrder) {
  world.addScene("Hud", R"([
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "gas", "components": [
        {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0],
                                             "anchoredPosition": [300, 300]}},
        {"type": "Image", "fields": {"sprite": "pedal_gas"}},
        {"type": "UiCounter", "id": "counter"},
        {"type": "EventTrigger", "fields": {"triggers": [
          {"eventID": "PointerDown", "callback": [{"target": {"ref": "counter"}, "method": "Hit"}]},
          {"eventID": "PointerUp", "callback": []}]}}]}]}])");
  ASSERT_TRUE(world.engine.loadSceneNow("Hud"));
  auto* trigger = GameObject::Find("gas")->GetComponent<EventTrigger>();
  ASSERT_EQ(trigger->triggers.size(), 2u);
  trigger->add(EventTriggerType::PointerDown, trigger, [&](PointerEventData& e) {
    events.push_back("down at " + toString(e.position));
    e.Use();
  });
  // The second trigger came from the scene with an empty callback list, and the size check above
  // makes index 1 valid. Code can thus add to an entry that the content declared.
  trigger->triggers[1].callback.AddListener(trigger, [&](PointerEventData&) { events.push_back("up"); });
  raw.fingerDown(0, {300, 300});
  frame();
  raw.fingerUp(0, {300, 300});
  frame();
  EXPECT_EQ(events,
            (std::vector<std::string>{"UiCounter:Hit", "down at " + toString(Vector2{300, 300}), "up"}));
}

TEST_F(UiTest, CodeListenersOfADestroyedOwnerAreSkippedAndDropped) {
  GameObject* play = box(canvas(), "play", {500, 500}, {100, 100});
  auto* button = play->AddComponent<Button>();
  auto* trigger = play->AddComponent<EventTrigger>();
  GameObject* panel = world.engine.createObject("panel");
  auto* owner = panel->AddComponent<UiCounter>();
  // The owner sits on another object than the button, so destroying the panel kills this listener
  // and leaves the button and its other listener working.
  button->onClick.AddListener(owner, [owner] { owner->Hit(); });
  button->onClick.AddListener(play, [] { events.push_back("play click"); });
  trigger->add(EventTriggerType::PointerDown, owner, [owner](PointerEventData&) { owner->Hit(); });
  trigger->add(EventTriggerType::PointerDown, trigger,
               [](PointerEventData&) { events.push_back("play down"); });
  auto tap = [&] {
    events.clear();
    raw.fingerDown(0, {500, 500});
    frame();
    raw.fingerUp(0, {500, 500});
    frame();
  };
  tap();
  EXPECT_EQ(events, (std::vector<std::string>{"UiCounter:Hit", "play down", "UiCounter:Hit", "play click"}));
  Destroy(panel);
  // A frame passes before the next tap, so the listeners are tried against an owner that is
  // already gone.
  frame();
  tap();
  EXPECT_EQ(events, (std::vector<std::string>{"play down", "play click"}));
  button->onClick.AddListener(play, [] {});
  // Two live listeners remain, the "play click" one and the empty one just added. The count would
  // be 3 if the dead one were still kept.
  EXPECT_EQ(button->onClick.listenerCount(), 2u);  // the dead owner's listener does not pile up
}

// A pointer handler that throws is logged like any other handler; the frame, and the next press, go on.
TEST_F(UiTest, APointerHandlerThatThrowsIsLoggedAndTheFrameGoesOn) {
  GameObject* play = box(canvas(), "play", {500, 500}, {100, 100});
  auto* trigger = play->AddComponent<EventTrigger>();
  Ref<GameObject> gone = world.engine.createObject("gone");
  Destroy(gone.get());
  frame();
  // The captured reference points to a destroyed object, and using it throws. That gives a
  // realistic failure inside the handler.
  trigger->add(EventTriggerType::PointerDown, trigger, [gone](PointerEventData&) { (void)gone->name(); });
  trigger->add(EventTriggerType::PointerUp, trigger, [](PointerEventData&) { events.push_back("up"); });
  engine::test::LogCapture log;
  for (int press = 0; press < 2; ++press) {
    raw.fingerDown(0, {500, 500});
    frame();
    raw.fingerUp(0, {500, 500});
    frame();
  }
  // The failed press still counts as a press: its release arrives both times, and the first
  // failure does not switch off the second.
  EXPECT_EQ(events, (std::vector<std::string>{"up", "up"}));
  ASSERT_EQ(log.errors().size(), 2u);
  EXPECT_NE(log.errors()[0].find("EventTrigger.OnPointerDown on Canvas/play threw: "), std::string::npos)
      << log.errors()[0];
}

TEST(RichText, ParsesColourMarkupAndKeepsUnknownTagsAsText) {
  Text::Run base{"", Color::white(), false, false, 40};
  // Unmarked text takes the base style and makes a run of its own between marked parts, so the
  // space after LEVEL is a separate run.
  auto runs = Text::parseRichText("<color=red>LEVEL</color> <b>01</b> <x>a</color>", base);
  ASSERT_EQ(runs.size(), 4u);
  EXPECT_EQ(runs[0], (Text::Run{"LEVEL", Color::red(), false, false, 40}));
  EXPECT_EQ(runs[1], (Text::Run{" ", Color::white(), false, false, 40}));
  EXPECT_EQ(runs[2], (Text::Run{"01", Color::white(), true, false, 40}));
  // The unknown tag stays as text, and so does the closing colour tag, because no colour is open
  // at that point. They join the space before them in a single run.
  EXPECT_EQ(runs[3].text, " <x>a</color>");
  auto hex = Text::parseRichText("<color=#00FF0080>ok</color>", base);
  ASSERT_EQ(hex.size(), 1u);
  EXPECT_NEAR(hex[0].color.g, 1.0f, 1e-6f);
  // The last two hex digits are the alpha: 80 is 128, so 128 / 255 is about 0.502.
  EXPECT_NEAR(hex[0].color.a, 128 / 255.0f, 1e-6f);
}

}  // namespace
