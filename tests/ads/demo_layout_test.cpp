// The advert test panel keeps every one of its controls clear of the banner and the MREC it shows, on the
// screen shapes of the phones it runs on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/phone_shapes.h"
#include "support/run_game.h"

namespace {

using nlohmann::json;

struct Box {
  double x, y, w, h;
  bool intersects(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

Box boxOf(const json& line) {
  const json& r = line.at("rect");
  return {r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
}

// The names of the scene's objects that carry a button, from the scene file itself.
std::vector<std::string> buttonsOfTheScene() {
  json scene = json::parse(std::ifstream(std::string(BARRICADE_ASSETS_DIR) + "/scenes/ad_test.json"));
  std::vector<std::string> names;
  std::vector<const json*> open{&scene["objects"]};
  while (!open.empty()) {
    const json* list = open.back();
    open.pop_back();
    for (const json& object : *list) {
      for (const json& component : object.value("components", json::array()))
        if (component.value("type", "") == "Button") names.push_back(object.value("name", ""));
      if (object.contains("children")) open.push_back(&object["children"]);
    }
  }
  return names;
}

}  // namespace

// One run shows both adverts, then lays the panel out at every shape, with no safe area and with a notch's
// strips (8 % of the shorter side left and right, 4 % at the bottom), and dumps it each time.
TEST(DemoLayoutTest, NoControlIsUnderTheBannerOrTheMRecAtAnyScreenShape) {
  const std::vector<std::string> buttons = buttonsOfTheScene();
  ASSERT_EQ(buttons.size(), 8u);
  using testing_support::PhoneShape;
  const std::vector<PhoneShape> shapes = testing_support::phoneShapes();
  auto area = [](const PhoneShape& s) {
    return Box{double(s.side()), double(s.bottom()), double(s.width - 2 * s.side()),
               double(s.height - s.bottom())};
  };

  std::string script = "wait 5\nexpect-scene AdTest\ntap showBanner\ntap showMRec\nwait 0.5\n";
  for (const PhoneShape& s : shapes) script += s.scriptLines() + "frames 1\ndump scene\n";
  script +=
      "screen-size 1920 1080\nsafe-area 0 0 0 0\nframes 1\ntap hideMRec\ntap hideBanner\nwait 0.5\n"
      "expect-ad none\ndump ads\n";
  testing_support::TempDir dir;
  testing_support::GameRun r = testing_support::runGame("--scene AdTest --ads all=fill", script, dir);
  ASSERT_EQ(r.status, 0) << r.out;

  // The dumps in order; each starts again at the scene's first object.
  struct Dump {
    std::vector<Box> adverts;
    std::vector<std::pair<std::string, Box>> controls;
  };
  std::vector<Dump> dumps;
  std::string first, adsAfterHiding;
  std::istringstream in(r.out);
  for (std::string text; std::getline(in, text);) {
    if (text.starts_with("{\"banners\"")) adsAfterHiding = text;
    if (!text.starts_with("{\"active\"")) continue;
    json line = json::parse(text);
    const std::string path = line.value("path", "");
    if (dumps.empty() || path == first) {
      first = path;
      dumps.emplace_back();
    }
    if (path.starts_with("AdOverlay/AdBanner ") && std::count(path.begin(), path.end(), '/') == 1)
      dumps.back().adverts.push_back(boxOf(line));
    for (const std::string& b : buttons)
      if (path.starts_with("Canvas/") && path.ends_with("/" + b))
        dumps.back().controls.emplace_back(b, boxOf(line));
  }
  ASSERT_EQ(dumps.size(), shapes.size()) << r.out;
  for (size_t i = 0; i < shapes.size(); ++i) {
    const PhoneShape& s = shapes[i];
    SCOPED_TRACE(s.name());
    const Dump& d = dumps[i];
    ASSERT_EQ(d.adverts.size(), 2u) << r.out;  // the banner and the MREC
    ASSERT_EQ(d.controls.size(), buttons.size()) << r.out;
    const Box safe = area(s);
    const double minimum = std::min(s.width, s.height) / 12.0 - 0.5;  // a fingertip
    for (const auto& [name, box] : d.controls) {
      EXPECT_TRUE(box.x >= safe.x - 0.5 && box.y >= safe.y - 0.5 && box.x + box.w <= safe.x + safe.w + 0.5 &&
                  box.y + box.h <= safe.y + safe.h + 0.5)
          << name << " leaves the safe area";
      EXPECT_TRUE(box.w >= minimum && box.h >= minimum) << name << " is " << box.w << "x" << box.h;
      for (const Box& advert : d.adverts)
        EXPECT_FALSE(box.intersects(advert)) << name << " is under an advert";
      for (const auto& [other, otherBox] : d.controls) {
        if (other != name) {
          EXPECT_FALSE(box.intersects(otherBox)) << name << " overlaps " << other;
        }
      }
    }
  }
  // Both hide buttons could be pressed: nothing is left on the screen.
  EXPECT_EQ(json::parse(adsAfterHiding)["banners"], json::array()) << adsAfterHiding;
}
