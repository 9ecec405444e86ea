// The menu as it ships, with every advert network filling: at every phone and tablet shape, with and without
// a notch's safe area, no button of any menu view (nor anything drawn with it: caption, price, lock) lies
// under the banner or the MREC shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ads/ad_manager.h"
#include "ads/admob_ads_controller.h"
#include "diagnostics/thread_save_executor.h"
#include "platform/automation/automation.h"
#include "platform/core/device.h"
#include "platform/core/game_object.h"
#include "platform/runtime/runtime.h"
#include "platform/ui/ui.h"
#include "state/static_variables.h"
#include "support/phone_shapes.h"
#include "support/test_world.h"
#include "vehicle/car_color.h"

using engine::GameObject;
using engine::Rect;

namespace {

struct View {
  const char* name;
  const char* enter;   // script lines from the home screen with car 0 on show
  const char* leave;   // script lines back to it
  const char* advert;  // the advert format shown over the view: "banner" or "mrec"
  const char* shows;   // a control the view is about, pressable
};

const View kViews[] = {
    {"home", "", "", "banner", "Canvas/Menu/play"},
    {"home with a locked car", "tap nextCar", "tap previousCar", "banner", "buyAd"},
    {"garage with a colour tried on", "tap upgrade\ntap color5", "key escape\nframes 2", "banner", "colorAd"},
    {"coin shop", "tap shop", "key escape\nframes 2", "banner", "freeCoins"},
    {"level selection", "tap play", "key escape\nframes 2", "banner", "level1"},
    {"not enough coins", "tap nextCar\ntap buyCoins", "key escape\nframes 2\ntap previousCar", "banner",
     "Canvas/popupPanel/window/yes"},
    {"daily reward due", "clock 2026-03-06T15:00:00\nwait 2", "key escape\nframes 2", "banner", "claim"},
    {"quit question", "key escape\nframes 2", "key escape\nframes 2", "mrec", "Canvas/Quit_Panel/window/yes"},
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

// The advert stand-ins' banners of `format` on screen, whichever network serves them ("AdBanner admob mrec").
std::vector<GameObject*> shownAdverts(engine::Engine& engine, const std::string& format) {
  std::vector<GameObject*> out;
  if (GameObject* overlay = engine.find("AdOverlay"))
    for (engine::Transform* t : overlay->transform().children()) {
      const std::string& name = t->gameObject()->name();
      if (t->gameObject()->activeInHierarchy() && name.starts_with("AdBanner ") &&
          name.ends_with(" " + format))
        out.push_back(t->gameObject());
    }
  return out;
}

bool within(const GameObject* g, const GameObject* ancestor) {
  for (const engine::Transform* t = &g->transform(); t; t = t->parent())
    if (t->gameObject() == ancestor) return true;
  return false;
}

// A finger at the button's centre would reach it but for the adverts: no panel over it (a popup's backdrop
// over the home screen) takes the pointer first.
bool inView(GameObject* g) {
  for (const engine::UI::RaycastHit& hit : engine::UI::raycastAll(engine::UI::centreOf(g)))
    if (!underAdverts(hit.gameObject)) return within(hit.gameObject, g);
  return false;
}

// Every active button of the menu's canvas in view and every drawn thing inside it that meets `advert`.
std::vector<std::string> coveredControls(engine::Engine& engine, const Rect& advert) {
  std::vector<std::string> out;
  engine.forEachObject([&](GameObject* g) {
    auto* button = g->GetComponent<engine::Button>();
    if (!button || !g->activeInHierarchy() || underAdverts(g) || !inView(g)) return;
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

// What outlives an engine run, back to a fresh process.
void resetProcessState() {
  AdManager::_instance.reset();
  AdmobAdsController::resetForTests();
  ThreadSaveExecutor::clearTasks();
  ThreadSaveExecutor::Instance.reset();
  CarColor::Instance.reset();
  Static_Variables::ResetValue();
  Static_Variables::carIndex = 0;
  Static_Variables::selectedColorIndex = 0;
  Static_Variables::Level_Selected = 0;
  Static_Variables::Is_Next = false;
}

class MenuAdvertLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { resetProcessState(); }
  void TearDown() override { resetProcessState(); }
};

}  // namespace

TEST_F(MenuAdvertLayoutTest, NoAdvertCoversAControlOnAnyScreenShape) {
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
  const std::vector<testing_support::PhoneShape> shapes = testing_support::phoneShapes();
  for (const View& view : kViews) {
    SCOPED_TRACE(view.name);
    run(view.enter);
    for (const auto& shape : shapes) {
      SCOPED_TRACE(shape.name());
      engine::Screen::setSize(shape.width, shape.height);
      run(shape.safeAreaLine() + "frames 2");
      GameObject* control = runtime.engine().find(view.shows);
      if (!control) {
        ADD_FAILURE() << view.shows << " is not shown";
        continue;
      }
      EXPECT_TRUE(control->GetComponent<engine::Button>()->IsInteractable()) << view.shows;
      std::vector<GameObject*> adverts = shownAdverts(runtime.engine(), view.advert);
      if (adverts.size() != 1) {
        ADD_FAILURE() << adverts.size() << " " << view.advert << " adverts on show, not one";
        continue;
      }
      const Rect rect = adverts[0]->GetComponent<engine::RectTransform>()->screenRect();
      EXPECT_GT(rect.width * rect.height, 0);
      const std::vector<std::string> covered = coveredControls(runtime.engine(), rect);
      std::string list;
      for (const std::string& c : covered) list += "\n  " + c;
      EXPECT_TRUE(covered.empty()) << adverts[0]->name() << " " << toText(rect) << " covers:" << list;
    }
    run(view.leave);
  }
}
