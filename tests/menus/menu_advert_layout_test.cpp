// The menu as it ships, with every advert network filling: on a 16:9, a 20:9 and a 4:3 screen, no button of
// any menu view (nor anything drawn with it: caption, price, lock) lies under the banner or the MREC shown.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/automation.h"
#include "platform/core/game_object.h"
#include "platform/core/runtime.h"
#include "platform/services/device.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using engine::GameObject;
using engine::Rect;

namespace {

struct Shape {
  int width, height;
};
constexpr Shape kShapes[] = {{1920, 1080}, {2400, 1080}, {1024, 768}};

struct View {
  const char* name;
  const char* enter;   // script lines from the home screen with car 0 on show
  const char* leave;   // script lines back to it
  const char* advert;  // the advert object shown over the view
  const char* shows;   // a control the view is about, pressable
};

const View kViews[] = {
    {"home", "", "", "AdBanner admob banner", "Canvas/Menu/play"},
    {"home with a locked car", "tap nextCar", "tap previousCar", "AdBanner admob banner", "buyAd"},
    {"garage with a colour tried on", "tap upgrade\ntap color5", "key escape\nframes 2",
     "AdBanner admob banner", "colorAd"},
    {"coin shop", "tap shop", "key escape\nframes 2", "AdBanner admob banner", "freeCoins"},
    {"level selection", "tap play", "key escape\nframes 2", "AdBanner admob banner", "level1"},
    {"not enough coins", "tap nextCar\ntap buyCoins", "key escape\nframes 2\ntap previousCar",
     "AdBanner admob banner", "Canvas/popupPanel/window/yes"},
    {"daily reward due", "clock 2026-03-06T15:00:00\nwait 2", "key escape\nframes 2", "AdBanner admob banner",
     "claim"},
    {"quit question", "key escape\nframes 2", "key escape\nframes 2", "AdBanner admob mrec",
     "Canvas/Quit_Panel/window/yes"},
};

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string toText(const Rect& r) {
  std::ostringstream s;
  s << "[" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << "]";
  return s.str();
}

bool underAdverts(const GameObject* g) {
  for (const engine::Transform* t = &g->transform(); t; t = t->parent())
    if (t->gameObject()->name() == "AdOverlay") return true;
  return false;
}

// Every active button of the menu's canvas and every drawn thing inside it that meets `advert`.
std::vector<std::string> coveredControls(engine::Engine& engine, const Rect& advert) {
  std::vector<std::string> out;
  engine.forEachObject([&](GameObject* g) {
    auto* button = g->GetComponent<engine::Button>();
    if (!button || !g->activeInHierarchy() || underAdverts(g)) return;
    auto check = [&](GameObject* part) {
      auto* rt = part->GetComponent<engine::RectTransform>();
      if (!part->activeInHierarchy() || !rt || !part->GetComponent<engine::Graphic>()) return;
      const Rect r = rt->screenRect();
      if (overlaps(r, advert)) out.push_back(part->path() + " " + toText(r));
    };
    check(g);
    for (engine::Graphic* c : g->GetComponentsInChildren<engine::Graphic>())
      if (c->gameObject() != g) check(c->gameObject());
  });
  return out;
}

}  // namespace

TEST(MenuAdvertLayoutTest, NoAdvertCoversAControlOnAnyScreenShape) {
  testing_support::TempDir save;
  engine::RuntimeOptions options;
  options.headless = true;
  options.assetsDir = BARRICADE_ASSETS_DIR;
  options.saveDir = save.path();
  options.clock = "2026-03-05T14:00:00";
  options.adsProfile = "all=fill";
  options.logToStderr = false;
  engine::Runtime runtime(options);
  ASSERT_TRUE(runtime.start());
  auto run = [&](const std::string& script) {
    std::ostringstream out, err;
    ASSERT_EQ(engine::Automation::runText(runtime, script + "\n", out, err), 0) << script << "\n"
                                                                                << err.str();
  };
  run("wait 10\nexpect-scene Menu");
  for (const View& view : kViews) {
    SCOPED_TRACE(view.name);
    run(view.enter);
    for (const Shape& shape : kShapes) {
      SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
      engine::Screen::setSize(shape.width, shape.height);
      run("frames 2");
      GameObject* control = runtime.engine().find(view.shows);
      if (!control) {
        ADD_FAILURE() << view.shows << " is not shown";
        continue;
      }
      EXPECT_TRUE(control->GetComponent<engine::Button>()->IsInteractable()) << view.shows;
      GameObject* advert = runtime.engine().find("AdOverlay/" + std::string(view.advert));
      if (!advert) {
        ADD_FAILURE() << "no " << view.advert << " on show";
        continue;
      }
      const Rect rect = advert->GetComponent<engine::RectTransform>()->screenRect();
      EXPECT_GT(rect.width * rect.height, 0);
      const std::vector<std::string> covered = coveredControls(runtime.engine(), rect);
      std::string list;
      for (const std::string& c : covered) list += "\n  " + c;
      EXPECT_TRUE(covered.empty()) << view.advert << " " << toText(rect) << " covers:" << list;
    }
    run(view.leave);
  }
}
