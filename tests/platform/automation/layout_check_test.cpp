/*
 * Builds small canvases in a test world and checks which findings LayoutCheck reports for them. A
 * fixture supplies a screen that gives no findings; a table case changes it through its build
 * function and lists the findings it must then give, so a missed problem and a false alarm both
 * fail. Labels are measured by a fixed-width rule, not a real font, which makes the percentages in
 * the expected text predictable.
 */
#include "platform/automation/layout_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/device.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using namespace engine;

namespace {

// Labels measured as a monospaced font: each character 0.6 of the size wide, a line 1.2 of it high, one line.
float fakeFit(const Text& label, float width, float height, float pixelsPerUnit) {
  float px = static_cast<float>(label.fontSize) * pixelsPerUnit;
  float w = static_cast<float>(label.plainText().size()) * 0.6f * px, h = 1.2f * px;
  // Capped at 1, so a label is not enlarged. The 21 characters of DAILY REWARD CALENDAR at 40 px
  // are 504 px wide, and a box 200 px wide gives 200 / 504, about 0.40.
  float shrink = std::min({1.0f, width / w, height / h});
  // 0 means that no size fits: CONGRATULATIONS in 40 px gives 40 / 360, about 4.4 px, under the 6
  // px floor.
  return shrink * px < 6 ? 0 : shrink;
}

// A 1920x1080 screen (canvas scale 1) with a home screen that passes: two buttons apart, a label that fits, a
// full-screen drag area behind them.
class Fixture {
 public:
  Fixture() {
    Screen::setSize(1920, 1080);
    canvas = world.engine.createObject("Canvas");
    canvas->AddComponent<Canvas>();
    // Created first, so it lies behind the buttons and whatever a case adds to the canvas.
    GameObject* drag = box(canvas, "dragArea", {960, 540}, {1920, 1080});
    drag->AddComponent<EventTrigger>();
    button(canvas, "play", {1600, 300}, {300, 120});
    button(canvas, "shop", {300, 300}, {300, 120});
    label(canvas, "title", {960, 900}, {800, 120}, "BARRICADE", 80);
  }

  GameObject* object(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject* g = world.engine.createObject(name);
    g->transform().SetParent(&parent->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    // Both anchors at the parent's bottom-left corner make the position an offset from that
    // corner, so a case can give plain screen coordinates: centre (1600, 300) with size 300 x 120
    // is reported as [1450 240 300 120].
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->anchoredPosition = centre;
    rt->sizeDelta = size;
    return g;
  }
  GameObject* box(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject* g = object(parent, name, centre, size);
    g->AddComponent<Image>();
    return g;
  }
  GameObject* button(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size) {
    GameObject* g = box(parent, name, centre, size);
    g->AddComponent<Button>();
    return g;
  }
  GameObject* label(GameObject* parent, const std::string& name, Vector2 centre, Vector2 size,
                    const std::string& text, int fontSize) {
    GameObject* g = object(parent, name, centre, size);
    auto* t = g->AddComponent<Text>();
    t->text = text;
    t->fontSize = fontSize;
    // A label must not take presses, or a caption would stand between a press and the button it is
    // drawn on.
    t->raycastTarget = false;
    return g;
  }
  // The advert overlay's canvas in front of everything, with a banner at the bottom centre.
  void banner() {
    GameObject* overlay = world.engine.createObject("AdOverlay");
    overlay->AddComponent<Canvas>()->sortingOrder = 1000;
    box(overlay, "AdBanner admob banner", {960, 62.5f}, {800, 125});
  }

  // Each finding as "rule: what".
  std::vector<std::string> findings() {
    std::vector<std::string> out;
    for (const auto& f : LayoutCheck::run(fakeFit)) out.push_back(f.rule + ": " + f.what);
    return out;
  }

  testing_support::TestWorld world;
  GameObject* canvas = nullptr;
};

struct Case {
  const char* name;
  std::function<void(Fixture&)> build;
  std::vector<std::string> expected;  // "rule: the start of what it says"
};

const Case kCases[] = {
    {"the fixture passes", [](Fixture&) {}, {}},
    {"two buttons that overlap",
     [](Fixture& f) {
       f.button(f.canvas, "privacy", {1600, 400}, {300, 120});
     },
     {"overlap: Canvas/play [1450 240 300 120] and Canvas/privacy [1450 340 300 120] share [1450 340 300 "
      "20]"}},
    {"buttons that touch along an edge do not overlap",
     [](Fixture& f) {
       // Starts at y 360.5, half a unit above play's top edge at 360.
       f.button(f.canvas, "privacy", {1600, 420.5f}, {300, 120});
     },
     {}},
    {"a button past the screen's right edge",
     [](Fixture& f) {
       f.button(f.canvas, "next", {1880, 600}, {160, 160});
     },
     {"off-screen: Canvas/next [1800 520 160 160] past the right by 40 px"}},
    {"a button in the notch's strip of the safe area",
     [](Fixture& f) {
       // The safe area ends at x 1920 - 86 = 1834 and the button at 1900, hence 66 px.
       Screen::setSafeInsets(86, 0, 86, 43);
       f.button(f.canvas, "sound", {1850, 900}, {100, 100});
     },
     {"outside-safe: Canvas/sound [1800 850 100 100] past the safe area's right by 66 px"}},
    {"a safe area that leaves every control alone",
     [](Fixture&) { Screen::setSafeInsets(86, 0, 86, 43); },
     {}},
    {"a strip's pages outside its window are neither off screen nor overlapping",
     [](Fixture& f) {
       GameObject* window = f.object(f.canvas, "window", {960, 600}, {1000, 300});
       // The mask shows x 460 to 1460, and positions inside it count from 460: level9 spans 1385
       // to 1535, with the part past 1460 hidden. The back button starts at 1480, so it meets only
       // that hidden part.
       window->AddComponent<RectMask2D>();
       GameObject* strip = f.box(window, "strip", {1500, 150}, {3000, 300});
       strip->AddComponent<EventTrigger>();
       f.button(strip, "level1", {500, 150}, {150, 150});    // inside the window
       f.button(strip, "level21", {2500, 150}, {150, 150});  // two pages on, past the screen's edge
       f.button(strip, "level9", {1000, 150}, {150, 150});   // half in the window
       // In front of the window, beside it: only the hidden half of level9 lies under it.
       f.button(f.canvas, "back", {1530, 600}, {100, 100});
     },
     {}},
    {"a button under the banner",
     [](Fixture& f) {
       f.banner();
       // Reaches down to y 90, below the banner's top at 125; the next case's 140 clears it.
       f.button(f.canvas, "claim", {960, 150}, {300, 120});
     },
     {"under-advert: Canvas/claim [810 90 300 120] under AdOverlay/AdBanner admob banner [560 0 800 125]"}},
    {"the banner covers no control when they are apart",
     [](Fixture& f) {
       f.banner();
       f.button(f.canvas, "claim", {960, 200}, {300, 120});
     },
     {}},
    {"a button below the touch target size",
     [](Fixture& f) {
       f.button(f.canvas, "close", {960, 540}, {120, 80});
     },
     {"small-target: Canvas/close [900 500 120 80] is smaller than 90 px"}},
    {"a label too long for its box",
     [](Fixture& f) {
       f.label(f.canvas, "caption", {960, 700}, {200, 60}, "DAILY REWARD CALENDAR", 40);
     },
     {"text: Canvas/caption \"DAILY REWARD CALENDAR\" at 40 units (40 px) in [860 670 200 60] fits only "
      "shrunk "
      "to 40 %"}},
    {"a label that fits once shrunk a little",
     [](Fixture& f) {
       // 12 characters need 288 px, so the label shrinks to about 69 %, which is accepted.
       f.label(f.canvas, "caption", {960, 700}, {200, 60}, "DAILY REWARD", 40);
     },
     {}},
    {"a label that fits at no size",
     [](Fixture& f) {
       f.label(f.canvas, "caption", {960, 700}, {40, 60}, "CONGRATULATIONS", 40);
     },
     {"text: Canvas/caption \"CONGRATULATIONS\" at 40 units (40 px) in [940 670 40 60] does not fit even at "
      "the "
      "smallest size"}},
    {"a transparent or empty label is not measured",
     [](Fixture& f) {
       f.label(f.canvas, "hidden", {960, 700}, {40, 60}, "CONGRATULATIONS", 40)
           ->GetComponent<Text>()
           ->color.a = 0;
       // The box is far too small for three spaces, so measuring this label would give a finding.
       f.label(f.canvas, "blank", {960, 600}, {1, 1}, "   ", 40);
     },
     {}},
    {"a control's own parts are not controls beside it",
     [](Fixture& f) {
       GameObject* claim = f.button(f.canvas, "claim", {960, 500}, {300, 120});
       // Lies wholly within claim, which would be an overlap if the two were not parent and child.
       f.button(claim, "double", {100, 60}, {120, 100});
     },
     {}},
    {"a control covered by a panel in front is not reached",
     [](Fixture& f) {
       // Spans x 1300 to 1900 and y 100 to 500, hiding play completely; play then counts as out of
       // reach, not as overlapped.
       f.box(f.canvas, "shopPanel", {1600, 300}, {600, 400});
     },
     {}},
    {"a button that cannot be pressed is no control",
     [](Fixture& f) {
       // 60 units is below the 90 px target size, so a finding would appear if this still counted
       // as a control.
       f.button(f.canvas, "locked", {1600, 400}, {60, 60})->GetComponent<Button>()->interactable = false;
     },
     {}},
    {"a counter drawn over part of a button",
     [](Fixture& f) {
       GameObject* counter = f.box(f.canvas, "coinCounter", {1700, 340}, {300, 96});
       // Lets presses through to play, so play is still a control although partly hidden. The
       // counter's graphic and its label are then reported one by one.
       counter->GetComponent<Image>()->raycastTarget = false;
       f.label(counter, "coins", {150, 48}, {200, 80}, "500", 40);
     },
     {"covered: Canvas/coinCounter [1550 292 300 96] is drawn over Canvas/play [1450 240 300 120]",
      "covered: Canvas/coinCounter/coins [1600 300 200 80] is drawn over Canvas/play [1450 240 300 120]"}},
    {"what is drawn behind a button, or is a button's own, or cannot be seen covers nothing",
     [](Fixture& f) {
       GameObject* behind = f.box(f.canvas, "card", {1600, 300}, {400, 200});
       behind->transform().SetSiblingIndex(1);  // after the drag area, before the buttons
       behind->GetComponent<Image>()->raycastTarget = false;
       f.label(f.world.engine.find("play"), "caption", {150, 60}, {280, 100}, "PLAY", 40);
       GameObject* clear = f.box(f.canvas, "shade", {1600, 300}, {200, 100});
       clear->GetComponent<Image>()->raycastTarget = false;
       clear->GetComponent<Image>()->color.a = 0;
       f.label(f.canvas, "blank", {1600, 300}, {200, 100}, " ", 40);
     },
     {}},
    {"a hold button with a pointer handler is a control",
     [](Fixture& f) {
       // There is no Button here: the EventTrigger is enough to make it a control.
       f.box(f.canvas, "gas", {1600, 400}, {300, 120})->AddComponent<EventTrigger>();
     },
     {"overlap: Canvas/play [1450 240 300 120] and Canvas/gas [1450 340 300 120]"}},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// without it a failing case would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class LayoutCheckTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutCheckTest, FindsWhatIsWrongAndNothingElse) {
  Fixture f;
  GetParam().build(f);
  std::vector<std::string> found = f.findings();
  // Stops here on a different count, which keeps the index below within both lists. Findings are
  // compared by position, so their order is part of what is expected.
  ASSERT_EQ(found.size(), GetParam().expected.size()) << ::testing::PrintToString(found);
  for (size_t i = 0; i < found.size(); ++i)
    EXPECT_TRUE(found[i].starts_with(GetParam().expected[i])) << found[i] << "\nexpected\n"
                                                              << GetParam().expected[i];
}

INSTANTIATE_TEST_SUITE_P(Rules, LayoutCheckTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // Test names may hold only letters, digits and underscores and must be
                           // unique, so two case names that differ only in punctuation would
                           // clash.
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

TEST(LayoutCheckScreen, NamesTheScreenAndItsSafeArea) {
  testing_support::TestWorld world;
  Screen::setSize(2400, 1080);
  EXPECT_EQ(LayoutCheck::screenText(), "2400x1080 safe [0 0 2400 1080]");
}

}  // namespace
