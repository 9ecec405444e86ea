/*
 * Checks that input, screen, volume and UI state belong to one engine, whether engines live side
 * by side or one after another. Static calls such as Input::touchCount() name no engine; the tests
 * expect them to answer for the one built or run last, so the order of frames() and the checks
 * matters. UiWorld supplies an engine whose button fills the screen, which makes a leaked finger
 * show up as a counted press. The last test covers systems owned outside the engine they are added
 * to, with either side destroyed first.
 */
#include "platform/core/context.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/audio/audio.h"
#include "platform/core/device.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"
#include "support/test_world.h"

using namespace engine;
using testing_support::TestWorld;

namespace {

// Counts the pointer downs it gets.
class DownCounter : public Component, public IPointerDownHandler {
 public:
  int downs = 0;
  void OnPointerDown(PointerEventData&) override { ++downs; }
};

// An engine with input and UI events, and a full-screen button on a canvas.
struct UiWorld {
  UiWorld() {
    world.engine.addSystem(&input);
    world.engine.addSystem(&events);
    GameObject* canvas = world.engine.createObject("Canvas");
    canvas->AddComponent<Canvas>();
    GameObject* g = world.engine.createObject("Button");
    g->transform().SetParent(&canvas->transform(), false);
    auto* rt = g->AddComponent<RectTransform>();
    // Anchors at opposite corners and no extra size stretch the button over the canvas, so its
    // width follows the screen's: 1920 or 960 in the first test.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    g->AddComponent<Image>();
    button = g->AddComponent<DownCounter>();
  }
  Context& context() { return world.engine.context(); }

  // Declared before the systems, so it is destroyed after them and they can still leave a living
  // engine.
  TestWorld world;
  InputSystem input;
  EventSystem events;
  DownCounter* button = nullptr;
};

TEST(Context, TwoEnginesSideBySideShareNoInputScreenOrUi) {
  UiWorld a;
  UiWorld b;
  a.context().screen.platform = RuntimePlatform::Android;
  a.context().screen.width = 960;
  a.context().screen.height = 540;
  a.context().input().raw.fingerDown(1, {100, 100});
  a.context().input().raw.pressKey("space");

  // b was built later, so this frame is what makes a current again; it also turns the raw finger
  // and key into a touch and a press.
  a.world.frames(1);
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_TRUE(Input::GetKeyDown("space"));
  EXPECT_EQ(Canvas::all().size(), 1u);
  EXPECT_EQ(a.button->downs, 1);
  AudioListener::setVolume(0.25f);

  b.world.frames(1);
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetKey("space"));
  EXPECT_EQ(Screen::width(), 1920);
  EXPECT_FALSE(Application::isMobilePlatform());
  EXPECT_EQ(Canvas::all().size(), 1u);
  EXPECT_EQ(b.button->downs, 0);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
  // Both rects are read while b is current, yet each must be measured against its own engine's
  // screen.
  EXPECT_EQ(b.button->GetComponent<RectTransform>()->screenRect().width, 1920.0f);
  EXPECT_EQ(a.button->GetComponent<RectTransform>()->screenRect().width, 960.0f);

  // The finger was not lifted, so a still has its touch after b ran in between.
  a.world.frames(1);
  EXPECT_EQ(Input::touchCount(), 1);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
  EXPECT_EQ(EventSystem::current(), &a.events);
}

TEST(Context, AnEngineStartsFromNothingItsPredecessorLeft) {
  struct Case {
    const char* name;
    void (*leave)(Context&);
  };
  const Case cases[] = {
      {"a held finger and key",
       [](Context& c) {
         c.input().raw.fingerDown(3, {10, 10});
         c.input().raw.keyDown("left");
       }},
      {"a phone screen",
       [](Context& c) {
         c.screen = {.width = 2340, .height = 1080, .safeLeft = 90, .platform = RuntimePlatform::IPhone,
                     .targetFrameRate = 30};
       }},
      {"a quiet listener", [](Context&) { AudioListener::setVolume(0); }},
      {"a finger a script holds",
       [](Context& c) {
         c.heldFingers["gas"] = {10, {5, 5}};
       }},
      {"recorded device calls", [](Context&) { Handheld::Vibrate(); }},
  };
  for (const Case& c : cases) {
    {
      // The inner scope destroys this engine before the second is built. Its two frames let the
      // raw input take effect first.
      UiWorld first;
      c.leave(first.context());
      first.world.frames(2);
    }
    UiWorld second;
    second.world.frames(1);
    Context& now = second.context();
    EXPECT_EQ(Input::touchCount(), 0) << c.name;
    EXPECT_FALSE(Input::GetKey("left")) << c.name;
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f) << c.name;
    EXPECT_EQ(Screen::width(), 1920) << c.name;
    EXPECT_EQ(Application::platform(), RuntimePlatform::Desktop) << c.name;
    EXPECT_EQ(Application::targetFrameRate(), -1) << c.name;
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f) << c.name;
    EXPECT_TRUE(now.heldFingers.empty()) << c.name;
    EXPECT_EQ(Device::headless().vibrations, 0) << c.name;
    EXPECT_TRUE(Audio::headless().calls.empty()) << c.name;
    EXPECT_EQ(Canvas::all().size(), 1u) << c.name;
    EXPECT_EQ(second.button->downs, 0) << c.name;
  }
}

TEST(Context, ASystemLeavesTheEngineItWasAddedTo) {
  TestWorld a;
  auto input = std::make_unique<InputSystem>();
  EXPECT_EQ(a.engine.system<InputSystem>(), nullptr);  // looked up, and not there yet
  a.engine.addSystem(input.get());
  EXPECT_EQ(input->engine(), &a.engine);
  // The miss above must not be remembered once the system has been added.
  EXPECT_EQ(a.engine.system<InputSystem>(), input.get());
  {
    TestWorld b;  // the current engine now
    b.frames(1);
    // The system has to leave a, its own engine, although b is the current one.
    input.reset();
    EXPECT_EQ(b.engine.system<InputSystem>(), nullptr);
  }
  EXPECT_EQ(a.engine.system<InputSystem>(), nullptr);
  a.frames(1);  // would call the destroyed system

  // Now the engine goes first. It must clear the system's pointer, or the system would later try
  // to leave an engine that no longer exists.
  auto events = std::make_unique<EventSystem>();
  {
    TestWorld c;
    c.engine.addSystem(events.get());
    EXPECT_EQ(events->engine(), &c.engine);
  }
  EXPECT_EQ(events->engine(), nullptr);  // its engine went first
}

}  // namespace
