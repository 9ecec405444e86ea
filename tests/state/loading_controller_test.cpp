/*
 * Plays the splash scene and checks that its label counts from 0 to 100 in single steps before the
 * menu appears. A LabelWatch in the same scene appends the label's text to the file-level list in
 * each LateUpdate; the list outlives the scene, so the test reads it after the switch.
 */
#include "state/loading_controller.h"

#include <gtest/gtest.h>

#include "platform/content/reflect.h"
#include "state/extension_methods.h"
#include "support/test_world.h"

namespace {

struct Shown {
  std::string text;
  double time;
};
std::vector<Shown> shown;

// Notes the label after every frame's updates and routines.
class LabelWatch : public engine::Component {
 public:
  engine::Ref<engine::Text> label;
  void LateUpdate() override { shown.push_back({label->text, engine::Time::realtimeSinceStartup()}); }
};

}  // namespace

// Gives the scene text below a type name to create the component by and a label field to fill from
// a reference.
BARRICADE_COMPONENT(LabelWatch) {
  t.field("label", &LabelWatch::label);
}

namespace {

TEST(LoadingControllerTest, CountsFromZeroToOneHundredThenShowsTheNextScene) {
  shown.clear();
  ExtensionMethods::progress = 57;  // left over from an earlier load
  testing_support::TestWorld world;
  world.addScene("Splash", R"([{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
      {"name": "Percent", "components": [{"type": "RectTransform"}, {"type": "Text", "id": "pct"},
                                         {"type": "LabelWatch", "fields": {"label": {"ref": "pct"}}}]},
      {"name": "Loader", "components": [{"type": "Loading_Controller", "fields": {
          "splashScene": true, "percentageText": {"ref": "pct"}}}]}]}])");
  world.addScene("Menu", R"([{"name": "MenuRoot"}])");
  ASSERT_TRUE(world.engine.loadSceneNow("Splash"));
  double switchedAt = 0;
  for (int i = 0; i < 60 * 10 && !switchedAt; ++i) {
    world.frames(1);
    if (world.engine.activeScene().name == "Menu") switchedAt = world.engine.realtimeSinceStartup();
  }
  ASSERT_GT(switchedAt, 0);
  EXPECT_GE(switchedAt, 3.5 - 1e-6);
  EXPECT_LT(switchedAt, 4.5);
  ASSERT_GE(shown.size(), 3u);
  // The progress of 57 set at the start must be gone before the first label is noted.
  EXPECT_EQ(shown.front().text, "LOADING...0%");
  EXPECT_EQ(shown.back().text, "LOADING...100%");
  EXPECT_EQ(ExtensionMethods::progress, 100);
  for (size_t i = 1; i < shown.size(); ++i) {
    // The prefix LOADING... is ten characters long, so substr(10) leaves 36% for example, and stoi
    // stops at the percent sign.
    int before = std::stoi(shown[i - 1].text.substr(10)), now = std::stoi(shown[i].text.substr(10));
    // A label may stay for several frames, but a jump from 36 to 38 or a step back fails.
    EXPECT_TRUE(now == before || now == before + 1) << shown[i].text;
  }
}

}  // namespace
