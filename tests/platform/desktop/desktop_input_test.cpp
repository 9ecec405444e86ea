// The desktop window's mouse, fed as SDL events through DesktopInput into the level's HUD and orbit camera.
#include "platform/desktop/desktop_input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "cameras/camera_world.h"
#include "controls/input_ctr.h"

using engine::Vector2;
using engine::desktop::DesktopInput;
using testing_support::CameraWorld;

namespace {

class DesktopMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mouse.setGeometry(1, 1, 1920, 1080);
    cw.load();
    orbit = cw.orbit;
    ASSERT_TRUE(orbit);
  }
  // Screen pixels (bottom-left origin) to the window's (top-left), as SDL reports them.
  void motion(Vector2 p) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = static_cast<Sint32>(p.x);
    e.motion.y = static_cast<Sint32>(1080 - p.y);
    mouse.handle(e);
  }
  void button(bool down, Vector2 p) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<Sint32>(p.x);
    e.button.y = static_cast<Sint32>(1080 - p.y);
    mouse.handle(e);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) cw.frame();
  }

  CameraWorld cw{engine::RuntimePlatform::Desktop};
  DesktopInput mouse;
  TouchCamera* orbit = nullptr;
};

// The window feeds the left button as finger 0: the HUD sees one pointer, so a click is one click.
TEST_F(DesktopMouseTest, AClickIsOnePressOfOnePointer) {
  engine::GameObject* gear = cw.active("gear");
  const Vector2 at = cw.centreOf(gear);
  for (bool reverse : {true, false}) {
    motion(at);
    button(true, at);
    frames(1);
    EXPECT_NE(cw.events.pointer(DesktopInput::kMouseFinger), nullptr);
    EXPECT_EQ(cw.events.pointer(engine::PointerEventData::kMousePointer), nullptr);
    button(false, at);
    frames(2);
    EXPECT_EQ(Input_CTR::Instance->isReverse, reverse);
  }
}

TEST_F(DesktopMouseTest, TurningTheOnScreenWheelNeverOrbitsTheView) {
  const Vector2 centre = cw.centreOf(cw.active("steeringWheel"));
  const float x0 = orbit->rotationXAxis, y0 = orbit->rotationYAxis;
  motion(centre + Vector2{0, 150});
  frames(1);
  button(true, centre + Vector2{0, 150});
  frames(1);
  // Round and round the rim, for two seconds.
  for (int i = 1; i <= 120; ++i) {
    float a = static_cast<float>(i) * 0.2f;
    motion(centre + Vector2{150 * std::sin(a), 150 * std::cos(a)});
    frames(1);
    ASSERT_EQ(orbit->rotationYAxis, y0) << i;
    ASSERT_EQ(orbit->rotationXAxis, x0) << i;
  }
  EXPECT_NE(Input_CTR::Instance->Steerinput, 0);  // the wheel itself turned
  button(false, centre + Vector2{150, 0});
  frames(30);
  EXPECT_EQ(orbit->rotationYAxis, y0);
  EXPECT_EQ(orbit->rotationXAxis, x0);
}

TEST_F(DesktopMouseTest, APressStartsItsDragWherePressedWhateverThePointerDidBefore) {
  struct Case {
    Vector2 from;   // where the pointer was at the last frame
    Vector2 at;     // where it is pressed, having jumped there with the button up
    Vector2 moved;  // then moved this far with the button held, in one frame
  };
  const float keep = 1 - 2.0f / 60.0f;
  for (const Case& c : {Case{{900, 900}, {945, 900}, {}}, Case{{960, 1040}, {960, 400}, {}},
                        Case{{300, 950}, {940, 950}, {30, 0}}, Case{{1000, 400}, {1000, 1000}, {0, -20}}}) {
    SCOPED_TRACE(testing::Message() << "jump " << (c.at - c.from).magnitude() << " px");
    orbit->rotationXAxis = 30;
    orbit->rotationYAxis = 0;
    orbit->velocityX = orbit->velocityY = 0;
    ASSERT_EQ(engine::UI::raycast(c.at), cw.active("dragArea"));
    motion(c.from);
    frames(1);
    motion(c.at);
    button(true, c.at);
    frames(1);
    EXPECT_EQ(orbit->velocityX, 0);
    EXPECT_EQ(orbit->velocityY, 0);
    motion(c.at + c.moved);
    frames(1);
    // Only the movement since the press turns the view: "Mouse X" is a tenth of the pixels.
    EXPECT_FLOAT_EQ(orbit->velocityX, 120 * c.moved.x * 0.1f * 0.02f * keep);
    EXPECT_FLOAT_EQ(orbit->velocityY, 120 * c.moved.y * 0.1f * 0.02f * keep);
    EXPECT_FLOAT_EQ(orbit->rotationYAxis, 120 * c.moved.x * 0.1f * 0.02f);
    button(false, c.at + c.moved);
    frames(1);
  }
}

}  // namespace
