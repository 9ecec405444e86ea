#include "controls/steering_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "controls/hud_world.h"
#include "platform/core/context.h"
#include "platform/core/device.h"

using engine::Vector2;
using testing_support::HudWorld;

namespace {

class SteeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub = &hud.load();
    wheel = hud.active("steeringWheel")->GetComponent<Steering_Controller>();
    centre = hud.centreOf(wheel->gameObject());
  }
  // The wheel image's rotation on screen, degrees clockwise.
  float drawnAngle() const {
    // worldAngle grows counterclockwise, hence the minus sign; noise below a thousandth of a
    // degree is turned into a plain 0.
    float a = -wheel->steeringWheelRect->worldAngle();
    return std::fabs(a) < 1e-3f ? 0.0f : a;
  }
  // Finger 0 must already be down; the frame delivers the move to the wheel.
  void fingerAt(Vector2 offset) {
    hud.input_.fingerMove(0, centre + offset);
    hud.frame();
  }

  HudWorld hud;
  Input_CTR* hub = nullptr;
  Steering_Controller* wheel = nullptr;
  Vector2 centre;
};

TEST_F(SteeringTest, InputIsTheAngleOverTheMaximumInHundredthsWithHalvesToEven) {
  struct Case {
    float angle, maximum, input;
  };
  // With a maximum of 100, angle 0.5 is half a hundredth and gives 0, while 1.5 and 2.5 both give
  // 0.02. Rounding halves away from zero would give 0.01 and 0.03 for the first and last.
  for (const Case& c :
       {Case{135, 270, 0.5f}, Case{270, 270, 1.0f}, Case{-270, 270, -1.0f}, Case{0.5f, 270, 0.0f},
        Case{0.5f, 100, 0.0f}, Case{1.5f, 100, 0.02f}, Case{2.5f, 100, 0.02f}, Case{-1.5f, 100, -0.02f}}) {
    Steering_Controller w;
    w.steeringWheelAngle = c.angle;
    w.steeringWheelMaximumsteerAngle = c.maximum;
    EXPECT_FLOAT_EQ(w.GetSteeringWheelInput(), c.input) << c.angle << " / " << c.maximum;
  }
}

TEST_F(SteeringTest, TurningClockwiseAroundTheCentreSteersRightUpToTheClamp) {
  hud.input_.fingerDown(0, centre + Vector2{0, 150});  // top of the wheel
  hud.frame();
  EXPECT_TRUE(wheel->isSteeringWheelPressed());
  fingerAt({150, 150});  // 45 degrees clockwise
  fingerAt({150, 0});    // 90
  EXPECT_NEAR(wheel->steeringWheelAngle, 90, 1e-3f);
  // 90 / 270 = 0.3333, which is kept as 0.33.
  EXPECT_FLOAT_EQ(hub->Steerinput, 0.33f);
  EXPECT_NEAR(drawnAngle(), 90, 1e-3f);
  fingerAt({150, -150});  // 135
  EXPECT_FLOAT_EQ(hub->Steerinput, 0.5f);
  fingerAt({10, -150});  // near the bottom, still on the right half
  // atan(10 / 150) is 3.81 degrees, and 180 - 3.81 = 176.19.
  EXPECT_NEAR(wheel->steeringWheelAngle, 176.19f, 1e-2f);
  for (Vector2 p : {Vector2{-150, -150}, Vector2{-150, 0}, Vector2{-150, 150}})
    fingerAt(p);  // on round the left half, past the clamp
  // The last point lies 315 degrees round, but the angle stops at 270, which is full input.
  EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, 270);
  EXPECT_FLOAT_EQ(hub->Steerinput, 1.0f);
}

TEST_F(SteeringTest, AFingerInsideTheDeadZoneNeverTurnsTheWheel) {
  hud.input_.fingerDown(0, centre + Vector2{0, 5});
  hud.frame();
  // The first move is 10 px from the press, so the drag begins and every later move is delivered.
  for (Vector2 p : {Vector2{0, -5}, Vector2{-3, 4}, Vector2{3, -4}, Vector2{-5, 0}, Vector2{5, 0}}) {
    fingerAt(p);
    EXPECT_EQ(wheel->steeringWheelTouchPos, centre + p);
    EXPECT_EQ(wheel->steeringWheelAngle, 0);
  }
  // Out of the zone the turn counts from the last position inside it (90 degrees from up), not the press.
  fingerAt({10, 100});
  // atan(10 / 100) is 5.7106 degrees, so the wheel ends near -84.29; counted from the press,
  // straight above the centre, it would be +5.71.
  EXPECT_NEAR(wheel->steeringWheelAngle, 5.7106f - 90, 1e-3f);
}

TEST_F(SteeringTest, ReleasedWheelSpinsBackAndIsRedrawnAtZeroAFrameAfterItGetsThere) {
  wheel->steeringWheelAngle = 30;
  struct Step {
    float angle, drawn;
  };
  // The wheel returns 20 degrees a frame: 30 to 10, then to 0 and not -10. The image still shows
  // 10 in the frame where the angle reaches 0 and catches up in the next.
  for (const Step& s : {Step{10, 10}, Step{0, 10}, Step{0, 0}}) {
    hud.frame();
    EXPECT_FLOAT_EQ(wheel->steeringWheelAngle, s.angle);
    EXPECT_NEAR(drawnAngle(), s.drawn, 1e-3f);
  }
}

TEST_F(SteeringTest, ATapWithoutADragReleasesTheWheel) {
  hud.input_.fingerDown(0, centre + Vector2{0, 100});
  hud.frame();
  EXPECT_TRUE(wheel->isValidTouch);
  hud.input_.fingerUp(0, centre + Vector2{0, 100});
  hud.frame();
  EXPECT_FALSE(wheel->isSteeringWheelPressed());
  // isValidTouch is checked a frame later than the pressed state, so the two need not clear
  // together.
  hud.frame();
  EXPECT_FALSE(wheel->isValidTouch);
}

TEST_F(SteeringTest, DisablingReleasesAndZeroesTheInputButKeepsTheAngle) {
  hud.input_.fingerDown(0, centre + Vector2{0, 100});
  hud.frame();
  fingerAt({100, 0});
  wheel->setEnabled(false);
  EXPECT_FALSE(wheel->isSteeringWheelPressed());
  EXPECT_EQ(wheel->input, 0);
  EXPECT_NEAR(wheel->steeringWheelAngle, 90, 1e-3f);
}

// A new screen size, a notch's safe area or a banner's band lays the HUD out again; the wheel then turns
// about where it is drawn.
TEST(SteeringLayoutTest, AfterTheLayoutChangesTheWheelTurnsAboutItsNewCentre) {
  struct Case {
    const char* change;
    std::function<void(HudWorld&)> apply;
  };
  const Case cases[] = {
      {"a smaller screen", [](HudWorld&) { engine::Screen::setSize(1280, 720); }},
      {"a notch on the left", [](HudWorld&) { engine::Screen::setSafeInsets(140, 0, 0, 60); }},
      {"a banner at the bottom", [](HudWorld& h) { h.world.engine.context().screen.bannerBottom = 160; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    HudWorld hud;
    Input_CTR* hub = &hud.load();
    auto* wheel = hud.active("steeringWheel")->GetComponent<Steering_Controller>();
    const Vector2 before = hud.centreOf(wheel->gameObject());
    c.apply(hud);
    hud.frame();
    const Vector2 centre = hud.centreOf(wheel->gameObject());
    ASSERT_GT(Vector2::Distance(before, centre), 50);
    EXPECT_EQ(wheel->steeringWheelCenter, centre);
    hud.input_.fingerDown(0, centre + Vector2{0, 100});
    hud.frame();
    for (Vector2 p : {Vector2{100, 100}, Vector2{100, 0}}) {  // a quarter turn clockwise
      hud.input_.fingerMove(0, centre + p);
      hud.frame();
    }
    EXPECT_NEAR(wheel->steeringWheelAngle, 90, 1e-3f);
    EXPECT_FLOAT_EQ(hub->Steerinput, 0.33f);
  }
}

// The wheel's pointer listeners belong to the controller: once it alone is destroyed they are skipped.
TEST_F(SteeringTest, AWheelWhoseControllerIsDestroyedIgnoresPressAndDrag) {
  engine::GameObject* object = wheel->gameObject();
  auto* trigger = object->GetComponent<engine::EventTrigger>();
  ASSERT_TRUE(trigger);
  ASSERT_GT(trigger->triggers.size(), 0u);
  // The object was fetched first because the controller cannot be asked for it afterwards. The
  // destruction is complete after the next frame, which the assertion confirms before the wheel is
  // touched.
  engine::Destroy(wheel);
  wheel = nullptr;
  hud.frame();
  ASSERT_EQ(object->GetComponent<Steering_Controller>(), nullptr);
  engine::Quaternion before = object->transform().rotation();
  hud.input_.fingerDown(0, centre + Vector2{0, 150});
  hud.frame();
  for (Vector2 p : {Vector2{150, 150}, Vector2{150, 0}, Vector2{150, -150}}) fingerAt(p);
  hud.input_.fingerUp(0, centre + Vector2{150, -150});
  hud.frame();
  // With a live controller this drag of 135 degrees would have given 0.5.
  EXPECT_EQ(hub->Steerinput, 0);
  EXPECT_EQ(object->transform().rotation(), before);
}

}  // namespace
