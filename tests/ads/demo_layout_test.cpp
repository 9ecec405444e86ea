// The advert test panel keeps every one of its controls clear of the banner and the MREC it shows, on the
// screen shapes of the phones it runs on.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_game.h"

namespace {

using nlohmann::json;

struct Box {
  double x, y, w, h;
  bool intersects(const Box& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool inside(double width, double height) const {
    return x >= 0 && y >= 0 && x + w <= width && y + h <= height;
  }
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

TEST(DemoLayoutTest, NoControlIsUnderTheBannerOrTheMRecAtAnyScreenShape) {
  const std::vector<std::string> buttons = buttonsOfTheScene();
  ASSERT_EQ(buttons.size(), 8u);
  struct Shape {
    int width, height;
  };
  for (Shape s : {Shape{1920, 1080}, Shape{2400, 1080}, Shape{1024, 768}}) {
    SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
    testing_support::TempDir dir;
    const std::string size = std::to_string(s.width) + " " + std::to_string(s.height);
    testing_support::GameRun r = testing_support::runGame(
        "--scene AdTest --ads all=fill",
        "screen-size " + size +
            "\nwait 5\nexpect-scene AdTest\ntap showBanner\ntap showMRec\nwait 0.5\ndump scene\n"
            "tap hideMRec\ntap hideBanner\nwait 0.5\nexpect-ad none\ndump ads\n",
        dir);

    std::vector<Box> adverts;
    std::vector<std::pair<std::string, Box>> controls;
    std::string adsAfterHiding;
    std::istringstream in(r.out);
    for (std::string text; std::getline(in, text);) {
      if (text.starts_with("{\"banners\"")) adsAfterHiding = text;
      if (!text.starts_with("{\"active\"")) continue;
      json line = json::parse(text);
      const std::string path = line.value("path", "");
      if (path.starts_with("AdOverlay/AdBanner ") && std::count(path.begin(), path.end(), '/') == 1)
        adverts.push_back(boxOf(line));
      for (const std::string& b : buttons)
        if (path == "Canvas/" + b) controls.emplace_back(b, boxOf(line));
    }
    ASSERT_EQ(adverts.size(), 2u) << r.out;  // the banner and the MREC
    ASSERT_EQ(controls.size(), buttons.size()) << r.out;
    for (const auto& [name, box] : controls) {
      EXPECT_TRUE(box.inside(s.width, s.height)) << name;
      for (const Box& advert : adverts) EXPECT_FALSE(box.intersects(advert)) << name << " is under an advert";
      for (const auto& [other, otherBox] : controls) {
        if (other != name) {
          EXPECT_FALSE(box.intersects(otherBox)) << name << " overlaps " << other;
        }
      }
    }
    // Both hide buttons could be pressed: nothing is left on the screen.
    EXPECT_EQ(r.status, 0) << r.out;
    if (r.status == 0) {
      EXPECT_EQ(json::parse(adsAfterHiding)["banners"], json::array()) << adsAfterHiding;
    }
  }
}
